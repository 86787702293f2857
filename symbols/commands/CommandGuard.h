// The guard around the module's entries from the host (commands, the edit
// dispatch): an exception from any step is reported through the framework's
// error report and the host goes on. The host's own fatal error passes: it
// ends the run.
#pragma once

#include <exception>
#include <new>

#include "framework/framework.h"
#include "host/host.h"

namespace kvx {
namespace quorin {

template <class Body>
bool Guarded(Body body) {
  try {
    body();
    return true;
  } catch (const ZcRxFatalError&) {
    throw;
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  } catch (const std::bad_alloc&) {
    CMemoryException().ReportError();
  } catch (const std::exception& e) {
    CSimpleException(e.what()).ReportError();
  }
  return false;
}

// Closes an open database object when the scope ends, however it ends.
template <class T>
struct ClosingOpen {
  T* object = nullptr;
  ~ClosingOpen() {
    if (object != nullptr) object->close();
  }
};

}  // namespace quorin
}  // namespace kvx

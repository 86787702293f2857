// The two guards of the catalog module's steps: one reports an escaping
// exception through the framework's error report, the other drops it
// silently. Both let the host's fatal error pass, which ends the run.
#pragma once

#include "framework/framework.h"
#include "host/host.h"

namespace kvx {
namespace belvik {

// True when the body ran to its end.
template <class Body>
bool Guarded(Body&& body) {
  return kvx::GuardedCall<ZcRxFatalError>(body);
}

template <class Body>
bool Quietly(Body&& body) {
  try {
    body();
    return true;
  } catch (CException* e) {
    e->Delete();
  } catch (const ZcRxFatalError&) {
    throw;
  } catch (const std::exception&) {
  }
  return false;
}

// Closes an open database object when the scope ends, however it ends.
template <class T>
struct ClosingOpen {
  T* object = nullptr;
  ClosingOpen() = default;
  ClosingOpen(const ClosingOpen&) = delete;
  ClosingOpen& operator=(const ClosingOpen&) = delete;
  ~ClosingOpen() {
    if (object != nullptr) object->close();
  }
};

}  // namespace belvik
}  // namespace kvx

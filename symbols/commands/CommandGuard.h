// The guard around the module's entries from the host (commands, the edit
// dispatch): an exception from any step is reported through the framework's
// error report and the host goes on. The host's own fatal error passes: it
// ends the run.
#pragma once

#include "framework/framework.h"
#include "host/host.h"

namespace kvx {
namespace quorin {

template <class Body>
bool Guarded(Body body) {
  return kvx::GuardedCall<ZcRxFatalError>(body);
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

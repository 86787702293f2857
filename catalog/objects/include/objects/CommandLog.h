// The catalog module's command log "DOLOG.txt" and the numbered failure
// points of the catalog commands.
//
// A failure point is a guard around one step of a command. When an
// exception reaches it, the calling thread's last system error code is taken
// and the entry "Парсинг команды: адрес ошибки <point>: ОШИБКА <code>" goes
// to the command log; then the exception shows its own report and is
// deleted, and the step's own reaction follows (the guard answers false).
// A guard for memory catches only running out of memory; any other
// exception passes it on to the guard around it. The host's fatal error
// always passes.
#pragma once

#include <new>
#include <stdexcept>

#include "framework/framework.h"
#include "host/host.h"
#include "log/FxLogger.h"

namespace kvx {
namespace belvik {

// The module's log: opened once when the module loads, written by the
// failure points until it unloads.
FxLogger& CommandLog();
// Opens the command log at its place ("<documents>\Kalvex DIVO\DOLOG.txt",
// else the product folder) with an empty host name: the header block.
bool OpenCommandLog();

// The entry of a failure point.
CString FailureEntry(int point, DWORD code);
// Writes the failure point's entry with the code.
void LogFailure(int point, DWORD code);

enum class FailureGuard { kAnyException, kMemoryOnly };

// Tests make a step fail: the probe runs at the start of every guarded step
// with the point's number and may throw. None is set outside tests.
typedef void (*FailureProbe)(int point);
// Installs a probe (null removes it); answers the one it replaces.
FailureProbe SetFailureProbe(FailureProbe probe);
void RunFailureProbe(int point);

namespace detail {
// Logs the point with the last error, reports the exception (null: running
// out of memory outside the class library) and deletes it.
void Fail(int point, CException* e, bool outOfMemory);
void FailWithText(int point, const char* what);
}  // namespace detail

// Runs `body` as the step of failure point `point`: true when it ran to its end.
template <class Body>
bool AtFailurePoint(int point, FailureGuard guard, Body&& body) {
  try {
    RunFailureProbe(point);
    body();
    return true;
  } catch (CException* e) {
    if (guard == FailureGuard::kMemoryOnly && dynamic_cast<CMemoryException*>(e) == nullptr) throw;
    detail::Fail(point, e, false);
  } catch (const std::bad_alloc&) {
    detail::Fail(point, nullptr, true);
  } catch (const ZcRxFatalError&) {
    throw;
  } catch (const std::exception& e) {
    if (guard == FailureGuard::kMemoryOnly) throw;
    detail::FailWithText(point, e.what());
  }
  return false;
}

template <class Body>
bool AtFailurePoint(int point, Body&& body) {
  return AtFailurePoint(point, FailureGuard::kAnyException, static_cast<Body&&>(body));
}

}  // namespace belvik
}  // namespace kvx

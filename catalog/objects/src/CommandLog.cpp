/*
 * Keeps the command log and the failure handling used by guarded calls. Each failure writes its
 * point number and the last system error to the log, then reports the caught exception or an
 * out-of-memory message. An optional probe can be run at each point.
 */
#include "objects/CommandLog.h"

#include "win/errors.h"

namespace kvx {
namespace belvik {

namespace {

FailureProbe g_probe = nullptr;

}  // namespace

FxLogger& CommandLog() {
  // A single log for the process, opened by OpenCommandLog.
  static FxLogger log;
  return log;
}

bool OpenCommandLog() { return CommandLog().Open(GetLogFilePath("DOLOG.txt"), ""); }

CString FailureEntry(int point, DWORD code) {
  return kvx::Format("Парсинг команды: адрес ошибки %d: ОШИБКА %lu", point, static_cast<unsigned long>(code)).c_str();
}

void LogFailure(int point, DWORD code) { CommandLog().Write(FailureEntry(point, code)); }

// Returns the previous probe so that a caller can put it back.
FailureProbe SetFailureProbe(FailureProbe probe) {
  FailureProbe previous = g_probe;
  g_probe = probe;
  return previous;
}

void RunFailureProbe(int point) {
  if (g_probe != nullptr) g_probe(point);
}

namespace detail {

void Fail(int point, CException* e, bool outOfMemory) {
  LogFailure(point, GetLastError());
  if (e != nullptr) {
    e->ReportError();
    // The exception is consumed here once reported.
    e->Delete();
  } else if (outOfMemory) {
    CMemoryException().ReportError();
  }
}

void FailWithText(int point, const char* what) {
  LogFailure(point, GetLastError());
  CSimpleException(what).ReportError();
}

}  // namespace detail

}  // namespace belvik
}  // namespace kvx

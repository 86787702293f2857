/*
 * Formats zcutPrintf output and routes it to a process-wide replaceable sink, or to stdout when
 * the sink is empty. SetPrintSink installs a new sink and returns the previous one.
 */
#include "host/runtime/hostio.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "framework/cstring.h"

namespace {
kvx::host::PrintSink& Sink() {
  static kvx::host::PrintSink sink;
  return sink;
}
}  // namespace

int zcutPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = kvx::FormatV(format, args);
  va_end(args);
  if (Sink())
    Sink()(text);
  else
    std::fputs(text.c_str(), stdout);
  // Returns the formatted length, whichever destination received it.
  return static_cast<int>(text.size());
}

namespace kvx {
namespace host {
PrintSink SetPrintSink(PrintSink sink) { return std::exchange(Sink(), std::move(sink)); }
}  // namespace host
}  // namespace kvx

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
  return static_cast<int>(text.size());
}

namespace kvx {
namespace host {
PrintSink SetPrintSink(PrintSink sink) { return std::exchange(Sink(), std::move(sink)); }

std::string QuotedValue(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += u < 0x20 || u == 0x7F ? kvx::Format("\\x%02X", u) : std::string(1, c);
    }
  }
  return out + "\"";
}
}  // namespace host
}  // namespace kvx

// The host's command-line output. Until the interactive host installs its
// command line, text goes to standard output.
#pragma once

#include <functional>
#include <string>

#include "framework/quoting.h"
#include "framework/types.h"

KVX_PLATFORM_API int zcutPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace kvx {
namespace host {
typedef std::function<void(const std::string&)> PrintSink;
// Installs where zcutPrintf writes; returns the previous sink. An empty sink
// restores standard output.
KVX_PLATFORM_API PrintSink SetPrintSink(PrintSink sink);
// A value as messages show it (framework/quoting.h).
using kvx::QuotedValue;
}  // namespace host
}  // namespace kvx

// The stores of this process that failed: a registry change the registry
// could not make for a hive's file or its lock, a database write the data
// layer could not make. Both note each one here; the host fails the command
// during which one failed (docs/host-program.md), so a run whose store
// failed ends with status 1 whatever its boxes looked like.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {

// Counts a failed store; `why` names the file and the reason.
KVX_PLATFORM_API void NoteStoreFailure(const std::string& why);
// How many stores failed in this process so far (never reset), and why the last one did.
KVX_PLATFORM_API unsigned long GetStoreFailureCount();
KVX_PLATFORM_API std::string GetStoreFailure();

}  // namespace kvx

// What failed in this process that fails the run, whatever its boxes looked
// like: a store (a registry change the registry could not make for a hive's
// file or its lock, a database write the data layer could not make), and a
// library a command loaded on demand that could not be had (the shared
// loader: not configured, missing, refused by the loading check,
// win/runas/trusted.h). Each is noted here, one mechanism; the host fails
// the command during which one failed, and the run for one outside every
// command (docs/host-program.md), so such a run ends with status 1.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {

// Counts a failed store; `why` names the file and the reason.
KVX_PLATFORM_API void NoteStoreFailure(const std::string& why);
// Counts a failed store whose box has told the user what it refused and
// why (a step refused because another run changed what its user was shown,
// a row it names gone): a caller's own box in general words would only say
// it again.
KVX_PLATFORM_API void NoteToldStoreFailure(const std::string& why);
// Counts a library the run needed that could not be loaded; `why` names it
// and the reason.
KVX_PLATFORM_API void NoteModuleFailure(const std::string& why);
// How many failed so far, stores and libraries (never reset), and why the
// last one did, as noted.
KVX_PLATFORM_API unsigned long GetStoreFailureCount();
KVX_PLATFORM_API std::string GetStoreFailure();
// True when something failed after the `since`-th (GetStoreFailureCount)
// and each was a store a box told (NoteToldStoreFailure). A failure no box
// explained (a disk or SQL error, a library not loaded) makes it false: the
// caller then tells its own.
KVX_PLATFORM_API bool StoreFailuresToldSince(unsigned long since);
// The last one as a run's failure says it: "a store was not made: <why>" or
// "a module was not loaded: <why>", the reason escaped onto one line.
KVX_PLATFORM_API std::string GetRunFailure();

}  // namespace kvx

// A large catalog for the benchmarks, made when they run and never kept: the
// built arm.db copied and filled with `objects` objects in `groups` groups
// (a tenth of them at the top level, the rest below those), names and
// designations in Cyrillic and Latin like the catalog's own.
#pragma once

#include <string>

namespace kvx::bench {

// Writes the catalog into `path`; throws std::runtime_error on failure.
void MakeCatalog(const std::string& seed, const std::string& path, int objects, int groups);

}  // namespace kvx::bench

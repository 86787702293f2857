// How the symbol module tells the user that a library it finds by registry
// value (the dialog library, the table editor) cannot be had: a missing or
// empty value ("#1") apart from one that reads as no path ("#2"), and a
// library that does not load named with its path and the system's code.
#pragma once

#include "loader/RegisteredModule.h"

namespace kvx {
namespace quorin {

const loader::LoadReports& ModuleReports();

// The command that needed the library of that value has failed, and the
// host learns it: the library cannot be had (the user was told why), or it
// lacks the export (null: the library itself).
void FailForLibrary(const char* valueName, const char* missingExport = nullptr);

}  // namespace quorin
}  // namespace kvx

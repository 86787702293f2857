// What the dynamic loader reads from a program or a shared library before
// it maps anything: the names of the libraries it needs and the folders it
// looks in for them. Read from a descriptor, so that what is read is the
// file that was checked (win/runas/trusted.h).
#pragma once

#include <string>
#include <vector>

#include "win/base.h"

namespace kvx::win {

struct DynamicSection {
  std::string soname;                // DT_SONAME; empty without one
  std::vector<std::string> needed;   // DT_NEEDED, DT_FILTER and DT_AUXILIARY, in order: all are mapped
  std::vector<std::string> runpath;  // DT_RUNPATH's elements, an empty one kept (none for an empty run path)
  std::vector<std::string> rpath;    // DT_RPATH's elements; none when there is a DT_RUNPATH (the loader ignores it)
  bool hasRunpath = false;
  bool hasRpath = false;
};

// Reads the dynamic section of the ELF object open at `fd` (a program or a
// library of this process's class, byte order and machine). An object with
// no dynamic section needs nothing. False with *error saying why for
// anything else, a file that is no ELF object, or one whose tables lie
// outside it.
KVX_PLATFORM_API bool ReadDynamicSection(int fd, DynamicSection* dynamic, std::string* error);

// A run path's folder or a needed name with $ORIGIN (or ${ORIGIN}) standing
// for `origin`, the folder of the object it is read from; false for one with
// $LIB or $PLATFORM, which name folders after the loader's own build.
KVX_PLATFORM_API bool ExpandOrigin(const std::string& text, const std::string& origin, std::string* expanded);

}  // namespace kvx::win

// Small file-system helpers of the Windows stand-in.
#pragma once

#include <string>

namespace kvx::win {

// The folder part of a path ("." for a bare name).
std::string ParentFolder(const std::string& path);
// The last part of a path (all of a bare name).
std::string FileName(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

}  // namespace kvx::win

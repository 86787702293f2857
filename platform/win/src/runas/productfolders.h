// The product's own programs and libraries run as root before main: the
// loader maps them before anything of the program can look. What root's
// process can do is tell root, and hand no run to a user from them, where
// another user may have changed them.
#pragma once

#include <string>

namespace kvx {

// Why another user than root may change the folder the program was started
// from (the product's bin/) or the one its libraries were loaded from (its
// lib/), an entry in them or a folder above them, as a module's folder is
// checked (win/runas/trusted.h); "" where none may.
std::string ProductFoldersOpenToOthers();

// At each start of root's process: a warning on standard error where
// another user may change the product's folders.
void WarnOfProductFolders();

}  // namespace kvx

// The product's own programs and libraries run as root before main: the
// loader maps them before anything of the program can look. What root's
// process can do is tell root, first thing (while what a user could put
// there has not been put there yet), and hand no run to a user from them,
// where another user may have changed them.
#pragma once

#include <string>

namespace kvx {

// Why another user than root may change a folder the program's image, run
// anew without root's LD_* variables, loads its code from: the program's
// own (the product's bin/), each folder of its run path ($ORIGIN/../lib,
// read from the program's file) and of the run paths of the libraries it
// finds there, checked as a folder the loader searches is
// (SearchedTreeTrusted, win/runas/trusted.h): no other user may add or
// replace a name in them, in a folder below them (the loader's glibc-hwcaps
// ones) or where a link in them leads; "" where none may.
std::string ProductFoldersOpenToOthers();

// At each start of root's process: a warning on standard error where
// another user may change the product's folders, or where the program was
// started through the dynamic loader (whose folder is no product's, and
// which hands no run over); whether it warned.
bool WarnOfProductFolders();

// Whether the process runs a program started through the dynamic loader
// (ld.so PROGRAM): /proc/self/exe then names the loader (handover.cpp).
bool StartedThroughLoader();

}  // namespace kvx

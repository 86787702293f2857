// The files SQLite keeps beside a database: its rollback journal
// ("<base>-journal"), its write-ahead log ("-wal") and its shared memory
// ("-shm"). SQLite opens them by name whenever it needs them, even to read
// (a journal left behind is played back first), and opening a FIFO waits
// for a writer: one put at such a name would stop every run that opens the
// base, for good and without a word. So every file SQLite opens in the
// process goes through a guard that opens it without waiting and looks at
// what it opened: a FIFO anywhere, and anything but a regular file (a link
// included) at a side file's name, is refused, and the base cannot be
// opened while it is there. Being the open itself, the guard leaves no
// moment between a look and the open for the file to be swapped. In a
// process with root's rights it also refuses every regular file another
// user may change (theirs, writable by a group other than root's or by
// everyone, or with an access list): the base, its journal, its log; and it
// opens each only through the way data/rootsway.h tells, refusing a path
// another user may change.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {
namespace data {

// Installs the guard in SQLite's file layer, once per process; before any
// other use of SQLite (the data layer calls it at its first open, a program
// that opens bases with SQLite itself calls it first).
KVX_PLATFORM_API void GuardSideFiles();

// The refusal of this thread's last refused file ("" when none since the
// last call), taken: a sentence naming the file and what it is (a link
// named with its owner), or whose it is, or what on the path to it another
// user may change, where root may not open it.
KVX_PLATFORM_API std::string TakeSideFileRefusal();

}  // namespace data
}  // namespace kvx

// How root runs for a user: the rule of this folder (src/runas, win/runas).
//
// Every program (kalvex-host, kvx-reg, harlen) calls StartRun first in main
// and settles whom it acts as once, through SettleRunIdentity, before it
// touches anything of its configuration root. The root is opened once,
// walking from "/" without following a link another user could have put on
// the way, and every entry below it is looked at. Run by root, a program
// stays root only where all of it is root's and no other user may change
// it; where one other user may, the run becomes that user's for good; where
// more than one may, it refuses. Any other user's run stays as it is.
//
// The run that becomes a user's is a new process, as with runuser: root's
// process leaves its terminal for a pseudo-terminal it relays, and its
// session for one the run leads (ownsession.h), closes every descriptor but
// the standard ones, joins a new session keyring, takes the normal priority
// and scheduling, cancels its timers and signal settings, clears the
// securebits that keep capabilities and runs the program's own file again
// (the file it was started from, through a descriptor), with a login's
// environment, its arguments and a token only root's process could have
// made for that process (src/runas/handovertoken.h): the same arguments
// without it are refused. That image takes the user's identity before
// anything else runs, and goes on where the run was; nothing of root's
// memory, stack, environment, descriptors or keys is in it. No run is
// handed over from a product whose programs or libraries another user may
// change (src/runas/productfolders.h).
//
// As root or as the user, code is taken only from files no other user could
// have written or named (trusted.h), files of the root are reached from its
// descriptor without following links (placed.h), a save's way is walked so
// (src/runas/saveplace.h) and lock files are their folder owner's (userlock.h).
// docs/setup.md ("An administrator's run for a user") tells it whole.
#pragma once

#include <string>

#include "win/base.h"

namespace kvx {

// Called first in main with the program's arguments, which a run root hands
// to a user runs with again. Where this process is such a run (root's run
// started it with arguments of its own before the program's, and the token
// they name), it takes the user's identity for good here, before anything
// else of the program runs, and takes those arguments out of argc and argv.
// False with *error when the identity could not be taken, or the arguments
// of a hand-over were given by hand: the run must end (status 1). Run by
// root otherwise, it warns on standard error where another user may change
// the product's folders. A program that never calls it cannot hand a run to
// a user: SettleRunIdentity refuses instead. Standard descriptors that are
// closed are opened on /dev/null first.
//
// A program that starts itself again as it starts (the host, with its
// allocator's settings) gives `startAgain`, which it calls with argv: after
// root's warning (not at all where it warned: the product's folders are not
// loaded again), before a run handed to a user takes the user's identity.
KVX_PLATFORM_API bool StartRun(int* argc, char*** argv, std::string* error, void (*startAgain)(char** argv) = nullptr);

// False with *error (a sentence naming the root and what to run) when the
// program must not run: the root can be changed by others than one user, or
// the run could not become that user's. Run by root for a user it returns
// only on such a failure, in root's process (the run goes on anew as the
// user, StartRun); in the run so started it opens the root root decided on.
KVX_PLATFORM_API bool SettleRunIdentity(std::string* error);

}  // namespace kvx

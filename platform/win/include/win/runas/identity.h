// Whom a program of the product acts as, and the root it works on. Every
// program (kalvex-host, kvx-reg, harlen) settles both once, through this one
// function, before it touches anything of the root.
//
// The configuration root (KALVEX_ROOT; without it the home folder and the
// folder of the user's hive) is opened once, walking from "/" without
// following a link that another user could have put on the way, and the
// decision is made from what was so opened: run by root, a program stays
// root only where every folder on the way and everything in the root (every
// entry below it, looked at without following a link: the hives, the
// modules' list, the documents) are root's and no other user may change
// them. Where one other user may, it acts as that user for good (their
// groups; for a user the system does not know, an unprivileged group, never
// root's); where more than one may, or every user or a group may, it
// refuses and says to run it as the user. Any other user's run stays as it is. KALVEX_ROOT then holds
// the root's canonical spelling, and its files are reached from the
// descriptor opened (win/runas/placed.h).
#pragma once

#include <string>

#include "win/base.h"

namespace kvx {

// False with *error (a sentence naming the root and what to run) when the
// program must not run: the root can be changed by others than one user, or
// that user's identity could not be taken.
KVX_PLATFORM_API bool SettleRunIdentity(std::string* error);

}  // namespace kvx

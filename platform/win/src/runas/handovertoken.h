// What tells the run root hands to a user (handover.h) from a program given
// the same arguments by hand: a file of memory root's process makes, sealed,
// and hands on as a descriptor. Only a process of root's can make a file of
// memory that is root's; what it holds names the very process that runs
// the new image (its pid, which an exec keeps). A user who names entries of
// a folder so that a glob of root's puts the hand-over's arguments first
// can give no such descriptor: root's own descriptors are files, terminals
// and pipes, never a sealed file of memory of this name naming its process.
#pragma once

#include <sys/types.h>

#include <string>

#include "handover.h"

namespace kvx {

// What root's process hands to the run it starts for a user.
struct HandOverToken {
  uid_t uid = 0;
  HandedRoot root;
};

// In root's process, just before the exec: the token for the process that
// runs the new image (this one), a descriptor the exec keeps; -1 with *error.
int MakeHandOverToken(const HandOverToken& token, std::string* error);

// In the new image: whether the descriptor named `fd` (as the arguments
// spell it) is a token root's process made for this very process, and what
// it holds. A token is closed once read; any other descriptor is left as
// it is.
bool TakeHandOverToken(const char* fd, HandOverToken* token);

}  // namespace kvx

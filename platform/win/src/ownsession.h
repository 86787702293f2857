// A run that leaves root's identity for a user's leaves root's terminal too.
#pragma once

#include <string>

namespace kvx {

// Called by root just before it takes a user's identity for good. Where the
// process has a controlling terminal, or leads a session and so could take
// one, it forks: the child goes on in a session of its own, without a
// controlling terminal (so that nothing the user's code does can push keys
// into root's terminal or take it over), its standard input, output and error
// still working; this process stays root, hands on to the child the signals
// the terminal sends it, and once the child has ended ends as the child did
// (its exit status, or its signal), after killing whatever the child left
// running in its process group. It answers only in the child: true, or false
// with *error when no session of its own could be made.
bool LeaveRootsTerminal(std::string* error);

}  // namespace kvx

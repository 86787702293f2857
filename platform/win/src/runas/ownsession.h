// A run that leaves root's identity for a user's leaves root's terminal too.
#pragma once

#include <string>

namespace kvx {

// Called by root first when it hands the run to a user (handover.h). The run
// leads a session of its own whatever it was started from. Without a
// terminal this process makes one where it can (it leads no process group);
// where it has a controlling terminal, leads a process group or was handed
// a terminal as a standard descriptor, it forks: the child goes on in a
// session of its own. Where a standard descriptor was a
// terminal, the child gets a new pseudo-terminal as its controlling terminal
// and in place of each such descriptor (pipes and files stay as they are),
// and no other descriptor of a terminal: so nothing of the user's can read
// root's terminal, write on it, change its modes or push keys into it, during
// the run or after. This process stays root and relays (ptyrelay.h): root's
// terminal in raw mode, bytes both ways, new window sizes and the signals it
// gets handed on; it stops as the run stops and continues it when it is
// continued (where no job-control shell waits for it, it tells root and
// ends the stopped run at root's Ctrl-C instead); once the child has ended it kills what the child left in
// its process group, shows what the run wrote, closes the pseudo-terminal,
// puts root's terminal back as it found it and ends as the child did (its
// exit status, or its signal). It answers only in the child: true, or false
// with *error when no session or terminal of its own could be made.
bool LeaveRootsTerminal(std::string* error);

}  // namespace kvx

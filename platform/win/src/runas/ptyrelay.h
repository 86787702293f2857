// The process that stays root while the run it started goes on as a user's
// on a pseudo-terminal of its own (ownsession.h): it carries the bytes
// between root's terminal and that pseudo-terminal, hands on the signals it
// gets, stops as the run stops, and ends as the run ended.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace kvx {

// Root's terminal as the relay uses it: standard descriptors of root's.
struct RootsTerminal {
  int input = -1;   // read for the run (standard input, a terminal); -1: the run reads no terminal of root's
  int output = -1;  // shows what the run writes on its pseudo-terminal; -1: nowhere
};

// Relays until `child` has ended. When the child stops, it puts root's
// terminal back and stops by the same signal, as a job of root's shell;
// continued, it continues the child, whose terminal root's is again once the
// child goes on. Where no job-control shell waits for this process (its
// process group is orphaned), nothing would continue it: it does not stop,
// goes on relaying what the run's terminal shows, tells root the run stopped
// and that root's terminal is as it was; a SIGINT (root's Ctrl-C) then
// continues the run and interrupts it, SIGTERM following if it has not ended
// two seconds later and SIGKILL to its process group five seconds later (a
// run may ignore both, and stop again); the other signals that end a program
// continue it too. Once the child has ended it kills what the child left in its
// process group, shows what the run wrote before it ended, closes the
// pseudo-terminal (so that nothing of the user's can use it any more), puts
// root's terminal back as it found it and ends as the child did: its exit
// status, or its signal. `master` is the pseudo-terminal's side this process
// keeps (non-blocking), -1 when the run got none; `before` the program's
// signal mask (every signal is blocked on entry; the ones this process
// handles come through while it waits). Never returns.
[[noreturn]] void RelayUntilTheRunEnds(pid_t child, int master, const RootsTerminal& terminal,
                                       const sigset_t& before);

}  // namespace kvx

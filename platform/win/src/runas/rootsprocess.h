// What of root's process a run that becomes a user's does not take along
// into the new image (handover.h): what an exec would hand on as it is.
#pragma once

#include <string>
#include <vector>

namespace kvx {

// Called by root's process just before it runs the program again for the
// user. Closes every descriptor above the standard ones but `kept`; joins a
// new session keyring, so that no key of root's session stays within reach;
// takes nice 0, the normal scheduling policy without utilization clamps,
// the default I/O priority, no I/O flusher mark and the OOM killer's
// default, and limits that let no priority be raised (RLIMIT_NICE,
// RLIMIT_RTPRIO 0); cancels the interval timers, the parent-death signal,
// the child-subreaper mark and any personality flag; clears the securebits
// no_setuid_fixup and keep_caps (refused where a lock bit holds them).
// The other resource limits stay as root had them (docs/setup.md names
// them). False with *error naming the step that failed.
bool LeaveRootsProcess(const std::vector<int>& kept, std::string* error);

// The signal mask emptied and every signal's disposition the default, as a
// login's process starts: an exec keeps the mask and ignored signals. Done
// last before the exec: a signal that was waiting acts now.
void ResetSignals();

}  // namespace kvx

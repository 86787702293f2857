// The allocator's arenas under a limit of address space: glibc gives each
// thread that allocates an arena of its own, and each arena takes 64 MiB
// of address space before it holds a byte. Under `ulimit -v` those
// reservations compete with the drawing itself: with more room more of the
// picture's threads get arenas, and a limit that holds the drawing twice
// over could fail where a smaller one, under which no arena could be made,
// succeeded.
#pragma once

namespace kvx {
namespace host {

// Where the run's address space is limited (RLIMIT_AS), every thread
// allocates from the one arena of the program's start, so that what a run
// needs does not grow with the limit: a run that holds under a limit holds
// under every larger one. Call before the first thread starts.
void OneArenaUnderAnAddressSpaceLimit();

}  // namespace host
}  // namespace kvx

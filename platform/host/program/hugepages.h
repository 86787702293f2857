// The allocator of the host program asks the system for huge pages: a large
// drawing is tens of megabytes of small objects, and every page of 4 KiB the
// program touches first costs a page fault, which on a virtual machine costs
// as much as reading the objects that fill it.
#pragma once

namespace kvx {
namespace host {

// Runs the program again (the same process, `argv` as given) with glibc's
// tunable "glibc.malloc.hugetlb=1" added to GLIBC_TUNABLES, where the
// system gives transparent huge pages and the tunable is not set yet, and
// /proc/self/exe is the program itself (not the dynamic loader that was
// started with the program as its argument).
// Returns only where the program goes on as it started.
void RestartWithHugePages(char** argv);

}  // namespace host
}  // namespace kvx

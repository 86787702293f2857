// A library a test module needs: once mapped it says so (KVX_TESTDEP_LOADED),
// before anything of it is called.
#include <stdlib.h>

__attribute__((constructor)) static void Mapped() { setenv("KVX_TESTDEP_LOADED", "1", 1); }

extern "C" __attribute__((visibility("default"))) int kvx_testdep_answer() { return 7; }

// A library for the module-loading tests: one export, one hidden function.
extern "C" __attribute__((visibility("default"))) int kvx_testmod_answer() { return 42; }
int kvx_testmod_hidden() { return 7; }

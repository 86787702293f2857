// A module for the loading tests that needs a library of its own, found
// beside it ($ORIGIN).
extern "C" int kvx_testdep_answer();

extern "C" __attribute__((visibility("default"))) int kvx_testneeds_answer() { return 6 * kvx_testdep_answer(); }

// Writes a large catalog for measurements: kvx_make_catalog <arm.db> <out.db> [objects] [groups]
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "generator.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvx_make_catalog <arm.db> <out.db> [objects] [groups]\n");
    return 2;
  }
  // Missing counts default to 100,000 objects in 1,000 groups. atoi yields 0 for text that is not
  // a number.
  int objects = argc > 3 ? std::atoi(argv[3]) : 100000;
  int groups = argc > 4 ? std::atoi(argv[4]) : 1000;
  try {
    kvx::bench::MakeCatalog(argv[1], argv[2], objects, groups);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvx_make_catalog: %s\n", e.what());
    return 1;
  }
  return 0;
}

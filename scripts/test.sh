#!/usr/bin/env bash
# Builds everything and runs every test: once in the normal build (build/),
# once under AddressSanitizer and UndefinedBehaviorSanitizer (build-san/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --tests
JOBS="${JOBS:-$(nproc)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"

cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVX_SANITIZE=ON -DKVX_BENCH=OFF >/dev/null
cmake --build build-san -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j "$JOBS"

# A short fuzzing run of the drawing-file reader, with clang's libFuzzer.
if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKVX_FUZZ=ON -DKVX_SANITIZE=ON -DKVX_BENCH=OFF >/dev/null
  cmake --build build-fuzz -j "$JOBS" --target host_dxf_fuzz
  mkdir -p build-fuzz/corpus build-fuzz/artifacts
  cp platform/host/tests/fixtures/*.dxf build-fuzz/corpus/
  # What the fuzzer finds goes below the build folder, never into the sources.
  build-fuzz/bin/host_dxf_fuzz -max_total_time="${FUZZ_SECONDS:-30}" -artifact_prefix=build-fuzz/artifacts/ \
    build-fuzz/corpus >build-fuzz/fuzz.log 2>&1 \
    || { tail -40 build-fuzz/fuzz.log; exit 1; }
  echo "drawing-file fuzzing: $(grep -c . build-fuzz/fuzz.log) log lines, no failure"
fi

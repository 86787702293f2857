// Throughput of the cipher in 64-bit blocks a second.
#include <benchmark/benchmark.h>

#include <vector>

#include "cipher/gost28147.h"

namespace {

const std::uint32_t kKey[8] = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210,
                               0x0f1e2d3c, 0x4b5a6978, 0x8796a5b4, 0xc3d2e1f0};

// A transform of `length` bytes; a block is 8 bytes of input.
void BM_DoTrans(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  const std::vector<unsigned char> data(length, 0x5A);
  CGost28147 cipher(kKey);
  for (auto _ : state) benchmark::DoNotOptimize(cipher.DoTrans(data.data(), length));
  state.counters["blocks"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * length / 8.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DoTrans)->Arg(8)->Arg(64)->Arg(255);

void BM_CryptStep(benchmark::State& state) {
  const CGost28147 cipher(kKey);
  CGost28147::Pair n = {0x76543210, 0xfedcba98};
  for (auto _ : state) {
    n = cipher.CryptStep(n);
    benchmark::DoNotOptimize(n);
  }
  state.counters["blocks"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CryptStep);

}  // namespace

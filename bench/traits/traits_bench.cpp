// GetAttribs of one symbol kind on a warm copy of the seeded base, as every
// dialog calls it: registry lookup, two connections opened, queried and
// closed, the block filled and freed. Aim: below 0.5 ms a call.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "data/testing.h"
#include "registry/FxSettings.h"
#include "traits/sylvor.h"
#include "win/registry.h"

static void BM_GetAttribs(benchmark::State& state) {
  kvx::testing::TempDir dir;
  std::filesystem::create_directories(dir.File("root"));
  setenv("KALVEX_ROOT", dir.File("root").c_str(), 1);
  kvx::ResetRegistry();
  std::filesystem::copy_file(KVX_GBASES_DB, dir.File("gbases.db"));
  FxSettings().SetString(FxSettings::kModuleKey, "GBASES", dir.File("gbases.db").c_str(), false);

  for (auto _ : state) {
    GEOTYPE_DEFINITION::TGeoBlock* block = GetAttribs(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(block);
    FreeBlock(block);
  }
  unsetenv("KALVEX_ROOT");
  kvx::ResetRegistry();
}
BENCHMARK(BM_GetAttribs)->Arg(801)->Arg(701)->Unit(benchmark::kMicrosecond);

// GetAttribs of one symbol kind on a warm copy of the seeded base, as every
// dialog calls it: registry lookup, two connections opened, queried and
// closed, the block filled and freed. Aim: below 0.5 ms a call.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "registry/FxSettings.h"
#include "test_root.h"
#include "traits/sylvor.h"

static void BM_GetAttribs(benchmark::State& state) {
  kvx::test::TestRoot root;
  const std::string base = root.Path() + "/gbases.db";
  std::filesystem::copy_file(KVX_GBASES_DB, base);
  FxSettings().SetString(FxSettings::kModuleKey, "GBASES", base.c_str(), false);

  for (auto _ : state) {
    GEOTYPE_DEFINITION::TGeoBlock* block = GetAttribs(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(block);
    FreeBlock(block);
  }
}
BENCHMARK(BM_GetAttribs)->Arg(801)->Arg(701)->Unit(benchmark::kMicrosecond);

// The setup bringing an honest large base up to the product's schema: a
// user base of N favourites, each stored twice, made before the index that
// keeps an object a favourite once. The update takes the repeats out and
// makes the index, every statement within the setup's bound of time (the
// processor's, setup/src/schema.cpp); the benchmark fails where the setup
// refuses the base. Aim: 1,500,000 favourites well within the bound of a
// statement (30 s of the processor's time): on a machine of this project
// some 5 s of it for the whole update, 8 s by the clock at load 17.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "data/testing.h"
#include "harlen.h"
#include "log/FxLogger.h"
#include "win/windows.h"

static void BM_UpdateOfAnHonestBaseOfFavouritesStoredTwice(benchmark::State& state) {
  kvx::testing::TempDir dir;
  const std::string made = dir.File("made.db"), base = dir.File("user.db");
  std::filesystem::copy_file(KVX_USER_DB, made);
  kvx::testing::RunScript(made, "DROP INDEX a220_favourite; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                                "FROM c WHERE x < " + std::to_string(state.range(0)) + ") INSERT INTO a220 (a0, b0) "
                                "SELECT x, 1000000 FROM c UNION ALL SELECT x, 1000000 FROM c;");
  FxLogger log;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(made, base, std::filesystem::copy_options::overwrite_existing);
    struct stat checked;
    stat(base.c_str(), &checked);
    state.ResumeTiming();
    if (harlen::UpdateDatabase(KVX_USER_DB, base, checked, base.c_str(), log) != ERROR_SUCCESS) {
      state.SkipWithError("the setup refused the base");
      break;
    }
  }
  if (kvx::testing::Rows(base, "SELECT count(*) FROM a220 WHERE b0 = 1000000") != std::to_string(state.range(0)))
    state.SkipWithError("the favourites are not each once");
}
BENCHMARK(BM_UpdateOfAnHonestBaseOfFavouritesStoredTwice)
    ->Arg(1500000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

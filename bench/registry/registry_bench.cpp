// Reading one setting from an unchanged hive of a few hundred values, as a
// level mark does each time it draws. Aim: below 2 microseconds a read.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/cstring.h"
#include "registry/FxSettings.h"
#include "test_root.h"

namespace {

// A scratch KALVEX_ROOT whose user hive holds `values` parameters and a few
// hundred more values elsewhere.
class ScratchHive {
 public:
  explicit ScratchHive(int values) {
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\DORVEK Software\\KVX\\Params]\n";
    for (int i = 0; i < values; ++i) text += kvx::Format("\"Value%03d\"=dword:%08x\n", i, i);
    text += "\"RoundzLevel\"=dword:00000004\n\"SymScl\"=\"1.000\"\n";
    text += "\n[HKEY_CURRENT_USER\\Software\\DORVEK Software\\KVX\\modz11]\n";
    for (int i = 0; i < values; ++i) text += kvx::Format("\"Module%03d\"=\"/opt/kvx/lib%03d.so\"\n", i, i);
    kvx::test::TestRoot::WriteFile(m_root.UserHive(), text);
  }

 private:
  kvx::test::TestRoot m_root;
};

void BM_GetDwordUnchangedHive(benchmark::State& state) {
  ScratchHive hive(static_cast<int>(state.range(0)));
  FxSettings settings;
  if (settings.GetDword("", "RoundzLevel") != 4) state.SkipWithError("the value was not read");
  for (auto _ : state) benchmark::DoNotOptimize(settings.GetDword("", "RoundzLevel"));
}
BENCHMARK(BM_GetDwordUnchangedHive)->Arg(300);

void BM_GetStringUnchangedHive(benchmark::State& state) {
  ScratchHive hive(static_cast<int>(state.range(0)));
  FxSettings settings;
  for (auto _ : state)
    benchmark::DoNotOptimize(settings.GetString(FxSettings::kParamsKey, "SymScl", "1.0", false));
}
BENCHMARK(BM_GetStringUnchangedHive)->Arg(300);

}  // namespace

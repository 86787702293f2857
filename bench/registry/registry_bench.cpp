// Reading one setting from an unchanged hive of a few hundred values, as a
// level mark does each time it draws. Aim: below 2 microseconds a read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/cstring.h"
#include "registry/FxSettings.h"
#include "win/registry.h"

namespace {

// A scratch KALVEX_ROOT whose user hive holds `values` parameters and a few
// hundred more values elsewhere.
class ScratchHive {
 public:
  explicit ScratchHive(int values) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvxbench-XXXXXX").string();
    m_root = mkdtemp(&pattern[0]);
    std::filesystem::create_directories(m_root + "/registry");
    std::ofstream out(m_root + "/registry/user.reg");
    out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\DORVEK Software\\KVX\\Params]\n";
    for (int i = 0; i < values; ++i) out << kvx::Format("\"Value%03d\"=dword:%08x\n", i, i);
    out << "\"RoundzLevel\"=dword:00000004\n\"SymScl\"=\"1.000\"\n";
    out << "\n[HKEY_CURRENT_USER\\Software\\DORVEK Software\\KVX\\modz11]\n";
    for (int i = 0; i < values; ++i) out << kvx::Format("\"Module%03d\"=\"/opt/kvx/lib%03d.so\"\n", i, i);
    out.close();
    setenv("KALVEX_ROOT", m_root.c_str(), 1);
    kvx::ResetRegistry();
  }
  ~ScratchHive() {
    std::filesystem::remove_all(m_root);
    unsetenv("KALVEX_ROOT");
    kvx::ResetRegistry();
  }

 private:
  std::string m_root;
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

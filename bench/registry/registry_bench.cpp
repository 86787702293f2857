// Reading one setting, as a level mark does each time it draws: from an
// unchanged hive of a few hundred values (aim: 0.2 microseconds a read, with no
// system call), and the first read after another process changed the value
// (the change must be seen, which costs reading the hive file again).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "framework/cstring.h"
#include "registry/FxSettings.h"
#include "test_root.h"
#include "win/registry.h"

namespace {

// A scratch KALVEX_ROOT whose user hive holds `values` parameters and a few
// hundred more values elsewhere, written by another program (as text).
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
  size_t Size() const { return kvx::test::TestRoot::ReadFile(m_root.UserHive()).size(); }

 private:
  kvx::test::TestRoot m_root;
};

void BM_GetDwordUnchangedHive(benchmark::State& state) {
  ScratchHive hive(static_cast<int>(state.range(0)));
  FxSettings settings;
  if (settings.GetDword("", "RoundzLevel") != 4) state.SkipWithError("the value was not read");
  for (auto _ : state) benchmark::DoNotOptimize(settings.GetDword("", "RoundzLevel"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetDwordUnchangedHive)->Arg(300);

void BM_GetStringUnchangedHive(benchmark::State& state) {
  ScratchHive hive(static_cast<int>(state.range(0)));
  FxSettings settings;
  for (auto _ : state)
    benchmark::DoNotOptimize(settings.GetString(FxSettings::kParamsKey, "SymScl", "1.0", false));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetStringUnchangedHive)->Arg(300);

// Another process sets "RoundzLevel" to a new value between two reads (its
// write is outside the timing); the timed read must answer the new value.
// Bytes are those of the hive file read again.
void BM_GetDwordAfterAnotherProcessWrote(benchmark::State& state) {
  ScratchHive hive(static_cast<int>(state.range(0)));
  FxSettings settings;
  settings.GetDword("", "RoundzLevel");
  int toWriter[2], fromWriter[2];
  if (pipe(toWriter) != 0 || pipe(fromWriter) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  pid_t writer = fork();
  if (writer == 0) {
    close(toWriter[1]);
    close(fromWriter[0]);
    DWORD value;
    while (read(toWriter[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
      FxSettings().SetDword("", "RoundzLevel", value);
      if (write(fromWriter[1], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) break;
    }
    _exit(0);
  }
  close(toWriter[0]);
  close(fromWriter[1]);
  DWORD next = 100;
  for (auto _ : state) {
    state.PauseTiming();
    ++next;
    DWORD done = 0;
    if (write(toWriter[1], &next, sizeof next) != static_cast<ssize_t>(sizeof next) ||
        read(fromWriter[0], &done, sizeof done) != static_cast<ssize_t>(sizeof done)) {
      state.SkipWithError("the writing process stopped");
      break;
    }
    state.ResumeTiming();
    if (settings.GetDword("", "RoundzLevel") != next) {
      state.SkipWithError("the other process's value was not seen");
      break;
    }
  }
  close(toWriter[1]);
  waitpid(writer, nullptr, 0);
  close(fromWriter[0]);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * hive.Size()));
}
BENCHMARK(BM_GetDwordAfterAnotherProcessWrote)->Arg(300)->Iterations(300);

// The peak memory of a process, in bytes.
int64_t PeakMemory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// Reading a hive of `range(0)` MiB, of values of 1 MiB each, as large as the
// registry reads (64 MiB): the time of a first read, and "peak_per_byte", the
// peak memory a process that reads it once gains, per byte of the file (aim:
// about 2, the text and the tree's values, never copies of its lines).
void BM_FirstReadOfALargeHive(benchmark::State& state) {
  kvx::test::TestRoot root;
  const std::string value(1 << 20, 'x');
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\DORVEK Software\\KVX\\Params]\n";
  for (int64_t i = 0; i < state.range(0) - 1; ++i) text += kvx::Format("\"Large%03d\"=\"", static_cast<int>(i)) + value + "\"\n";
  text += "\"RoundzLevel\"=dword:00000004\n";
  kvx::test::TestRoot::WriteFile(root.UserHive(), text);
  // Measured in a child, whose peak is its own.
  int gained[2];
  if (pipe(gained) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    const int64_t before = PeakMemory();
    const int64_t peak = FxSettings().GetDword("", "RoundzLevel") == 4 ? PeakMemory() - before : -1;
    _exit(write(gained[1], &peak, sizeof peak) == static_cast<ssize_t>(sizeof peak) ? 0 : 1);
  }
  int64_t peak = -1;
  if (read(gained[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak)) peak = -1;
  waitpid(child, nullptr, 0);
  close(gained[0]);
  close(gained[1]);
  if (peak < 0) {
    state.SkipWithError("the hive was not read");
    return;
  }
  for (auto _ : state) {
    kvx::ResetRegistry();
    if (FxSettings().GetDword("", "RoundzLevel") != 4) {
      state.SkipWithError("the value was not read");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["peak_per_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
}
BENCHMARK(BM_FirstReadOfALargeHive)->Arg(48)->Unit(benchmark::kMillisecond);

}  // namespace

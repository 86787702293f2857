// The catalog explorer's searches and group lists over a catalog of 100,000
// objects in 1,000 groups, each measured as one whole export call: the
// registry read, the connection opened on the file, the query, the list
// control filled and the connection closed. Aim: a search under 5 ms.
// Counters: `found`, the objects the call listed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/ctrls.h"
#include "generator.h"
#include "operation.h"
#include "orvana/orvana.h"
#include "registry/FxSettings.h"
#include "search.h"
#include "test_root.h"

namespace {

// One generated catalog for the whole run, made on first use.
class Catalog {
 public:
  static Catalog& Get() {
    static Catalog catalog;
    return catalog;
  }
  void Register() const { FxSettings().SetString(FxSettings::kModuleKey, "ARM", m_path.c_str(), false); }

 private:
  Catalog() {
    m_path = m_root.Path() + "/catalog-100k.db";
    kvx::bench::MakeCatalog(KVX_ARM_DB, m_path, 100000, 1000);
  }
  kvx::test::TestRoot m_root;
  std::string m_path;
};

std::unique_ptr<CListCtrl> MakeList() {
  auto list = std::make_unique<CListCtrl>();
  list->Create(WS_POPUP | LVS_REPORT, CRect(0, 0, 400, 300), nullptr, 0);
  return list;
}

const char* const kQueries[] = {
    "Двутавр 3571",        // a name, a few objects
    "8239-89, поз. 50008", // a designation, one object
    "beam ipe 12",         // Latin in other case
    "ригель р 7%-3",       // with a wildcard typed
    "ФС 1",                // a short word: many objects
    "ж",                   // one character: the index of short runs
    "ор",                  // two characters: the index of short runs
    "1",                   // one character in most designations: many objects
};

void BM_SearchExport(benchmark::State& state) {
  Catalog::Get().Register();
  auto list = MakeList();
  const char* query = kQueries[state.range(0)];
  for (auto _ : state) LoadTemplateItems("ARM", list.get(), query);
  state.counters["found"] = list->GetItemCount();
  state.SetLabel(query);
}
BENCHMARK(BM_SearchExport)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The same queries without the list control: the connection and the rows,
// from the indexes (scan = 0) or by the scan with LIKE alone (scan = 1).
void BM_SearchRowsOnly(benchmark::State& state) {
  Catalog::Get().Register();
  const char* query = kQueries[state.range(0)];
  const bool scan = state.range(1) != 0;
  int found = 0;
  for (auto _ : state) {
    FxDataServices::Operation op("ARM");
    found = 0;
    FxDataServices::SearchObjects(op.Service(), query, [&](int, CString) { ++found; }, scan);
  }
  state.counters["found"] = found;
  state.SetLabel(std::string(scan ? "scan: " : "index: ") + query);
}
BENCHMARK(BM_SearchRowsOnly)->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {0, 1}})->Unit(benchmark::kMillisecond);

// A group's objects into the explorer's list (about 110 objects a group).
void BM_FillGroupObjectsList(benchmark::State& state) {
  Catalog::Get().Register();
  auto list = MakeList();
  for (auto _ : state) FillObjectsList("ARM", list.get(), 1500);
  state.counters["found"] = list->GetItemCount();
}
BENCHMARK(BM_FillGroupObjectsList)->Unit(benchmark::kMillisecond);

// The top of the explorer's tree: 100 groups, each with its subgroups and objects.
void BM_TopLevelTree(benchmark::State& state) {
  Catalog::Get().Register();
  TFxTreeRecordList list;
  for (auto _ : state) GetObjectGroups("ARM", &list, 0);
  state.counters["found"] = list.GetCount();
  list.Clear();
}
BENCHMARK(BM_TopLevelTree)->Unit(benchmark::kMillisecond);

}  // namespace

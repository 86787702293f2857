// The catalog explorer's searches and group lists over a catalog of 100,000
// objects in 1,000 groups, each measured as one whole export call: the
// registry read, the connection opened on the file, the query, the list
// control filled and the connection closed. Aim: a search under 5 ms, and
// every term at most twice the plain LIKE scan of the sqlite3 shell over the
// same file (bench/catalog/compare.py measures the pair).
// Counters: `found`, the objects the call listed.
// The geometry of one view of N line items stored and read back through the
// exports, each call on a fresh copy of the built catalog; aim: linear in N.
// Counters: `items`, the items of the block; `rows`, the rows stored.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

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
    "гост",                // a word in 43% of the designations, typed in other case
};

void BM_SearchExport(benchmark::State& state) {
  Catalog::Get().Register();
  auto list = MakeList();
  const char* query = kQueries[state.range(0)];
  for (auto _ : state) LoadTemplateItems("ARM", list.get(), query);
  state.counters["found"] = list->GetItemCount();
  state.SetLabel(query);
}
BENCHMARK(BM_SearchExport)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_SearchRowsOnly)->ArgsProduct({benchmark::CreateDenseRange(0, 8, 1), {0, 1}})->Unit(benchmark::kMillisecond);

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

// A view of `items` lines drawn through `items` + 1 nodes, every node placed
// from one of the view's two scope points: the shape of a long drawing
// imported into the catalog.
std::unique_ptr<GEOTYPE_DEFINITION::TGeoBlock> LinesBlock(int items) {
  auto block = std::make_unique<GEOTYPE_DEFINITION::TGeoBlock>();
  block->GetExtData()->SetCaption("Линии");
  block->GetExtData()->SetComment(("N=" + std::to_string(items)).c_str());
  block->SetIntValue3(1);
  block->GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  block->GetScopePointBlock()->AddScopePoint(0, 2, 4, 1000, 0, 0, 1, 3, 7, 9);
  for (int i = 0; i <= items; ++i)
    block->GetPointsBlock()->SetPoint(static_cast<DWORD>(i + 1), static_cast<WORD>(1 + i % 2), 0, i, i % 7, 0);
  for (int i = 1; i <= items; ++i) {
    GEOTYPE_DEFINITION::TGeoItem line;
    line.SetType(GEOTYPE_DEFINITION::GEO_ITEM_LINE);
    line.SetId(static_cast<DWORD>(i));
    line.GetPointRefs()->SetAt(1, static_cast<DWORD>(i));
    line.GetPointRefs()->SetAt(2, static_cast<DWORD>(i + 1));
    block->AddItemCopy(&line);
  }
  return block;
}

// A fresh copy of the built catalog under "ARM" for each call, and of the
// command file "GBASES" that takes the new object's command row.
class GeometryBase {
 public:
  GeometryBase() : m_path(m_root.Path() + "/geometry.db"), m_commands(m_root.Path() + "/gbases.db") {}
  void Renew() {
    std::filesystem::copy_file(KVX_ARM_DB, m_path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(KVX_GBASES_DB, m_commands, std::filesystem::copy_options::overwrite_existing);
    FxSettings().SetString(FxSettings::kModuleKey, "ARM", m_path.c_str(), false);
    FxSettings().SetString(FxSettings::kModuleKey, "GBASES", m_commands.c_str(), false);
  }
  int Count(const std::string& sql) const {
    sqlite3* db = nullptr;
    int count = 0;
    if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int(stmt, 0);
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
  }
  // Every row of the geometry tables and the object's.
  int Rows() const {
    int rows = 0;
    for (const char* table : {"a210", "a220", "a192", "a5720", "a1916", "a0716", "a0920", "a2907"})
      rows += Count(std::string("SELECT count(*) FROM ") + table);
    return rows;
  }

 private:
  kvx::test::TestRoot m_root;
  std::string m_path;
  std::string m_commands;
};

constexpr int kGeometryGroup = 3;

void BM_InsertGeoBlock(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  GeometryBase base;
  int stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    base.Renew();
    const int before = base.Rows();
    auto block = LinesBlock(items);
    state.ResumeTiming();
    if (InsertGeoBlock("ARM", kGeometryGroup, block.get()) == 0) state.SkipWithError("the block was not stored");
    state.PauseTiming();
    stored = base.Rows() - before;
    block.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
  state.counters["rows"] = stored;
  state.SetComplexityN(items);
}
BENCHMARK(BM_InsertGeoBlock)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->Complexity();

void BM_GetGeometryBlock(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  GeometryBase base;
  base.Renew();
  auto block = LinesBlock(items);
  const int object = InsertGeoBlock("ARM", kGeometryGroup, block.get());
  const int size = static_cast<int>(block->GetSubtype());
  const int view = base.Count("SELECT max(o0) FROM a5720 WHERE s0 = " + std::to_string(size));
  int read = 0;
  for (auto _ : state) {
    GEOTYPE_DEFINITION::TGeoBlock* got = GetGeometryBlock("ARM", view, size, object);
    read = 0;
    if (got != nullptr) {
      auto* collection = got->GetItemCollection();
      for (POSITION pos = collection->GetStartPosition(); pos != nullptr; ++read) {
        DWORD key = 0;
        GEOTYPE_DEFINITION::IGeoItem* item = nullptr;
        collection->GetNextAssoc(pos, key, item);
      }
    }
    FreeGeoBlock(got);
  }
  if (read != items) state.SkipWithError("the block did not read back whole");
  state.counters["items"] = read;
  state.SetComplexityN(items);
}
BENCHMARK(BM_GetGeometryBlock)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

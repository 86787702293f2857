// The explorer's tree and the object properties' list over one group of N
// objects (N = 10,000 and 100,000), as the user reaches them: the catalog
// database library found by the registry value "ORVDB" (kept loaded after
// the first call, as in the explorer), the connection opened on the file,
// the rows read and the controls filled.
// Aim: linear in N, and at most three times Python's sqlite3 reading the
// same group (bench/catalog/compare.py measures the pair).
// Counters: `objects`, the rows the control holds afterwards.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "catalog/FxCatalogClient.h"
#include "framework/ctrls.h"
#include "generator.h"
#include "registry/FxSettings.h"
#include "test_root.h"
#include "treeedit.h"

namespace {

// A catalog whose group 1002 (below the top group 1001) holds all its
// objects, one per size, made on first use and kept for the run.
class GroupCatalog {
 public:
  static GroupCatalog& Of(int objects) {
    static kvx::test::TestRoot root;
    static std::map<int, std::unique_ptr<GroupCatalog>> made;
    auto& catalog = made[objects];
    if (!catalog) catalog.reset(new GroupCatalog(root.Path(), objects));
    return *catalog;
  }
  void Register() const {
    FxSettings().SetString(FxSettings::kModuleKey, "ORVDB", KVX_ORVANA_LIBRARY, false);
    FxSettings().SetString(FxSettings::kModuleKey, "ARM", m_path.c_str(), false);
  }

 private:
  GroupCatalog(const std::string& folder, int objects) {
    m_path = folder + "/group-" + std::to_string(objects) + ".db";
    kvx::bench::MakeCatalog(KVX_ARM_DB, m_path, objects, 2);
  }
  std::string m_path;
};

constexpr DWORD kTopGroup = 1001;
constexpr DWORD kGroup = 1002;

HTREEITEM FindChild(CTreeCtrl& tree, HTREEITEM parent, DWORD data) {
  for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item))
    if (static_cast<DWORD>(tree.GetItemData(item)) == data) return item;
  return nullptr;
}

int ChildCount(CTreeCtrl& tree, HTREEITEM parent) {
  int count = 0;
  for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item)) ++count;
  return count;
}

// The explorer's tree as the user sees it with the top group open: the
// group's objects are there from that read.
struct OpenTree {
  explicit OpenTree(int objects) {
    GroupCatalog::Of(objects).Register();
    tree.Create(WS_POPUP | TVS_HASBUTTONS, CRect(0, 0, 300, 400), nullptr, 0);
    FillCatalogTree("ARM", &tree, nullptr);
    top = FindChild(tree, nullptr, kTopGroup);
    FillCatalogTree("ARM", &tree, top);
    group = FindChild(tree, top, kGroup);
  }
  CTreeCtrl tree;
  HTREEITEM top = nullptr;
  HTREEITEM group = nullptr;
};

// Expanding the group: the fill the expansion runs, which leaves the tree
// as it found it.
void BM_ExpandGroup(benchmark::State& state) {
  OpenTree open(static_cast<int>(state.range(0)));
  if (open.group == nullptr) return state.SkipWithError("the generated group is not in the tree");
  for (auto _ : state) FillCatalogTree("ARM", &open.tree, open.group);
  state.counters["objects"] = ChildCount(open.tree, open.group);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExpandGroup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Expanding the group's parent, which reads the group's objects with it.
void BM_ExpandParentOfGroup(benchmark::State& state) {
  OpenTree open(static_cast<int>(state.range(0)));
  if (open.group == nullptr) return state.SkipWithError("the generated group is not in the tree");
  for (auto _ : state) FillCatalogTree("ARM", &open.tree, open.top);
  state.counters["objects"] = ChildCount(open.tree, FindChild(open.tree, open.top, kGroup));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExpandParentOfGroup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The object properties' list of the objects of the group (its combo box).
void BM_PropertiesObjectList(benchmark::State& state) {
  GroupCatalog::Of(static_cast<int>(state.range(0))).Register();
  CComboBoxEx combo;
  combo.Create(WS_POPUP | CBS_DROPDOWNLIST, CRect(0, 0, 300, 400), nullptr, 0);
  for (auto _ : state) FxCatalogClient().LoadItems("ARM", &combo, static_cast<int>(kGroup));
  state.counters["objects"] = combo.GetCount();
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PropertiesObjectList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

// The library's boundary: its exports and nothing else, the two names of each
// shared function, the map slot, and what reaches a caller that loaded it.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <utility>

#include "framework/testing/dynamic_symbols.h"
#include "fixture.h"

namespace {

const std::set<std::string> kExports = {
    "gInxs", "CreateAttributesFields", "DeleteDocument", "DeleteFromFavorites", "DeleteGroup", "DeleteShownGroup",
    "DeleteLayer", "DeleteObjectDb", "DeleteShownObject", "DeleteObjectParam", "FillAttributesFields", "FillDynamicAttributes", "FillIndexesGeoViews",
    "FillLayersComboList", "FillLayersList", "FillObjectsList", "FillObjectsTree", "FillSubObjectList",
    "FillSubObjectListCtrl", "FillSubObjectsTree", "FreeCommandDef", "FreeDocMem", "FreeGeoBlock",
    "FreeGeometryIndexes", "GetCommandDefine", "GetDocument", "GetGeoObjects", "GetGeoPoints", "GetGeoViews",
    "GetGeometryBlock", "GetGroupByObject", "GetGroupOwnObjects", "GetLayersView", "GetMetaGroups", "GetObjInfodoc", "GetObjInfos",
    "GetObjectAttributes", "GetObjectAttributesFields", "GetObjectGeoCommands", "GetObjectGroups",
    "GetObjectSubSizes", "GetObjectSubtypeIxs", "GetObjectsByTemplate", "GetScopePoints", "GetSubObjectIndxs",
    "InsertGeoBlock", "InsertGroup", "InsertLayer", "InsertObjectName", "InsertObjectParam", "InsertObjectParams",
    "InsertToFavorites", "LoadGroups", "LoadItems", "LoadTemplateItems", "ObjectInCatalog", "UpdateCurrentGeometryCommands",
    "UpdateCurrentObjectViews", "UpdateCurrentPointsView", "UpdateEnumeration", "UpdateGroup", "UpdateLayer",
    "UpdateObjectLayer", "UpdateObjectParam", "UpdateScopePointsView", "WriteDocument",
    "DeleteShownLayer", "UpdateShownGroup", "AddShownFavorite", "RemoveShownFavorite", "GetViewStamp",
    "InsertShownGeoBlock", "StoreShownParams", "UpdateShownObjectLayer",
    "GetGroupSubgroups", "InsertShownGroup"};

// The library as a caller loads it, closed again at the end.
class LoadedLibrary {
 public:
  LoadedLibrary() : m_handle(dlopen(KVX_ORVANA_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedLibrary() {
    if (m_handle) dlclose(m_handle);
  }
  template <class F>
  F* Get(const char* name) const {
    return reinterpret_cast<F*>(dlsym(m_handle, name));
  }
  void* handle() const { return m_handle; }

 private:
  void* m_handle;
};

// A caller whose message boxes fail once, with an exception of its own that
// is no class-library exception; later boxes are recorded.
class FailingUiDriver : public kvx::ScriptedUiDriver {
 public:
  int ShowMessageBox(const kvx::MessageBoxRequest& request) override {
    if (!m_failed) {
      m_failed = true;
      throw std::runtime_error("the caller's window is gone");
    }
    return ScriptedUiDriver::ShowMessageBox(request);
  }
  void Arm() { m_failed = false; }

 private:
  bool m_failed = true;
};

}  // namespace

TEST(OrvanaLibrary, ExportsItsSeventyFiveFunctionsAndTheMapSlotOnly) {
  EXPECT_EQ(kExports.size(), 76u);
  std::set<std::string> exported = kvx::testing::DefinedDynamicSymbols(KVX_ORVANA_LIBRARY);
  EXPECT_EQ(exported, kExports);

  LoadedLibrary library;
  ASSERT_NE(library.handle(), nullptr) << dlerror();
  EXPECT_EQ(library.Get<void>("FreeCommandDef"), library.Get<void>("FreeDocMem"));
  EXPECT_EQ(library.Get<void>("DeleteDocument"), library.Get<void>("WriteDocument"));
}

TEST_F(CatalogTest, TheMapSlotFollowsFillSubObjectListAndIsClearedWhenItsMapIsFreed) {
  LoadedLibrary library;
  ASSERT_NE(library.handle(), nullptr) << dlerror();
  auto slot = library.Get<TFxIndexMap*>("gInxs");
  auto fill = library.Get<decltype(FillSubObjectList)>("FillSubObjectList");
  auto release = library.Get<decltype(FreeGeometryIndexes)>("FreeGeometryIndexes");
  auto freeDoc = library.Get<decltype(FreeDocMem)>("FreeDocMem");
  ASSERT_TRUE(slot && fill && release && freeDoc);
  EXPECT_EQ(*slot, nullptr);

  CComboBoxEx combo;
  MakeCombo(combo);
  TFxIndexMap* first = fill("ARM", &combo, 134);
  TFxIndexMap* second = fill("ARM", &combo, 134);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(*slot, second);
  release(first);  // not the map the slot holds
  EXPECT_EQ(*slot, second);
  release(second);
  EXPECT_EQ(*slot, nullptr);
  release(nullptr);
  freeDoc(nullptr);
}

// "Memory" exports let every exception but running out of memory reach the
// caller, through the library's frames, where the caller catches it; "all"
// exports report it and answer their neutral value. The exception here comes
// from the message box of a failed connection.
TEST_F(CatalogTest, AnExceptionTheMemoryExportsDoNotCatchReachesTheCaller) {
  LoadedLibrary library;
  ASSERT_NE(library.handle(), nullptr) << dlerror();
  auto insertGroup = library.Get<decltype(InsertGroup)>("InsertGroup");
  auto infos = library.Get<decltype(GetObjInfos)>("GetObjInfos");
  ASSERT_TRUE(insertGroup && infos);
  SetModule("ARM", m_dir.File("missing.db"));
  FailingUiDriver ui;
  kvx::ScopedUiDriver scope(&ui);

  ui.Arm();
  EXPECT_THROW(insertGroup("ARM", "Группа", 0), std::runtime_error);
  EXPECT_EQ(ui.Boxes().size(), 0u);

  ui.Arm();
  EXPECT_EQ(infos("ARM", 5), "");
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].text, "the caller's window is gone");
}

// The data layer's own failures never leave an export: each is shown once and
// the export answers its neutral value, with nothing created on disk.
TEST_F(CatalogTest, AMissingUnreadableOrCorruptFileGivesAClearMessageAndCreatesNothing) {
  std::string corrupt = m_dir.File("corrupt.db");
  {
    std::FILE* f = std::fopen(corrupt.c_str(), "wb");
    std::fputs("this is no database at all, only text that looks nothing like one", f);
    std::fclose(f);
  }
  std::string missing = m_dir.File("missing.db");
  std::string folder = m_dir.Path();
  for (const std::string& path : {missing, corrupt, folder}) {
    SetModule("ARM", path);
    m_ui.ClearLog();
    EXPECT_EQ(InsertGroup("ARM", "Группа", 0), 0) << path;
    EXPECT_EQ(GetObjInfos("ARM", 5), " : ") << path;
    CListCtrl list;
    MakeList(list);
    EXPECT_FALSE(FillObjectsList("ARM", &list, 3) && list.GetItemCount() != 0) << path;
    ASSERT_EQ(Boxes(), 3u) << path;
    for (const auto& box : m_ui.Boxes()) {
      EXPECT_EQ(box.Icon(), MB_ICONERROR) << path;
      EXPECT_FALSE(box.text.empty()) << path;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(missing));

  // Without a registry value the writers answer false before connecting and
  // the readers that may stay quiet do.
  SetModule("ARM", "");
  m_ui.ClearLog();
  EXPECT_EQ(GetGroupByObject("ARM", 5), 0);
  TFxTreeRecordList tree;
  GetObjectGroups("ARM", &tree, 0);
  EXPECT_EQ(Boxes(), 0u);
}

// Another program moves or replaces the user base during the run: every call
// reads and writes the file the registry names at that moment. (a) The base
// moved to another path, a fresh one put at its own, the registry pointed at
// the moved file and then back. (b) The base replaced by a rename while a
// call is open on it (a refused row's message is on screen).
TEST_F(CatalogTest, EveryCallWorksOnTheFileTheRegistryNamesAtThatMoment) {
  const std::string fresh = m_dir.File("fresh.db"), moved = m_dir.File("moved.db");
  std::filesystem::copy_file(m_user, fresh);
  auto groups = [] {
    TFxTreeRecordList list;
    GetObjectGroups("USDB", &list, 0);
    return list.GetCount();
  };
  ASSERT_EQ(InsertGroup("USDB", "Опоры", 0), 1);
  ASSERT_EQ(InsertObjectName("USDB", "Опора", "", "", 1), 1);
  EXPECT_EQ(groups(), 1);

  std::filesystem::rename(m_user, moved);
  std::filesystem::copy_file(fresh, m_user);
  SetModule("USDB", moved);
  EXPECT_EQ(InsertGroup("USDB", "Балки", 0), 2);
  EXPECT_EQ(InsertObjectName("USDB", "Балка", "", "", 2), 2);
  EXPECT_EQ(groups(), 2);
  SetModule("USDB", m_user);
  EXPECT_EQ(groups(), 0);
  EXPECT_EQ(InsertGroup("USDB", "Плиты", 0), 1);
  EXPECT_EQ(InsertObjectName("USDB", "Плита", "", "", 1), 1);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
  EXPECT_EQ(Rows(moved, "SELECT a0 || a1 FROM a210"), "1Опора; 2Балка");
  EXPECT_EQ(Rows(m_user, "SELECT a0 || a1 FROM a210"), "1Плита");

  // (b): the restored copy holds what the base held before the refused row.
  std::filesystem::copy_file(m_user, fresh, std::filesystem::copy_options::overwrite_existing);
  Seed(m_user, "CREATE TRIGGER refuse BEFORE INSERT ON a718 BEGIN SELECT RAISE(ABORT, 'нет'); END;");
  struct Restorer : kvx::ScriptedUiDriver {
    std::function<void()> restore;
    int ShowMessageBox(const kvx::MessageBoxRequest& request) override {
      if (restore) std::exchange(restore, nullptr)();
      return ScriptedUiDriver::ShowMessageBox(request);
    }
  } restorer;
  restorer.restore = [&] { std::filesystem::rename(fresh, m_user); };
  {
    kvx::ScopedUiDriver scope(&restorer);
    EXPECT_EQ(InsertGroup("USDB", "Колонны", 0), 0);
  }
  ASSERT_EQ(restorer.Boxes().size(), 1u);
  m_ui.ClearLog();
  for (const char* name : {"Колонны", "Фермы"}) EXPECT_NE(InsertGroup("USDB", name, 0), 0) << name;
  EXPECT_EQ(Boxes(), 0u) << LastBox();
  EXPECT_EQ(Rows(m_user, "SELECT a1 FROM a718 ORDER BY ia"), "Плиты; Колонны; Фермы");
}

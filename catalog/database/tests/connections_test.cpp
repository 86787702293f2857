// Every export of the catalog database library, and the connections it
// opens to reach its bases (connection_kinds.h).
#include <filesystem>
#include <functional>
#include <map>

#include "connection_kinds.h"
#include "fixture.h"

namespace {

using GEOTYPE_DEFINITION::TGeoBlock;

using kvx::test::ExportCase;
using kvx::test::Opens;

// A block the geometry writer takes: a new object of one line in group 3.
void StoreABlock() {
  // The block gets a caption, an integer value of 1, one scope point and one line item before
  // InsertGeoBlock stores it under key "ARM" in group 3; the InsertGeoBlock case below calls this
  // helper and expects a store connection.
  TGeoBlock block;
  block.GetExtData()->SetCaption("Узел");
  block.SetIntValue3(1);
  block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  block.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, nullptr, "", 0);
  InsertGeoBlock("ARM", 3, &block);
}

// Each export name maps to the connection kind it is expected to open and a no-argument callable
// that makes one call to it; "gInxs" has no callable, so only its kind is recorded. std::map keeps
// its keys sorted, so the order of this list does not matter.
std::map<std::string, ExportCase> Exports() {
  // The list, combo and tree wrappers take a filler lambda and return a no-argument callable. Each
  // call builds a fresh control with MakeList, MakeCombo or MakeTree and hands its address to the
  // filler. The control lives only for that call. fill is captured by copy because the filler
  // passed in is a temporary, and the returned callable runs after that temporary is gone.
  auto list = [](auto&& fill) {
    return [fill] {
      CListCtrl control;
      MakeList(control);
      fill(&control);
    };
  };
  auto combo = [](auto&& fill) {
    return [fill] {
      CComboBoxEx control;
      MakeCombo(control);
      fill(&control);
    };
  };
  auto tree = [](auto&& fill) {
    return [fill] {
      CTreeCtrl control;
      MakeTree(control);
      fill(&control);
    };
  };
  // The map is built from an initializer list, so if a name appeared twice only its first entry
  // would be kept.
  return {
      {"gInxs", {Opens::kNothing, nullptr}},
      {"FreeCommandDef", {Opens::kNothing, [] { FreeCommandDef(nullptr); }}},
      {"FreeDocMem", {Opens::kNothing, [] { FreeDocMem(nullptr); }}},
      {"FreeGeometryIndexes", {Opens::kNothing, [] { FreeGeometryIndexes(nullptr); }}},
      {"FreeGeoBlock", {Opens::kNothing, [] { FreeGeoBlock(nullptr); }}},
      // Documents are only read: these answer false without a connection.
      {"WriteDocument", {Opens::kNothing, [] { WriteDocument("ARM", 1, nullptr); }}},
      {"DeleteDocument", {Opens::kNothing, [] { DeleteDocument("ARM", 1, nullptr); }}},

      {"GetCommandDefine", {Opens::kToRead, [] {
                              // GetCommandDefine writes through a pointer to an ICmdPattern
                              // pointer, so the TCmdDefinition's address must be held in a
                              // variable first. commands_test shows that a null inner pointer
                              // makes the call answer false.
                              TCmdDefinition definition;
                              ICmdPattern* pattern = &definition;
                              GetCommandDefine("GBASES", "obj5", 0, &pattern);
                            }}},
      {"ObjectInCatalog", {Opens::kToRead, [] { ObjectInCatalog("ARM", 5); }}},
      {"LoadItems", {Opens::kToRead, combo([](CComboBoxEx* c) { LoadItems("ARM", c, 3); })}},
      {"UpdateCurrentObjectViews",
       {Opens::kToRead, list([](CListCtrl* l) { UpdateCurrentObjectViews("ARM", l, 5, 1); })}},
      {"FillIndexesGeoViews", {Opens::kToRead, [] { FreeGeometryIndexes(FillIndexesGeoViews("ARM", 5, 7)); }}},
      {"UpdateScopePointsView", {Opens::kToRead, list([](CListCtrl* l) { UpdateScopePointsView("ARM", l, 70, 7); })}},
      {"UpdateCurrentGeometryCommands",
       {Opens::kToRead, list([](CListCtrl* l) { UpdateCurrentGeometryCommands("ARM", l, 70); })}},
      {"UpdateCurrentPointsView",
       {Opens::kToRead, list([](CListCtrl* l) { UpdateCurrentPointsView("ARM", l, 70, 7, 5); })}},
      {"FillObjectsTree", {Opens::kToRead, tree([](CTreeCtrl* t) { FillObjectsTree("ARM", t, nullptr); })}},
      // Its records come read: it reads the base only for a group's members.
      {"FillSubObjectsTree", {Opens::kNothing, tree([](CTreeCtrl* t) {
                                // The record carries nothing but the id 3. The case expects
                                // kNothing, so filling the tree from this record must not open any
                                // base.
                                TFxTreeRecord record;
                                record.SetId(3);
                                FillSubObjectsTree("ARM", t, nullptr, &record);
                              })}},
      {"FillObjectsList", {Opens::kToRead, list([](CListCtrl* l) { FillObjectsList("ARM", l, 3); })}},
      {"FillSubObjectList", {Opens::kToRead, combo([](CComboBoxEx* c) { FreeGeometryIndexes(FillSubObjectList("ARM", c, 5)); })}},
      {"FillSubObjectListCtrl", {Opens::kToRead, list([](CListCtrl* l) {
                                   // The map is local and thrown away after the call, because the
                                   // test checks only which connections the export opens and not
                                   // what it writes into the map.
                                   TFxIndexMap map;
                                   FillSubObjectListCtrl("ARM", l, &map, 5);
                                 })}},
      {"CreateAttributesFields", {Opens::kToRead, list([](CListCtrl* l) { CreateAttributesFields("ARM", l, 5); })}},
      {"FillAttributesFields", {Opens::kToRead, list([](CListCtrl* l) { FillAttributesFields("ARM", l, 5, 7); })}},
      {"FillDynamicAttributes", {Opens::kToRead, list([](CListCtrl* l) { FillDynamicAttributes("ARM", l, 5, 70); })}},
      {"FillLayersList", {Opens::kToRead, list([](CListCtrl* l) { FillLayersList("ARM", l); })}},
      {"FillLayersComboList", {Opens::kToRead, combo([](CComboBoxEx* c) { FillLayersComboList("ARM", c); })}},
      {"GetDocument", {Opens::kToRead, [] { FreeDocMem(GetDocument("ARM", 1)); }}},
      {"LoadTemplateItems", {Opens::kToRead, list([](CListCtrl* l) { LoadTemplateItems("ARM", l, "Узел"); })}},
      {"GetObjectsByTemplate", {Opens::kToRead, list([](CListCtrl* l) { GetObjectsByTemplate("ARM", l, "Узел"); })}},
      {"GetGroupByObject", {Opens::kToRead, [] { GetGroupByObject("ARM", 5); }}},
      {"GetGeoObjects", {Opens::kToRead, [] {
                           // Like the other out-list cases below, the list is a local that is
                           // discarded; the bases are paths that do not exist, so no rows are
                           // expected in it.
                           TFxObjectRecordList out;
                           GetGeoObjects("ARM", &out, 3);
                         }}},
      {"GetObjectGroups", {Opens::kToRead, [] {
                             TFxTreeRecordList out;
                             GetObjectGroups("ARM", &out, 0);
                           }}},
      {"GetObjInfos", {Opens::kToRead, [] { GetObjInfos("ARM", 5); }}},
      {"GetObjInfodoc", {Opens::kToRead, [] { GetObjInfodoc("ARM", 5); }}},
      {"LoadGroups", {Opens::kToRead, combo([](CComboBoxEx* c) { LoadGroups("ARM", c); })}},
      {"GetMetaGroups", {Opens::kToRead, combo([](CComboBoxEx* c) { GetMetaGroups("ARM", c); })}},
      {"GetSubObjectIndxs", {Opens::kToRead, [] { FreeGeometryIndexes(GetSubObjectIndxs("ARM", 5)); }}},
      {"GetObjectSubtypeIxs", {Opens::kToRead, [] {
                                 TFxIndexMap map;
                                 GetObjectSubtypeIxs("ARM", &map, 5);
                               }}},
      {"GetGeometryBlock", {Opens::kToRead, [] { FreeGeoBlock(GetGeometryBlock("ARM", 70, 7, 5)); }}},
      {"GetGeoViews", {Opens::kToRead, [] {
                         // The ids 5, 7 and 70 are reused across all the cases; no row needs to
                         // match them, since only the kind of connection opened is checked.
                         TFxObjectRecordList out;
                         GetGeoViews("ARM", &out, 5, 7);
                       }}},
      {"GetScopePoints", {Opens::kToRead, [] {
                            TFxPointRecordList out;
                            GetScopePoints("ARM", &out, 70, 7);
                          }}},
      {"GetObjectSubSizes", {Opens::kToRead, [] {
                               TFxTreeRecordList out;
                               GetObjectSubSizes("ARM", &out, 5);
                             }}},
      {"GetGeoPoints", {Opens::kToRead, [] {
                          TFxPointRecordList out;
                          GetGeoPoints("ARM", &out, 70, 7, 5);
                        }}},
      {"GetObjectGeoCommands", {Opens::kToRead, [] {
                                  TFxTreeRecordList out;
                                  GetObjectGeoCommands("ARM", &out, 70);
                                }}},
      {"GetObjectAttributesFields", {Opens::kToRead, [] {
                                       TFxFieldHeaderList out;
                                       GetObjectAttributesFields("ARM", &out, 5);
                                     }}},
      {"GetObjectAttributes", {Opens::kToRead, [] {
                                 TFxFieldHeaderList out;
                                 GetObjectAttributes("ARM", &out, 5, 7);
                               }}},
      {"GetLayersView", {Opens::kToRead, [] {
                           TFxTreeRecordList out;
                           GetLayersView("ARM", &out);
                         }}},

      {"InsertToFavorites", {Opens::kToStore, [] { InsertToFavorites("ARM", 5); }}},
      {"DeleteFromFavorites", {Opens::kToStore, [] { DeleteFromFavorites("ARM", 5); }}},
      {"InsertGroup", {Opens::kToStore, [] { InsertGroup("ARM", "Опоры", 3); }}},
      {"DeleteGroup", {Opens::kToStore, [] { DeleteGroup("ARM", 3); }}},
      // What a group's deletion would leave in no group: its first step.
      {"GetGroupOwnObjects", {Opens::kToStore, [] {
                                // This read-only listing expects kToStore, the same kind as the
                                // group deletions around it, not kToRead.
                                TFxObjectRecordList out;
                                GetGroupOwnObjects("ARM", &out, 3);
                              }}},
      {"GetGroupSubgroups", {Opens::kToStore, [] {
                               TFxObjectRecordList out;
                               GetGroupSubgroups("ARM", &out, 3);
                             }}},
      {"InsertShownGroup", {Opens::kToStore, [] { InsertShownGroup("ARM", "Стойки", 3, "Опоры"); }}},
      {"UpdateGroup", {Opens::kToStore, [] { UpdateGroup("ARM", "Опоры", 3); }}},
      {"InsertObjectName", {Opens::kToStore, [] { InsertObjectName("ARM", "Узел", "", "", 3); }}},
      {"DeleteObjectDb", {Opens::kToStore, [] { DeleteObjectDb("ARM", 5); }}},
      {"DeleteShownObject", {Opens::kToStore, [] { DeleteShownObject("ARM", 5, "Узел", 3); }}},
      {"DeleteShownGroup", {Opens::kToStore, [] {
                              // One list is passed as both out arguments, which is allowed here
                              // because nothing reads either list after the call.
                              TFxObjectRecordList counted;
                              DeleteShownGroup("ARM", 3, "Опоры", &counted, &counted);
                            }}},
      {"UpdateShownGroup", {Opens::kToStore, [] { UpdateShownGroup("ARM", 3, "Опоры", "Стойки"); }}},
      {"AddShownFavorite", {Opens::kToStore, [] { AddShownFavorite("ARM", 5, "Узел"); }}},
      {"RemoveShownFavorite", {Opens::kToStore, [] { RemoveShownFavorite("ARM", 5, "Узел"); }}},
      // The first step of a view's store: what the question shows.
      {"GetViewStamp", {Opens::kToStore, [] {
                          // The stamp is written into a local CString that the case never reads.
                          CString stamp;
                          GetViewStamp("ARM", 7, 1, &stamp);
                        }}},
      {"InsertShownGeoBlock", {Opens::kToStore, [] {
                                 // Unlike StoreABlock, this block sets a type of 5 and a subtype
                                 // of 7 and adds no scope point. Every trailing argument of
                                 // InsertShownGeoBlock is an empty string, a null pointer or zero.
                                 TGeoBlock block;
                                 block.GetExtData()->SetCaption("Узел");
                                 block.SetType(5);
                                 block.SetSubtype(7);
                                 block.SetIntValue3(1);
                                 block.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, nullptr, "", 0);
                                 InsertShownGeoBlock("ARM", 3, &block, "", nullptr, nullptr, 0, "", "");
                               }}},
      {"StoreShownParams", {Opens::kToStore, [] {
                              // Both lists start empty, so the call is made with no rows to store
                              // or show.
                              TFxFieldHeaderList rows, shown;
                              StoreShownParams("ARM", 5, 7, &rows, &shown, 7);
                            }}},
      {"DeleteShownLayer", {Opens::kToStore, [] { DeleteShownLayer("ARM", 2, "Оформление"); }}},
      {"UpdateShownObjectLayer", {Opens::kToStore, [] { UpdateShownObjectLayer("ARM", 5, 2, "Оформление", ""); }}},
      {"UpdateEnumeration", {Opens::kToStore, [] { UpdateEnumeration(); }}},
      {"InsertGeoBlock", {Opens::kToStore, [] { StoreABlock(); }}},
      {"InsertObjectParam", {Opens::kToStore, [] { InsertObjectParam("ARM", 5, 7, "Длина", "6000"); }}},
      {"InsertObjectParams", {Opens::kToStore, [] {
                                // Add is given the address of length, so length is declared in the
                                // same scope and outlives InsertObjectParams. The list holds one
                                // header, "Длина", with the value "6000".
                                TFxFieldHeaderList params;
                                TFxFieldHeader length;
                                length.SetHeader("Длина");
                                length.SetValue("6000");
                                params.Add(&length);
                                InsertObjectParams("ARM", 5, 7, &params);
                              }}},
      {"UpdateObjectParam", {Opens::kToStore, [] { UpdateObjectParam("ARM", 7, 11, "6000"); }}},
      {"DeleteObjectParam", {Opens::kToStore, [] { DeleteObjectParam("ARM", 11); }}},
      {"InsertLayer", {Opens::kToStore, [] { InsertLayer("ARM", "Фасады"); }}},
      {"DeleteLayer", {Opens::kToStore, [] { DeleteLayer("ARM", 2); }}},
      {"UpdateLayer", {Opens::kToStore, [] { UpdateLayer("ARM", 2, "Фасады"); }}},
      {"UpdateObjectLayer", {Opens::kToStore, [] { UpdateObjectLayer("ARM", 5, "Фасады"); }}},
  };
}

}  // namespace

// All three module keys point to files inside a directory that was never created. Any attempt to
// open a base therefore cannot reach an existing file, and the helper is left to judge each export
// by the kind of connection it tries to open.
TEST_F(CatalogTest, EveryStoringExportOpensItsConnectionsToStoreAndNoOtherDoes) {
  const std::string missing = m_dir.File("gone");
  // GBASES, ARM and USDB each get their own file name under the same missing directory, so the
  // connection an export tries to open can be told apart by key.
  for (const char* key : {"GBASES", "ARM", "USDB"}) SetModule(key, missing + "/" + key + ".db");
  // The helper runs every case in Exports against the loaded library, with the dialog sink m_ui
  // and the path prefix shared by all three keys.
  kvx::test::ExpectEveryExportOpensWhatItSays(KVX_ORVANA_LIBRARY, Exports(), m_ui, missing + "/");
  // Even the storing exports must not create the directory, so an attempt to open a store
  // connection on an absent path leaves nothing on disk.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

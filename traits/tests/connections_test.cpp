// Every export of the drafting-traits library, and the connection it opens
// to reach the base of settings and symbols (connection_kinds.h).
#include <filesystem>
#include <functional>
#include <map>

#include "connection_kinds.h"
#include "fixture.h"

namespace {

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::TGeoBlock;

using kvx::test::ExportCase;
using kvx::test::Opens;

// Maps each export's name to the connection it should open and to a call that exercises it.
// FreeBlock opens nothing, the readers open a connection to read, and the writers open one to
// store.
std::map<std::string, ExportCase> Exports() {
  // Wraps a step so that each run builds a fresh block of type 801 inside the returned lambda. The
  // step is copied into the lambda, so it outlives this function's frame.
  auto withBlock = [](auto&& use) {
    return [use] {
      TGeoBlock block;
      block.SetType(801);
      use(block);
    };
  };
  // Every export of the library is listed, so the check can compare the connection each one opens
  // with the one it says it opens.
  return {
      {"FreeBlock", {Opens::kNothing, [] { FreeBlock(nullptr); }}},

      {"GetColorFromDB", {Opens::kToRead, [] { GetColorFromDB(2); }}},
      {"GetColorFromDbByIx", {Opens::kToRead, [] { GetColorFromDbByIx(1); }}},
      {"FillComboBox", {Opens::kToRead, [] {
                          CColorPickerCB combo;
                          // A combo needs its window before it can be filled.
                          MakeCombo(combo);
                          FillComboBox(0, 1, &combo);
                        }}},
      {"FillLayersList", {Opens::kToRead, [] {
                            CListCtrl list;
                            // The list needs its window in the same way.
                            MakeList(list);
                            FillLayersList(&list);
                          }}},
      {"GetAttribs", {Opens::kToRead, [] { FreeBlock(GetAttribs(801)); }}},
      {"ReadTraits", {Opens::kToRead, [] { FreeBlock(ReadTraits(801)); }}},
      // Its look-ups read; a name the base lacks is stored by a store of its own.
      {"DescribeAttributes", {Opens::kToRead, withBlock([](TGeoBlock& block) {
                                block.SetParam(1, 5.0);
                                DescribeAttributes(&block);
                              })}},
      {"FillParamRecs", {Opens::kToRead, [] {
                           CListCtrl list;
                           MakeList(list);
                           FillParamRecs(801, &list);
                         }}},
      {"GetObjAttribute", {Opens::kToRead, [] { GetObjAttribute(801, 1); }}},
      {"ObjectColor", {Opens::kToRead, [] { ObjectColor(801); }}},
      {"GetDefaultAxis", {Opens::kToRead, [] { FreeBlock(GetDefaultAxis(801)); }}},

      {"AppendColorDb", {Opens::kToStore, [] { AppendColorDb(3, "Зелёный", 0, 255, 0); }}},
      {"AppendLineTypeDb", {Opens::kToStore, [] { AppendLineTypeDb("ОСЕВАЯ"); }}},
      {"InsertLayerName", {Opens::kToStore, [] { InsertLayerName("Оси"); }}},
      {"DeleteLayerName", {Opens::kToStore, [] { DeleteLayerName("Оси"); }}},
      {"DeleteShownLayerName", {Opens::kToStore, [] { DeleteShownLayerName(7, "Оси"); }}},
      {"UpdateShownParameters", {Opens::kToStore, [] {
                                   // Parameter 1 is shown as 5.0 and changed to 6.0, so the row
                                   // differs from what was shown.
                                   const ShownParameter row{1, "Выход оси", 5.0, 6.0};
                                   UpdateShownParameters(801, &row, 1);
                                 }}},
      {"UpdateShownTraits", {Opens::kToStore, withBlock([](TGeoBlock& block) {
                               TGeoBlock shown;
                               // Layer 7 is set on the block, and the block given as shown is
                               // empty.
                               block.GetTraits()->SetLayerId(7);
                               UpdateShownTraits(&block, &shown, nullptr, 0);
                             })}},
      {"UpdateAttributes", {Opens::kToStore, withBlock([](TGeoBlock& block) {
                              block.SetParam(1, 5.0);
                              UpdateAttributes(&block);
                            })}},
      {"SaveDefaultAxis", {Opens::kToStore, withBlock([](TGeoBlock& block) {
                             GeoPointRefMap refs;
                             // The block gets one letter axis so that it is not empty;
                             // SaveDefaultAxis refuses an empty block.
                             refs.SetAt(1, block.GetPointsBlock()->AddPoint(0, 0, 0.0, 6000.0, 0.0));
                             block.AddItem(7, 1, &refs, "А", 0);
                             SaveDefaultAxis(&block);
                           })}},
      {"SaveShownDefaultAxis", {Opens::kToStore, withBlock([](TGeoBlock& block) {
                                  TGeoBlock shown;
                                  GeoPointRefMap refs;
                                  // The same single axis, stored against an empty block given as
                                  // shown.
                                  refs.SetAt(1, block.GetPointsBlock()->AddPoint(0, 0, 0.0, 6000.0, 0.0));
                                  block.AddItem(7, 1, &refs, "А", 0);
                                  SaveShownDefaultAxis(&block, &shown);
                                })}},
  };
}

}  // namespace

TEST_F(SylvorTest, EveryStoringExportOpensItsConnectionToStoreAndNoOtherDoes) {
  // GBASES names a file in a folder that does not exist. Each box an export shows is expected to
  // begin with this path and a colon.
  const std::string missing = m_dir.File("gone/gbases.db");
  SetGbases(missing);
  kvx::test::ExpectEveryExportOpensWhatItSays(KVX_SYLVOR_LIBRARY, Exports(), m_ui, missing + ": ");
  // No export, the storing ones included, may create the missing base.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// Every export of the library, and how it reaches the base of settings and
// symbols: a store opens its connection to store, so that any failure on the
// way (the open included) fails the run (win/stores.h); a reading opens its
// connection to read, and its failure is shown but fails no store; the
// freeing export opens nothing. The base named is a missing file, so every
// connection's open fails and shows which kind it was. The table is checked
// against the library's own list of exports: an export it does not name
// fails the test.
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "fixture.h"
#include "framework/testing/dynamic_symbols.h"
#include "win/stores.h"

namespace {

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::TGeoBlock;

enum class Opens { kNothing, kToRead, kToStore };

const char* Name(Opens kind) {
  switch (kind) {
    case Opens::kNothing:
      return "nothing";
    case Opens::kToRead:
      return "a connection to read";
    case Opens::kToStore:
      return "a connection to store";
  }
  return "?";
}

struct ExportCase {
  Opens kind;
  std::function<void()> call;
};

std::map<std::string, ExportCase> Exports() {
  auto withBlock = [](auto&& use) {
    return [use] {
      TGeoBlock block;
      block.SetType(801);
      use(block);
    };
  };
  return {
      {"FreeBlock", {Opens::kNothing, [] { FreeBlock(nullptr); }}},

      {"GetColorFromDB", {Opens::kToRead, [] { GetColorFromDB(2); }}},
      {"GetColorFromDbByIx", {Opens::kToRead, [] { GetColorFromDbByIx(1); }}},
      {"FillComboBox", {Opens::kToRead, [] {
                          CColorPickerCB combo;
                          MakeCombo(combo);
                          FillComboBox(0, 1, &combo);
                        }}},
      {"FillLayersList", {Opens::kToRead, [] {
                            CListCtrl list;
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
      {"UpdateAttributes", {Opens::kToStore, withBlock([](TGeoBlock& block) {
                              block.SetParam(1, 5.0);
                              UpdateAttributes(&block);
                            })}},
      {"SaveDefaultAxis", {Opens::kToStore, withBlock([](TGeoBlock& block) {
                             GeoPointRefMap refs;
                             refs.SetAt(1, block.GetPointsBlock()->AddPoint(0, 0, 0.0, 6000.0, 0.0));
                             block.AddItem(7, 1, &refs, "А", 0);
                             SaveDefaultAxis(&block);
                           })}},
  };
}

}  // namespace

TEST_F(SylvorTest, EveryStoringExportOpensItsConnectionToStoreAndNoOtherDoes) {
  const std::map<std::string, ExportCase> exports = Exports();
  std::set<std::string> named;
  for (const auto& entry : exports) named.insert(entry.first);
  EXPECT_EQ(kvx::testing::DefinedDynamicSymbols(KVX_SYLVOR_LIBRARY), named)
      << "every export of the library is named here with the connections it opens";

  const std::string missing = m_dir.File("gone/gbases.db");
  SetGbases(missing);
  for (const auto& [name, c] : exports) {
    SCOPED_TRACE(name + " opens " + Name(c.kind));
    m_ui.ClearLog();
    const unsigned long failures = kvx::GetStoreFailureCount();
    c.call();
    const unsigned long noted = kvx::GetStoreFailureCount() - failures;
    switch (c.kind) {
      case Opens::kNothing:
        EXPECT_EQ(noted, 0u);
        EXPECT_EQ(Boxes(), 0u);
        break;
      case Opens::kToRead:
        EXPECT_EQ(noted, 0u) << kvx::GetStoreFailure();
        // It did try: its failed open was shown.
        EXPECT_NE(Boxes(), 0u);
        break;
      case Opens::kToStore:
        EXPECT_NE(noted, 0u);
        EXPECT_EQ(kvx::GetStoreFailure().rfind(missing + ": ", 0), 0u) << kvx::GetStoreFailure();
        break;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

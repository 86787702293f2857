// The library's frame: its exports, the binding to "GBASES" and the neutral
// results when the base cannot be reached or read.
#include <dlfcn.h>

#include <cstdio>
#include <set>

#include "framework/testing/dynamic_symbols.h"
#include "fixture.h"

using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

const std::set<std::string> kExports = {
    "AppendColorDb",      "AppendLineTypeDb", "DeleteLayerName",      "DeleteShownLayerName",
    "DescribeAttributes", "FillComboBox",     "FillLayersList",       "FillParamRecs",
    "FreeBlock",          "GetAttribs",       "GetColorFromDB",       "GetColorFromDbByIx",
    "GetDefaultAxis",     "GetObjAttribute",  "InsertLayerName",      "ObjectColor",
    "ReadTraits",         "SaveDefaultAxis",  "SaveShownDefaultAxis", "UpdateAttributes",
    "UpdateShownParameters", "UpdateShownTraits"};

}  // namespace

TEST(SylvorLibrary, ExportsItsTwentyTwoFunctionsAndNothingElse) {
  void* library = dlopen(KVX_SYLVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const std::string& name : kExports) EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
  dlclose(library);

  std::set<std::string> exported = kvx::testing::DefinedDynamicSymbols(KVX_SYLVOR_LIBRARY);
  EXPECT_EQ(exported, kExports);
}

TEST_F(SylvorTest, WithoutGbasesNothingIsReadWrittenOrShown) {
  FxSettings().SetString(FxSettings::kModuleKey, "GBASES", "", false);
  Seed("INSERT INTO rnClrs (clrID, clrIx, clrName, clrR) VALUES (1, 1, 'Красный', 255);");
  EXPECT_EQ(GetColorFromDB(1), 0);

  CColorPickerCB combo;
  MakeCombo(combo);
  combo.AddString("old");
  combo.m_colors.Add(5);
  EXPECT_TRUE(FillComboBox(0, 1, &combo));
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.m_colors.GetSize(), 0);

  BlockPtr block(GetAttribs(201));
  ASSERT_NE(block.block, nullptr);
  EXPECT_EQ(block->GetType(), 201u);
  EXPECT_TRUE(block->GetParamMap()->IsEmpty());

  // Nothing can be stored: the result says so.
  block->SetParam(1, 5.0);
  EXPECT_FALSE(UpdateAttributes(block.block));
  EXPECT_EQ(Boxes(), 0u);
}

// A base that is named but cannot be opened is told once per call; the
// defaults of a kind then come back as none, not as a kind of empty sizes.
TEST_F(SylvorTest, AnUnreachableBaseShowsOneErrorPerCall) {
  const std::string notADatabase = m_dir.File("notes.db");
  std::filesystem::copy_file(m_db, notADatabase);
  {
    std::FILE* f = std::fopen(notADatabase.c_str(), "r+b");
    std::fputs("garbage, no header", f);
    std::fclose(f);
  }
  for (const std::string& path : {m_dir.File("missing.db"), notADatabase}) {
    SetGbases(path);
    m_ui.ClearLog();
    EXPECT_EQ(GetObjAttribute(201, 1), 0.0) << path;
    ASSERT_EQ(Boxes(), 1u) << path;
    EXPECT_EQ(m_ui.Boxes()[0].Icon(), MB_ICONERROR);

    EXPECT_EQ(GetAttribs(201), nullptr);  // parameters and traits over one connection
    EXPECT_EQ(Boxes(), 2u);
    BlockPtr traits(ReadTraits(201));
    EXPECT_NE(traits.block, nullptr);
    EXPECT_EQ(Boxes(), 3u);
  }
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing.db")));
  FreeBlock(nullptr);
}

TEST_F(SylvorTest, AFieldThatCannotBeReadEndsTheExportWithItsNeutralValue) {
  Seed("INSERT INTO defsAttribs (objID, avNum, avHead, avValue) VALUES (201, 1, 'Размер', 'пять');");
  EXPECT_EQ(GetAttribs(201), nullptr);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_NE(m_ui.Boxes()[0].text.find("пять"), std::string::npos);
  EXPECT_EQ(GetObjAttribute(201, 1), 0.0);
}

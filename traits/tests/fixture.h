// A base of settings and symbols for each test: the schema of data/gbases in a
// temporary folder, a scratch registry (KALVEX_ROOT) whose "GBASES" value
// names it, and a scripted UI driver that records the message boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/testing.h"
#include "framework/uidriver.h"
#include "registry/FxSettings.h"
#include "test_root.h"
#include "traits/sylvor.h"

class SylvorTest : public ::testing::Test {
 protected:
  SylvorTest() {
    const char* source = std::getenv("KVX_SOURCE_DIR");
    kvx::testing::RunScript(m_db, kvx::testing::ReadFile(std::string(source ? source : ".") +
                                                         "/data/gbases/10-traits-schema.sql"));
    SetGbases(m_db);
  }

  void Seed(const std::string& sql) { kvx::testing::RunScript(m_db, sql); }
  static void SetGbases(const std::string& path) {
    FxSettings().SetString(FxSettings::kModuleKey, "GBASES", path.c_str(), false);
  }

  // The rows of a statement: columns joined by "|", rows by "; ".
  std::string Rows(const std::string& sql) { return kvx::testing::Rows(m_db, sql); }

  size_t Boxes() const { return m_ui.Boxes().size(); }
  // The texts of the boxes shown, each ended by a new line.
  std::string BoxTexts() const {
    std::string texts;
    for (const auto& box : m_ui.Boxes()) texts += box.text + "\n";
    return texts;
  }

  kvx::test::TestRoot m_root;
  kvx::testing::TempDir m_dir;
  std::string m_db = m_dir.File("gbases.db");
  kvx::ScriptedUiDriver m_ui;
  kvx::ScopedUiDriver m_scope{&m_ui};
};

// Windows for the lists the exports fill: popups, with no dialog around them.
inline void MakeList(CListCtrl& list) { ASSERT_TRUE(list.Create(WS_POPUP | LVS_REPORT, CRect(0, 0, 200, 100), nullptr, 0)); }
inline void MakeCombo(CComboBox& combo) {
  ASSERT_TRUE(combo.Create(WS_POPUP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, CRect(0, 0, 100, 100),
                           nullptr, 0));
}
inline CString Entry(const CComboBox& combo, int index) {
  CString text;
  combo.GetLBText(index, text);
  return text;
}

// Frees a block of the library on every path.
struct BlockPtr {
  explicit BlockPtr(GEOTYPE_DEFINITION::TGeoBlock* b) : block(b) {}
  ~BlockPtr() { FreeBlock(block); }
  GEOTYPE_DEFINITION::TGeoBlock* operator->() const { return block; }
  GEOTYPE_DEFINITION::TGeoBlock* block;
};

// A name that, pasted between quotes into a statement's text, would match
// every row; bound as a parameter it is only a name.
constexpr const char* kInjected = "x' OR 'a'='a";

// Lookup tables and one object (801) whose traits refer to rows of each.
constexpr const char* kLookups = R"(
  INSERT INTO rnClrs (clrID, clrIx, clrName, clrR, clrG, clrB) VALUES
    (1, 256, 'ПоСлою', 255, 255, 255), (2, 1, 'Красный', 255, 0, 0), (40000, 3, 'Зелёный', 0, 255, 0);
  INSERT INTO rnLines (lnID, lnName, lnColor, lnWght) VALUES (1, 'Continuous', 0, 2), (2, 'ОСЕВАЯ', 0, 2);
  INSERT INTO lnWght (lwgID, lwgName, lwgCode, WgtAPI) VALUES
    (1, 'ПоСлою', -1, 1), (6, '0.25 мм', 25, 1), (8, '0.50 мм', 50, 2);
  INSERT INTO rnTxtStyles (txsCode, txsName) VALUES (1, 'GOST A'), (2, 'GOST B');
  INSERT INTO rnLayer (lrCode, lrName, lrDesc) VALUES (1, '0', '0'), (7, 'Оси', 'Оси');
  INSERT INTO defsTraits (objID, objLrn, objClr, objMline, objTline, objTxt, MLW, TLW, objColor) VALUES
    (801, 7, 2, 2, 1, 1, 8, 6, 1);
  INSERT INTO defsAttribs (objID, avNum, avHead, avValue) VALUES
    (801, 3, 'Диаметр марки', 10.0), (801, 1, 'Выход оси', 5.0), (801, 40000, 'Дальний номер', 1.5);
)";

// Three small catalog databases for each test, made from the catalog schema
// of data/_catalog in the folder of the catalog bases' registry.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "catalog_bases_test.h"
#include "data/testing.h"
#include "framework/ctrls.h"
#include "orvana/orvana.h"

class CatalogTest : public CatalogBasesTest {
 protected:
  CatalogTest() {
    const char* source = std::getenv("KVX_SOURCE_DIR");
    std::string dir = std::string(source ? source : ".") + "/data/_catalog/";
    std::string schema = kvx::testing::ReadFile(dir + "30-catalog-schema.sql") +
                         kvx::testing::ReadFile(dir + "31-catalog-lookups.sql");
    for (const std::string* db : {&m_gbases, &m_arm, &m_user}) {
      kvx::testing::RunScript(*db, "BEGIN;" + schema + "COMMIT;");
    }
  }

  static void Seed(const std::string& db, const std::string& sql) { kvx::testing::RunScript(db, sql); }

  size_t Boxes() const { return m_ui.Boxes().size(); }
  std::string LastBox() const { return m_ui.Boxes().empty() ? std::string() : m_ui.Boxes().back().text; }
};

// Windows for the controls the exports fill: popups, with no dialog around them.
inline void MakeList(CListCtrl& list) { ASSERT_TRUE(list.Create(WS_POPUP | LVS_REPORT, CRect(0, 0, 200, 100), nullptr, 0)); }
inline void MakeCombo(CComboBoxEx& combo) {
  ASSERT_TRUE(combo.Create(WS_POPUP | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), nullptr, 0));
}
inline void MakeTree(CTreeCtrl& tree) { ASSERT_TRUE(tree.Create(WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0)); }

// The items of a list as "text=data" joined by ", ".
inline std::string Items(const CListCtrl& list) {
  std::string out;
  for (int i = 0; i < list.GetItemCount(); ++i) {
    if (i) out += ", ";
    out += list.GetItemText(i, 0).str() + "=" + std::to_string(list.GetItemData(i));
  }
  return out;
}
inline std::string Items(const CComboBoxEx& combo) {
  std::string out;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CString text;
    combo.GetLBText(i, text);
    if (i) out += ", ";
    out += text.str() + "=" + std::to_string(combo.GetItemData(i));
  }
  return out;
}

// A parameter row as a grid holds it.
inline void AddHeader(TFxFieldHeaderList& list, DWORD id, const char* name, const char* value) {
  TFxFieldHeader header;
  header.SetId(id);
  header.SetHeader(name);
  header.SetValue(value);
  list.Add(&header);
}

// A text that would change the statement if it were pasted between quotes.
constexpr const char* kInjected = "x' OR 'a'='a";

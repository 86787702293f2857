// Each test: a scratch registry (KALVEX_ROOT) naming the built catalog
// database library ("ORVDB") and copies of the seeded databases ("GBASES",
// "ARM", "USDB"), the import library loaded as the catalog module loads it,
// and a scripted UI driver answering the dialogs from queued lines.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "catalog/FxCatalogClient.h"
#include "data/testing.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "registry/FxSettings.h"
#include "catalog_dialog_test.h"
#include "test_root.h"

namespace pellortest {

using GEOTYPE_DEFINITION::TGeoBlock;

inline void AddItem(TGeoBlock& block, DWORD type, std::initializer_list<DWORD> points, const char* text = "") {
  GEOTYPE_DEFINITION::TGeoItem item;
  item.SetType(type);
  DWORD index = 1;
  for (DWORD key : points) item.GetPointRefs()->SetAt(index++, key);
  item.SetText(text);
  if (type == GEOTYPE_DEFINITION::GEO_ITEM_TEXT) item.GetTraits()->SetTextHeight(5.0);
  block.AddItemCopy(&item);
}

// A selection as the catalog module reads it from the drawing: a line, an
// arc, a circle and a text, every point following scope point 1, framed by
// the nine scope points of its extent 0..100 x 0..60; no object, variant,
// name or view yet, the command's group in value B.
inline std::unique_ptr<TGeoBlock> Selection(DWORD group) {
  auto block = std::make_unique<TGeoBlock>();
  const double scope[9][2] = {{0, 0}, {0, 30}, {0, 60}, {50, 60}, {100, 60}, {100, 30}, {100, 0}, {50, 0}, {50, 30}};
  for (DWORD key = 1; key <= 9; ++key)
    block->GetScopePointBlock()->AddScopePoint(static_cast<int>(key), key, key == 1 ? 2 : key == 7 ? 3 : 1,
                                               scope[key - 1][0], scope[key - 1][1], 0.0, 1, 0, 0, 0);
  GEOTYPE_DEFINITION::IGeoPointsBlock* points = block->GetPointsBlock();
  points->AddPoint(1, 0, 0, 0, 0);     // 1 line
  points->AddPoint(1, 0, 100, 0, 0);   // 2
  points->AddPoint(1, 0, 50, 30, 0);   // 3 arc centre
  points->AddPoint(1, 0, 80, 30, 0);   // 4 arc start
  points->AddPoint(1, 0, 20, 30, 0);   // 5 arc end
  points->AddPoint(1, 0, 50, 30, 0);   // 6 circle centre
  points->AddPoint(1, 0, 60, 30, 0);   // 7 on the circle
  points->AddPoint(1, 0, 10, 50, 0);   // 8 text
  AddItem(*block, GEOTYPE_DEFINITION::GEO_ITEM_LINE, {1, 2});
  AddItem(*block, GEOTYPE_DEFINITION::GEO_ITEM_ARC, {3, 4, 5});
  AddItem(*block, GEOTYPE_DEFINITION::GEO_ITEM_CIRCLE, {6, 7});
  AddItem(*block, GEOTYPE_DEFINITION::GEO_ITEM_TEXT, {8}, "Узел А");
  block->GetExtData()->SetValueB(group);
  return block;
}

// "type x,y x,y ...; " per item in item order, the text after the points.
inline std::string Geometry(const TGeoBlock& block) {
  std::string out;
  for (POSITION p = block.GetItemCollection()->GetStartPosition(); p != nullptr;) {
    DWORD key = 0;
    GEOTYPE_DEFINITION::IGeoItem* item = nullptr;
    block.GetItemCollection()->GetNextAssoc(p, key, item);
    if (item == nullptr) continue;
    out += std::to_string(item->GetType());
    for (const auto& ref : *item->GetPointRefs()) {
      GEOTYPE_DEFINITION::IGeoPoint* point = block.GetPointsBlock()->GetPoint(ref.second);
      if (point != nullptr) out += kvx::Format(" %g,%g", point->GetX(), point->GetY());
    }
    if (!item->GetText().IsEmpty()) out += std::string(" \"") + item->GetText().GetString() + "\"";
    out += "; ";
  }
  return out;
}

}  // namespace pellortest

class PellorTest : public CatalogDialogTest {
 protected:
  using ImportFn = bool (*)(HWND, GEOTYPE_DEFINITION::IGeoBlock*);
  using EditFn = bool (*)(CString, HWND, GEOTYPE_DEFINITION::IGeoBlock*);

  PellorTest() {
    m_library = dlopen(KVX_PELLOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (m_library != nullptr) {
      m_simport = reinterpret_cast<ImportFn>(dlsym(m_library, "SImport"));
      m_uimport = reinterpret_cast<ImportFn>(dlsym(m_library, "UImport"));
      m_edit = reinterpret_cast<EditFn>(dlsym(m_library, "EditDbObject"));
    }
  }
  ~PellorTest() override {
    if (m_library) dlclose(m_library);
  }
  void Answer(std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) m_ui.QueueLine(line);
  }
  // The user base's import of a selection in group 1 ("Мои объекты").
  bool UserImport(GEOTYPE_DEFINITION::IGeoBlock* block) { return m_uimport != nullptr && m_uimport(nullptr, block); }

  // "Опора" stored in group 1 of the user base as a new object, front view,
  // with the parameter "Параметр№0" = 10.
  bool StoreSupport() {
    auto block = pellortest::Selection(1);
    Answer({"dlg set 23008 \"Опора\"", "dlg click 23010", "dlg click 23032", "dlg dblclick 23029 0 1",
            "dlg set 23037 \"10\"", "dlg ok"});
    return UserImport(block.get());
  }
  // The id of the object's variant in the user base, as text ("a; b" for two).
  std::string Variant(int objectId) { return Rows(m_user, kvx::Format("select s0 from a192 where a0 = %d", objectId)); }

  // The object's first view of the variant read back through the catalog
  // into `block`, which names the object and the variant; false when the
  // variant has no view.
  static bool ReadStoredBlock(const char* key, int objectId, int variant, GEOTYPE_DEFINITION::TGeoBlock* block) {
    TFxIndexMap views;
    FxCatalogClient catalog;
    catalog.FillIndexesGeoViews(key, objectId, variant, views);
    if (views.IsEmpty()) return false;
    block->SetType(static_cast<DWORD>(objectId));
    block->SetSubtype(static_cast<DWORD>(variant));
    catalog.GetGeometryBlock(block, key, static_cast<int>(views.entries.front().second), variant);
    return true;
  }
  // The geometry of the object's first view of the variant.
  static std::string StoredGeometry(const char* key, int objectId, int variant) {
    GEOTYPE_DEFINITION::TGeoBlock block;
    return ReadStoredBlock(key, objectId, variant, &block) ? pellortest::Geometry(block) : "(no view)";
  }

  void* m_library = nullptr;
  ImportFn m_simport = nullptr;
  ImportFn m_uimport = nullptr;
  EditFn m_edit = nullptr;
};

// Each test: a scratch registry (KALVEX_ROOT) naming the built catalog
// database library ("ORVDB") and copies of the seeded databases ("GBASES",
// "ARM", "USDB"), the explorer library loaded as the catalog module loads it,
// and a scripted UI driver answering the dialogs from queued lines.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "catalog/FxCatalogClient.h"
#include "catalog_dialog_test.h"
#include "data/testing.h"
#include "explorer/ferlin.h"
#include "framework/framework.h"
#include "registry/FxSettings.h"
#include "test_root.h"
#include "titleblock.h"

// Carries out one "dlg ..." line on a dialog that is not modal, as the
// driver would, and delivers what it queued.
inline void Perform(CDialog& dialog, const std::string& line) {
  kvx::DialogCommand command;
  std::string error;
  ASSERT_TRUE(kvx::ParseDialogCommand(line, command, error)) << error;
  ASSERT_TRUE(kvx::PerformDialogCommand(dialog, command, error)) << line << ": " << error;
  kvx::PumpMessages();
}

class FerlinTest : public CatalogDialogTest {
 protected:
  FerlinTest() {
    m_library = dlopen(KVX_FERLIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    m_explore = m_library ? reinterpret_cast<DWORD (*)(HWND)>(dlsym(m_library, "ExploreDialog")) : nullptr;
  }
  ~FerlinTest() override {
    if (m_library) dlclose(m_library);
  }
  void Answer(std::initializer_list<const char*> lines) {
    for (const char* line : lines) m_ui.QueueLine(line);
  }
  // The explorer through the library's export, with the queued answers.
  DWORD Explore() { return m_explore ? m_explore(nullptr) : 0xDEAD; }

  // The front view of a variant (1-based order) of an object (a title block,
  // a text document), as the catalog gives it.
  std::unique_ptr<GEOTYPE_DEFINITION::TGeoBlock> LoadForm(int objectId, int order) {
    const std::string subtype = Rows(m_arm, "select s0 from a192 where a0 = " + std::to_string(objectId) +
                                                " and a01 = " + std::to_string(order));
    const std::string view = Rows(m_arm, "select o0 from a5720 where kg0 = 1 and s0 = " + subtype);
    auto block = std::make_unique<GEOTYPE_DEFINITION::TGeoBlock>();
    block->SetType(static_cast<DWORD>(objectId));
    FxCatalogClient().GetGeometryBlock(block.get(), "ARM", std::stoi(view), std::stoi(subtype));
    return block;
  }
  // The text item whose insertion point lies at (x, y).
  static DWORD TextAt(GEOTYPE_DEFINITION::IGeoBlock* block, double x, double y) {
    auto* items = block->GetItemCollection();
    DWORD id = 0;
    GEOTYPE_DEFINITION::IGeoItem* item = nullptr;
    for (POSITION p = items->GetStartPosition(); p != items->GetEndPosition();) {
      items->GetNextAssoc(p, id, item);
      if (item == nullptr || item->GetType() != GEOTYPE_DEFINITION::GEO_ITEM_TEXT) continue;
      const DWORD key = GEOTYPE_DEFINITION::LookupPointRef(item->GetPointRefs(), 1);
      GEOTYPE_DEFINITION::IGeoPoint* point = block->GetPointsBlock()->GetPoint(key);
      if (point != nullptr && std::fabs(point->GetX() - x) < 1e-9 && std::fabs(point->GetY() - y) < 1e-9)
        return item->GetId();
    }
    return 0;
  }
  static CString TextOf(GEOTYPE_DEFINITION::IGeoBlock* block, DWORD id) {
    GEOTYPE_DEFINITION::IGeoItem* item = block->GetItemCollection()->GetItem(id);
    return item != nullptr ? item->GetText() : CString("<none>");
  }
  // Where a click on the item's text lands in the form view of that dialog template.
  static CPoint ClickPoint(UINT templateId, UINT viewId, GEOTYPE_DEFINITION::IGeoBlock* block, DWORD itemId) {
    CDialog host(templateId);
    EXPECT_TRUE(host.Create(templateId));
    CFxStampView view;
    EXPECT_TRUE(view.SubclassDlgItem(viewId, &host));
    view.SetBlock(block);
    CPoint at(-1, -1);
    EXPECT_TRUE(view.TextPoint(itemId, at));
    view.SetBlock(nullptr);
    host.DestroyWindow();
    return at;
  }
  static std::string Click(UINT viewId, const CPoint& at) {
    return "dlg click " + std::to_string(viewId) + " " + std::to_string(at.x) + " " + std::to_string(at.y);
  }

  void* m_library = nullptr;
  DWORD (*m_explore)(HWND) = nullptr;
};

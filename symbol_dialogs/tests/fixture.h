// Each test: a scratch registry (KALVEX_ROOT) that names the built drafting-
// traits library ("SYLDB") and a copy of the built base of settings and
// symbols ("GBASES"), a drawing with a few layers, and a scripted UI driver
// that answers the dialogs from queued lines.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>

#include "data/testing.h"
#include "geospace/HostServices.h"
#include "framework/framework.h"
#include "geometry/block.h"
#include "host/database/dbmain.h"
#include "host/database/dbsymtb.h"
#include "registry/FxSettings.h"
#include "symbol_dialogs/tamsel.h"
#include "test_root.h"
#include "win/registry.h"

// A block the library returned, freed on every path.
struct Returned {
  explicit Returned(GEOTYPE_DEFINITION::IGeoBlock* b) : block(b) {}
  ~Returned() { FreeBlock(block); }
  GEOTYPE_DEFINITION::IGeoBlock* operator->() const { return block; }
  GEOTYPE_DEFINITION::IGeoBlock* block;
};

// A scripted driver that keeps, before each dialog action, what one control
// of the dialog drew last.
class WatchingDriver : public kvx::ScriptedUiDriver {
 public:
  bool NextDialogAction(CDialog& dialog) override {
    if (HWND control = watched != 0 ? kvx::FindControl(dialog.m_hWnd, watched) : nullptr)
      drawn = kvx::GetDrawLog(control);
    return ScriptedUiDriver::NextDialogAction(dialog);
  }
  int watched = 0;
  std::vector<std::string> drawn;
};

class TamselTest : public ::testing::Test {
 protected:
  TamselTest() {
    std::filesystem::copy_file(KVX_BUILD_DIR "/data/gbases.db", m_db);
    SetModule("GBASES", m_db);
    SetModule("SYLDB", KVX_SYLVOR_LIBRARY);
    AddLayers({"Разрезы", "Оси"});
    m_space.SetDatabase(&m_drawing);
  }
  static void SetModule(const char* name, const std::string& path) {
    FxSettings().SetString(FxSettings::kModuleKey, name, path.c_str(), false);
  }
  static void SetParam(const char* name, DWORD value) { FxSettings().SetDword("", name, value); }

  void AddLayers(std::initializer_list<const char*> names) {
    ZcDbLayerTable* layers = nullptr;
    ASSERT_EQ(m_drawing.getLayerTable(layers, ZcDb::kForWrite), Zcad::eOk);
    for (const char* name : names) {
      auto* layer = new ZcDbLayerTableRecord();
      layer->setName(name);
      ASSERT_EQ(layers->add(layer), Zcad::eOk);
      layer->close();
    }
    layers->close();
  }

  // Answers for the next dialogs, one script line each.
  void Answer(std::initializer_list<const char*> lines) {
    for (const char* line : lines) m_ui.QueueLine(line);
  }

  // Runs a dialog export on `current` with the queued answers.
  GEOTYPE_DEFINITION::IGeoBlock* Run(SymbolDialogProc dialog, GEOTYPE_DEFINITION::IGeoBlock* current = nullptr) {
    return dialog(nullptr, &m_space, current);
  }

  // The rows of a statement on the test's base: columns joined by "|", rows by "; ".
  std::string Rows(const std::string& sql) { return kvx::testing::Rows(m_db, sql); }
  void Execute(const std::string& sql) { kvx::testing::RunScript(m_db, sql); }

  // The texts of the message boxes shown so far.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : m_ui.Boxes()) texts.push_back(box.text);
    return texts;
  }
  // What "dlg show" printed, all of it.
  std::string Shown() const {
    std::string all;
    for (const std::string& line : m_ui.Transcript()) all += line + "\n";
    return all;
  }

  kvx::test::TestRoot m_root;
  kvx::testing::TempDir m_dir;
  std::string m_db = m_dir.File("gbases.db");
  ZcDbDatabase m_drawing;
  GEOSPACE::TDrawingSpace m_space;
  WatchingDriver m_ui;
  kvx::ScopedUiDriver m_scope{&m_ui};
};

// The scope point of a key as "x,y,z/kind", or "none".
inline std::string ScopePoint(const GEOTYPE_DEFINITION::IGeoBlock* block, DWORD key) {
  const GEOTYPE_DEFINITION::IGeoPoint* p = block->GetScopePointBlock()->GetScopePoint(key);
  if (p == nullptr) return "none";
  return kvx::Format("%g,%g,%g/%d", p->GetX(), p->GetY(), p->GetZ(), p->GetInputType());
}

// All scope points, "x,y,z/kind" joined by "; ".
inline std::string ScopePoints(const GEOTYPE_DEFINITION::IGeoBlock* block) {
  std::string all;
  auto* points = block->GetScopePointBlock();
  POSITION pos = points->GetStartPosition();
  while (pos != points->GetEndPosition()) {
    DWORD key = 0;
    GEOTYPE_DEFINITION::IGeoPoint* p = nullptr;
    points->GetNextAssoc(pos, key, p);
    if (!all.empty()) all += "; ";
    all += ScopePoint(block, key);
  }
  return all;
}

// The lines of "dlg show" output that describe control `id` (the last time
// shown; a table with its rows), or "".
inline std::string ControlLine(const std::string& shown, int id) {
  const std::string key = "#" + std::to_string(id) + " ";
  std::string found;
  size_t at = 0;
  while ((at = shown.find(key, at)) != std::string::npos) {
    size_t end = shown.find('\n', at);
    // A table's rows follow on lines of their own.
    while (end != std::string::npos && shown.compare(end + 1, 8, "    row ") == 0) end = shown.find('\n', end + 1);
    found = shown.substr(at, end - at);
    at = end;
  }
  return found;
}
inline bool Disabled(const std::string& line) { return line.find("[disabled]") != std::string::npos; }

// The numbered parameters of a block, "n=v" joined by " ".
inline std::string Params(const GEOTYPE_DEFINITION::IGeoBlock* block) {
  std::string all;
  POSITION pos = block->GetParamMap()->GetStartPosition();
  while (pos != nullptr) {
    DWORD n = 0;
    double v = 0;
    block->GetParamMap()->GetNextAssoc(pos, n, v);
    all += (all.empty() ? "" : " ") + kvx::Format("%u=%g", n, v);
  }
  return all;
}

// The axes of a grid block in item order: "kind:id:name:spacing" joined by
// " " (the spacing is y of a letter axis, x of a digit axis).
inline std::string Axes(const GEOTYPE_DEFINITION::IGeoBlock* block) {
  std::string all;
  auto* items = block->GetItemCollection();
  for (POSITION pos = items->GetStartPosition(); pos != items->GetEndPosition();) {
    DWORD key = 0;
    GEOTYPE_DEFINITION::IGeoItem* item = nullptr;
    items->GetNextAssoc(pos, key, item);
    GEOTYPE_DEFINITION::TGeoPoint point;
    block->GetPointsBlock()->GetPointCopy(GEOTYPE_DEFINITION::LookupPointRef(item->GetPointRefs(), 1), &point);
    const double spacing = item->GetType() == GEOTYPE_DEFINITION::GEO_ITEM_TEXT ? point.GetY() : point.GetX();
    all += (all.empty() ? "" : " ") +
           kvx::Format("%u:%u:%s:%.10g", item->GetType(), item->GetId(), item->GetText().GetString(), spacing);
  }
  return all;
}

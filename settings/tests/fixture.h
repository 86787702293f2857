// Each test: a scratch registry (KALVEX_ROOT) naming the built drafting-
// traits and catalog database libraries and copies of the three built
// databases, and a scripted UI driver whose script can hold checks that run
// on the open dialog between two answers.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/testing.h"
#include "framework/framework.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "settings/wendra.h"
#include "setupdlg.h"
#include "test_root.h"

// Script lines handed to the scripted driver one at a time, as they are
// asked for, with checks between them that look at the dialog then open.
class SettingsDriver : public kvx::ScriptedUiDriver {
 public:
  void Line(std::string line) { m_steps.push_back({std::move(line), nullptr}); }
  void Check(std::function<void(HWND dialog)> check) { m_steps.push_back({"", std::move(check)}); }

  bool NextDialogAction(CDialog& dialog) override {
    while (!m_steps.empty() && m_steps.front().check) {
      auto check = std::move(m_steps.front().check);
      m_steps.pop_front();
      check(dialog.m_hWnd);
    }
    Feed();
    return ScriptedUiDriver::NextDialogAction(dialog);
  }
  int ShowMessageBox(const kvx::MessageBoxRequest& request) override {
    Feed();
    return ScriptedUiDriver::ShowMessageBox(request);
  }
  bool AskChoice(const kvx::ChoiceRequest& request, std::string& answer) override {
    Feed();
    return ScriptedUiDriver::AskChoice(request, answer);
  }
  // Whether every line and check was used.
  bool Done() const { return m_steps.empty(); }
  void DropUnused() { m_steps.clear(); }

 private:
  struct Step {
    std::string line;
    std::function<void(HWND)> check;
  };
  void Feed() {
    if (!m_steps.empty() && !m_steps.front().check) {
      QueueLine(m_steps.front().line);
      m_steps.pop_front();
    }
  }
  std::deque<Step> m_steps;
};

// The tree entries of the pages, as paths for "dlg select 12007".
namespace entry {
constexpr const char* kUserInterface = "Общие настройки приложения/Интерфейс пользователя";
constexpr const char* kFiles = "Общие настройки приложения/Файлы";
constexpr const char* kObjectScaling =
    "Параметры объектов из базы данных/Масштабирование обозначений размеров и символов";
constexpr const char* kDimensions = "Параметры объектов из базы данных/Размерные параметры для объектов";
constexpr const char* kSymbolScaling =
    "Параметры символов и обозначений/Масштабирование обозначений размеров и символов";
constexpr const char* kObjectsLayers =
    "Справочник наименований слоев по умолчанию/Справочник слоев для объектов из базы данных";
constexpr const char* kSymbolsLayers = "Справочник наименований слоев по умолчанию/Справочник слоев для обозначений";
constexpr const char* kUserLayers =
    "Справочник наименований слоев по умолчанию/Справочник слоев пользовательских объектов";
}  // namespace entry

class WendraTest : public ::testing::Test {
 protected:
  WendraTest() {
    for (const char* name : {"gbases", "arm", "user"})
      std::filesystem::copy_file(std::string(KVX_BUILD_DIR "/data/") + name + ".db", m_dir.File(name + std::string(".db")));
    SetModule("GBASES", m_dir.File("gbases.db"));
    SetModule("ARM", m_dir.File("arm.db"));
    SetModule("USDB", m_dir.File("user.db"));
    SetModule("SYLDB", KVX_SYLVOR_LIBRARY);
    SetModule("ORVDB", KVX_ORVANA_LIBRARY);
  }
  ~WendraTest() override { EXPECT_TRUE(m_ui.Done()) << "lines or checks were left unused"; }

  static void SetModule(const char* name, const std::string& path) {
    FxSettings().SetString(FxSettings::kModuleKey, name, path.c_str(), false);
  }
  static std::string Module(const char* name) {
    return FxSettings().GetString(FxSettings::kModuleKey, name, "(none)", false).GetString();
  }
  static void SetParam(const char* name, DWORD value) { FxSettings().SetDword("", name, value); }
  static void SetText(const char* name, const char* text) { FxSettings().SetString("", name, text, false); }
  static std::string Param(const char* name) {
    return FxSettings().GetString(FxSettings::kParamsKey, name, "(none)", false).GetString();
  }
  static DWORD ParamDword(const char* name) { return FxSettings().GetDword("", name); }
  static void DeleteParam(const char* name) { FxRegistry().DeleteValue(FxSettings::kParamsKey, name); }

  // The script: answer lines and checks, in order.
  void Answer(std::initializer_list<const char*> lines) {
    for (const char* line : lines) m_ui.Line(line);
  }
  void Check(std::function<void(HWND)> check) { m_ui.Check(std::move(check)); }
  // Runs the settings dialog as the symbol dialogs open it.
  void RunDialog() { EXPECT_EQ(SettingsDialog(nullptr, 0), 0); }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : m_ui.Boxes()) texts.push_back(box.text);
    return texts;
  }
  std::string Rows(const char* db, const std::string& sql) { return kvx::testing::Rows(m_dir.File(db), sql); }

  kvx::test::TestRoot m_root;
  kvx::testing::TempDir m_dir;
  SettingsDriver m_ui;
  kvx::ScopedUiDriver m_scope{&m_ui};
};

// Looks at the open settings dialog.
inline CDlgSetup& SetupOf(HWND dialog) {
  auto* setup = dynamic_cast<CDlgSetup*>(CWnd::FromHandlePermanent(dialog));
  if (setup == nullptr) throw std::runtime_error("the settings dialog is not open");
  return *setup;
}
// A control of the dialog or of one of its pages (a shown one first).
inline HWND Control(HWND dialog, int id) { return kvx::FindControl(dialog, id); }
inline std::string Text(HWND dialog, int id) {
  CString text;
  CWnd::FromHandle(Control(dialog, id))->GetWindowText(text);
  return text.GetString();
}
inline bool Enabled(HWND dialog, int id) { return ::IsWindowEnabled(Control(dialog, id)) != FALSE; }
inline bool Visible(HWND dialog, int id) { return ::IsWindowVisible(Control(dialog, id)) != FALSE; }
inline int Checked(HWND dialog, int id) {
  return static_cast<int>(::SendMessage(Control(dialog, id), BM_GETCHECK, 0, 0));
}
// The rows of a list view: the columns joined by "|", then ":" and the item data.
inline std::vector<std::string> ListRows(HWND dialog, int id) {
  auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(Control(dialog, id)));
  std::vector<std::string> rows;
  const int columns = list->GetHeaderCtrl() != nullptr ? list->GetHeaderCtrl()->GetItemCount() : 1;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    std::string text;
    for (int column = 0; column < columns; ++column)
      text += (column > 0 ? "|" : "") + std::string(list->GetItemText(row, column).GetString());
    rows.push_back(text + ":" + std::to_string(list->GetItemData(row)));
  }
  return rows;
}
// The names of a list's rows, first column only.
inline std::vector<std::string> ListNames(HWND dialog, int id) {
  std::vector<std::string> names;
  for (const std::string& row : ListRows(dialog, id)) names.push_back(row.substr(0, row.find_first_of("|:")));
  return names;
}

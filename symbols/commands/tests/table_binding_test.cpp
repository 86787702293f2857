// The binding of the table editor: what the user is told when the module
// cannot be found or loaded, a module without "FreeDocMem", and a round trip
// through the editor stand-in.
#include <gtest/gtest.h>

#include <string>

#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "commands/TableEditorLibrary.h"
#include "test_root.h"
#include "win/module.h"

namespace {

using DATA_TABLES::TcCellIndex;
using DATA_TABLES::TcTableEx;

class EditorBinding : public ::testing::Test {
 protected:
  void SetUp() override { document.AddCell(1, 1, 0, 0, 10, 5, 0, 10, "до"); }

  static void Register(const char* path) {
    FxSettings().SetString(FxSettings::kModuleKey, TableEditorLibrary::kValueName, path, false);
  }
  void Edit(std::initializer_list<const char*> lines = {}) {
    for (const char* line : lines) driver.QueueLine(line);
    TableEditorLibrary().EditDocument(nullptr, &document);
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
  }
  std::string Text(UINT column, UINT row) { return std::string(document.GetCellText(TcCellIndex{column, row})); }

  kvx::test::TestRoot root;
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope{&driver};
  TcTableEx document;
};

const char kNotFound[] =
    "Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - конфигурация библиотек. ";

TEST_F(EditorBinding, TellsWhyTheModuleCouldNotBeHadAndLeavesTheDocument) {
  struct Case {
    const char* name;
    const char* registered;  // null: no value at all; "#": one zero byte, a value that reads as no text
    std::string text;
    std::string caption;
    UINT icon;
  } cases[] = {
      {"no value", nullptr, std::string(kNotFound) + "#1", "Ошибка приложения", MB_ICONEXCLAMATION},
      {"empty value", "", std::string(kNotFound) + "#1", "Ошибка приложения", MB_ICONEXCLAMATION},
      {"zero byte", "#", std::string(kNotFound) + "#2", "Ошибка приложения", MB_ICONEXCLAMATION},
      {"no such file", "/nonexistent/libeditor.so", "Error on load library </nonexistent/libeditor.so> : 126 (No such file or directory)",
       AfxGetAppName(), MB_ICONERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver.ClearLog();
    const BYTE zero = 0;
    if (c.registered != nullptr && std::string(c.registered) == "#")
      FxRegistry().SetValue(FxSettings::kModuleKey, TableEditorLibrary::kValueName, &zero, 1, REG_BINARY, false);
    else if (c.registered != nullptr)
      Register(c.registered);
    Edit();
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, c.text);
    EXPECT_EQ(driver.Boxes()[0].caption, c.caption);
    EXPECT_EQ(driver.Boxes()[0].Icon(), c.icon);
    EXPECT_EQ(driver.Boxes()[0].owner, nullptr);
    EXPECT_EQ(document.GetRowCount(), 1u);
    EXPECT_EQ(Text(1, 1), "до");
  }
}

TEST_F(EditorBinding, AModuleWithoutFreeDocMemIsLoadedAndReleasedUncalled) {
  Register(KVX_EDITOR_WITHOUT_FREE);
  Edit();
  EXPECT_TRUE(driver.Boxes().empty());  // its EditDocument would have shown one
  EXPECT_EQ(GetModuleHandleA(KVX_EDITOR_WITHOUT_FREE), nullptr);
  EXPECT_EQ(Text(1, 1), "до");
}

TEST_F(EditorBinding, CopiesWhatTheEditorConfirmsAndReleasesOnlyAModuleItLoaded) {
  Register(KVX_TABLE_EDITOR);
  Edit({"dlg set 30102 \"2\"", "dlg select 30104 \"1,2\"", "dlg set 30105 \"после\"", "dlg ok"});
  EXPECT_TRUE(driver.Boxes().empty());
  EXPECT_EQ(document.GetColumnCount(), 2u);
  EXPECT_EQ(Text(1, 1), "до");
  EXPECT_EQ(Text(2, 1), "после");
  EXPECT_EQ(GetModuleHandleA(KVX_TABLE_EDITOR), nullptr);

  // Loaded by someone else: used as it is and left loaded. A cancelled edit
  // leaves the document.
  HMODULE mine = LoadLibraryA(KVX_TABLE_EDITOR);
  ASSERT_NE(mine, nullptr);
  Edit({"dlg set 30101 \"5\"", "dlg cancel"});
  EXPECT_EQ(GetModuleHandleA(KVX_TABLE_EDITOR), mine);
  EXPECT_EQ(document.GetRowCount(), 1u);
  EXPECT_EQ(Text(2, 1), "после");
  FreeLibrary(mine);
}

}  // namespace

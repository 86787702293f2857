// The dialog library binding: found by "SYMEXP.DLL", loaded per dialog, its
// messages when it cannot be had.
#include <gtest/gtest.h>

#include <fstream>

#include "commands/SymbolDialogLibrary.h"
#include "framework/framework.h"
#include "registry/FxSettings.h"
#include "test_root.h"
#include "win/module.h"

namespace {

using GEOTYPE_DEFINITION::TGeoBlock;

class Binding : public ::testing::Test {
 protected:
  void SetPath(const char* path) { FxSettings().SetString(FxSettings::kModuleKey, "SYMEXP.DLL", path, false); }
  // Runs a dialog (the break line's unless said) on the block; the driver's
  // boxes tell what the user saw.
  bool Run(TGeoBlock& block, SymbolDialogOperation dialog = &SymbolDialogLibrary::DivisionSymbol) {
    SymbolDialogLibrary loader;
    return (loader.*dialog)(nullptr, &space, &block);
  }
  static void Prepare(TGeoBlock& block) {
    block.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
    block.GetExtData()->SetCaption("до");
  }

  kvx::test::TestRoot root;
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope{&driver};
  GEOSPACE::TDrawingSpace space;
};

TEST_F(Binding, LibraryThatCannotBeHadIsReportedAndTheBlockStays) {
  const char kMissing[] =
      "Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - конфигурация библиотек. #";
  const struct {
    const char* path;
    std::string text;
    UINT icon;
  } cases[] = {
      {"", kMissing + std::string("1"), MB_ICONEXCLAMATION},
      {"/nonexistent/libtamsel.so", "Error on load library </nonexistent/libtamsel.so> : 126 (No such file or directory)", MB_ICONERROR},
      {"broken", "", MB_ICONERROR},  // a file that is no library: 193
  };
  const std::string broken = root.Path() + "/libbroken.so";
  std::ofstream(broken) << "not a library\n";
  {
    // No value at all: its size is 0, as for an empty one.
    TGeoBlock block;
    EXPECT_FALSE(Run(block));
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, kMissing + std::string("1"));
  }
  for (const auto& c : cases) {
    const bool isBroken = std::string(c.path) == "broken";
    SetPath(isBroken ? broken.c_str() : c.path);
    driver.ClearLog();
    TGeoBlock block;
    Prepare(block);
    EXPECT_FALSE(Run(block));
    ASSERT_EQ(driver.Boxes().size(), 1u) << c.text;
    EXPECT_EQ(driver.Boxes()[0].text, isBroken ? "Error on load library <" + broken + "> : 193 (it is no ELF object)" : c.text);
    EXPECT_EQ(driver.Boxes()[0].Icon(), c.icon);
    if (c.icon == MB_ICONEXCLAMATION) {
      EXPECT_EQ(driver.Boxes()[0].caption, "Ошибка приложения");
    }
    EXPECT_EQ(block.GetScopePointBlock()->GetCount(), 1);
    EXPECT_EQ(std::string(block.GetExtData()->GetCaption()), "до");
  }
  // A library without the dialog exports: nothing is called, and the user is
  // told which export is missing from which library.
  SetPath(KVX_MODULE_WITHOUT_DIALOGS);
  driver.ClearLog();
  TGeoBlock block;
  Prepare(block);
  EXPECT_FALSE(Run(block));
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, std::string("В библиотеке <") + KVX_MODULE_WITHOUT_DIALOGS +
                                        "> нет функции \"DivisionSymbol\". См. <Проблемы установки> - "
                                        "конфигурация библиотек.");
  EXPECT_EQ(driver.Boxes()[0].caption, "Ошибка приложения");
  EXPECT_EQ(std::string(block.GetExtData()->GetCaption()), "до");
}

TEST_F(Binding, DialogResultReplacesTheBlockAndTheLibraryIsReleased) {
  SetPath(KVX_TEST_DIALOGS);
  TGeoBlock block;
  Prepare(block);
  driver.QueueLine("dlg choose \"caption=после;p1=3\"");
  EXPECT_TRUE(Run(block));
  EXPECT_EQ(std::string(block.GetExtData()->GetCaption()), "после");
  EXPECT_EQ(block.GetParam(1), 3.0);
  EXPECT_EQ(block.GetScopePointBlock()->GetCount(), 1);
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_DIALOGS), nullptr);

  // Cancelled: an empty block from the other exports, none from the section's.
  for (auto dialog : {&SymbolDialogLibrary::DivisionSymbol, &SymbolDialogLibrary::SectionSymbol}) {
    TGeoBlock cancelled;
    Prepare(cancelled);
    EXPECT_TRUE(Run(cancelled, dialog));
    EXPECT_TRUE(cancelled.IsEmpty());
  }

  // A library someone else loaded stays loaded.
  HMODULE held = LoadLibraryA(KVX_TEST_DIALOGS);
  ASSERT_NE(held, nullptr);
  driver.QueueLine("dlg choose \"p1=4\"");
  EXPECT_TRUE(Run(block));
  EXPECT_NE(GetModuleHandleA(KVX_TEST_DIALOGS), nullptr);
  FreeLibrary(held);
}

TEST_F(Binding, DialogThatFailsIsReportedAndTellsTheCaller) {
  SetPath(KVX_TEST_DIALOGS);
  TGeoBlock block;
  Prepare(block);
  driver.QueueLine("dlg choose throw");
  EXPECT_FALSE(Run(block));
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Недостаточно памяти.");
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_DIALOGS), nullptr);
}

}  // namespace

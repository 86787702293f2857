// The controls and the settings binding that every library of parameter
// dialogs compiles: the numeric field, the stored default scales, the layer
// list and OpenSettingsDialog, driven through real dialogs by the scripted UI
// driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/layers.h"
#include "dialogs/numedit.h"
#include "dialogs/scales.h"
#include "dialogs/settings.h"
#include "framework/framework.h"
#include "framework/quoting.h"
#include "host/files/dxffile.h"
#include "host/runtime/hostio.h"
#include "named_layers.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "test_root.h"

namespace {

class DialogsTest : public ::testing::Test {
 protected:
  DialogsTest() {
    ZcDbLayerTable* layers = nullptr;
    EXPECT_EQ(m_drawing.getLayerTable(layers, ZcDb::kForWrite), Zcad::eOk);
    for (const char* name : {"Разрезы", "Оси"}) {
      auto* layer = new ZcDbLayerTableRecord();
      layer->setName(name);
      EXPECT_EQ(layers->add(layer), Zcad::eOk);
      layer->close();
    }
    layers->close();
    m_space.SetDatabase(&m_drawing);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : m_ui.Boxes()) texts.push_back(box.text);
    return texts;
  }

  kvx::test::TestRoot m_root;
  ZcDbDatabase m_drawing;
  GEOSPACE::TDrawingSpace m_space;
  kvx::ScriptedUiDriver m_ui;
  kvx::ScopedUiDriver m_scope{&m_ui};
};

// A dialog with one numeric field (101), a plain field to leave it for (102),
// and the text the numeric field held when the dialog closed.
class NumberDialog : public CDialog {
 public:
  NumberDialog() : CDialog(9100) {}
  CString initial;
  CString final;
  CNumEdit number;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 101, number);
    DDV_NumEdit(dx, 101, number);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    number.SetWindowText(initial);
    return TRUE;
  }
  afx_msg void OnDestroy() {
    number.GetWindowText(final);
    CDialog::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NumberDialog, CDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

const kvx::ResourceRegistration kNumberDialog({
    {9100, "Число", WS_POPUP | WS_CAPTION, 0, 0, 120, 60,
     {{101, WC_EDIT, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 5, 50, 12},
      {102, WC_EDIT, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 60, 5, 50, 12},
      {IDOK, WC_BUTTON, "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 40, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отмена", WS_VISIBLE | WS_TABSTOP, 60, 40, 50, 14}}},
});

TEST_F(DialogsTest, NumericFieldTakesNumbersAndTheirBeginningsWhileTyping) {
  const struct {
    const char* initial;
    std::vector<const char*> lines;
    const char* text;  // when the dialog closed
    size_t boxes;
  } cases[] = {
      {"12", {"dlg type 101 \" \"", "dlg cancel"}, "12", 0},
      {"12", {"dlg type 101 \"a3\"", "dlg cancel"}, "12", 0},  // refused, and what followed it dropped
      {"", {"dlg type 101 \"-0.600\"", "dlg ok"}, "-0.600", 0},
      {"", {"dlg type 101 \".5\"", "dlg ok"}, ".5", 0},
      {"", {"dlg type 101 \"12.\"", "dlg ok"}, "12.", 0},
      {"", {"dlg type 101 \"1e3\"", "dlg ok"}, "1e3", 0},
      // Typed over the selected text and left unfinished for OK: refused as
      // typed, the dialog stays open, and the number finished is taken.
      {"7", {"dlg type 101 \"-\"", "dlg ok"}, "-", 1},
      {"7", {"dlg type 101 \"-\"", "dlg ok", "dlg key 101 end", "dlg type 101 \"2\"", "dlg ok"}, "-2", 1},
      {"7", {"dlg key 101 end", "dlg type 101 \"-\"", "dlg ok"}, "7", 0},  // a minus after a number is none
      {"5", {"dlg type 101 \"\\b\"", "dlg cancel"}, "", 0},
      // Left unfinished: the last number comes back and the user is told.
      {"5", {"dlg type 101 \"\\b-\"", "dlg focus 102", "dlg ok"}, "5", 1},
      // Enter with an unfinished number: the dialog stays open and says why.
      {"5", {"dlg type 101 \"\\b.\"", "dlg key 101 return", "msg ok", "dlg cancel"}, ".", 1},
      // A pasted text is checked when the field is left.
      {"5", {"dlg set 101 \"nan\"", "dlg focus 102", "dlg cancel"}, "5", 1},
  };
  for (const auto& c : cases) {
    m_ui.ClearLog();
    for (const char* line : c.lines) m_ui.QueueLine(line);
    NumberDialog dialog;
    dialog.initial = c.initial;
    dialog.DoModal();
    EXPECT_STREQ(dialog.final, c.text) << c.lines[0];
    EXPECT_EQ(m_ui.Boxes().size(), c.boxes) << c.lines[0];
    for (const auto& box : m_ui.Boxes()) EXPECT_EQ(box.text, "Введите число.");
    EXPECT_TRUE(m_ui.Errors().empty()) << c.lines[0];
  }
}

// A dialog with one layer list (201), filled either for a target string or
// for a block, whose OK checks the name shown as the layer of the space's
// drawing; it keeps what the list showed when it opened.
class LayerDialog : public CDialog {
 public:
  LayerDialog(GEOSPACE::IDrawingSpace* space, CString* target, GEOTYPE_DEFINITION::IGeoBlock* block)
      : CDialog(9110), m_space(space), m_target(target), m_block(block) {}
  std::vector<std::string> entries;
  std::string shown;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 201, m_layers);
    CString name;
    if (dx->m_bSaveAndValidate) m_layers.GetWindowText(name);
    DDV_LayerName(dx, 201, name, m_space);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_block != nullptr)
      m_layers.Fill(m_block, m_space);
    else
      m_layers.Fill(m_space, m_target);
    for (int i = 0; i < m_layers.GetCount(); ++i) {
      CString text;
      m_layers.GetLBText(i, text);
      entries.push_back(text.GetString());
    }
    CString text;
    m_layers.GetWindowText(text);
    shown = text.GetString();
    return TRUE;
  }

 private:
  CComboLayers m_layers;
  GEOSPACE::IDrawingSpace* m_space;
  CString* m_target;
  GEOTYPE_DEFINITION::IGeoBlock* m_block;
};

const kvx::ResourceRegistration kLayerDialog({
    {9110, "Слой", WS_POPUP | WS_CAPTION, 0, 0, 120, 60,
     {{201, WC_COMBOBOXEX, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | WS_VSCROLL, 5, 5, 100, 80},
      {IDOK, WC_BUTTON, "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 40, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отмена", WS_VISIBLE | WS_TABSTOP, 60, 40, 50, 14}}},
});

// A stored default scale is taken only when it is one the scale dialogs
// take; none (missing, empty, 0 as the settings page stores it) says
// nothing, and any other value is told on the command line.
TEST_F(DialogsTest, AStoredDefaultScaleIsTakenOnlyWithinTheDialogsBounds) {
  const struct {
    const char* stored;  // null: no value
    double scale;
    const char* told;  // null: nothing
  } cases[] = {
      {nullptr, 0.0, nullptr},
      {"", 0.0, nullptr},
      {" 0.000 ", 0.0, nullptr},
      {"2.5", 2.5, nullptr},
      {" 4 ", 4.0, nullptr},
      {"1000000", 1e6, nullptr},
      {"0.000001", 1e-6, nullptr},
      {"1000000.5", 0.0, "(1000000.5) не является масштабом от 1 : 1000000 до 1000000 : 1: взят масштаб 1 : 1."},
      {"1e39", 0.0, "(1e+39) не является масштабом"},
      {"1e-320", 0.0, "(9.999888672e-321) не является масштабом"},
      {"-2", 0.0, "(-2) не является масштабом"},
      {"inf", 0.0, "(inf) не является масштабом"},
      {"nan", 0.0, "не является числом: взят масштаб 1 : 1."},
      {"1,5", 0.0, "не является числом"},
      {"abc", 0.0, "не является числом"},
  };
  std::string printed;
  kvx::host::PrintSink before = kvx::host::SetPrintSink([&](const std::string& text) { printed += text; });
  for (const char* name : {"Scl", "SymScl"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + (c.stored != nullptr ? c.stored : "(none)"));
      printed.clear();
      FxRegistry().DeleteValue(FxSettings::kParamsKey, name);
      if (c.stored != nullptr) FxSettings().SetString(FxSettings::kParamsKey, name, c.stored, false);
      EXPECT_EQ(StoredDefaultScale(name), c.scale);
      if (c.told == nullptr) {
        EXPECT_EQ(printed, "");
      } else {
        EXPECT_EQ(printed.find(std::string("\nЗначение «") + name + "» в настройках "), 0u) << printed;
        EXPECT_NE(printed.find(c.told), std::string::npos) << printed;
      }
    }
  }
  kvx::host::SetPrintSink(std::move(before));
}

TEST_F(DialogsTest, LayerListWritesTheChosenOrTypedNameIntoItsDialogsName) {
  const struct {
    bool space;
    const char* line;
    const char* name;  // afterwards
  } cases[] = {
      {true, "dlg select 201 \"Оси\"", "Оси"},
      {true, "dlg set 201 \"Разрезы-2\"", "Разрезы-2"},
      // Leaving the list ends its edit, so the name shown is written even on
      // the way to Cancel; the dialog decides on OK whether it keeps it.
      {true, "dlg cancel", "0"},
      {false, "dlg set 201 \"Новый\"", "Новый"},  // no drawing: an empty list still writes
  };
  for (const auto& c : cases) {
    CString name = "прежнее";
    m_ui.QueueLine(c.line);
    if (std::string(c.line) != "dlg cancel") m_ui.QueueLine("dlg ok");
    LayerDialog dialog(c.space ? &m_space : nullptr, &name, nullptr);
    dialog.DoModal();
    EXPECT_STREQ(name, c.name) << c.line;
    if (c.space) {
      EXPECT_EQ(dialog.entries, (std::vector<std::string>{"0", "Разрезы", "Оси"}));
      EXPECT_EQ(dialog.shown, "0");
    } else {
      EXPECT_TRUE(dialog.entries.empty());
    }
  }
  EXPECT_TRUE(m_ui.Boxes().empty());
}

TEST_F(DialogsTest, LayerListForABlockShowsAndTakesTheBlocksLayer) {
  const struct {
    const char* layer;  // of the block before
    std::vector<std::string> entries;
    const char* shown;
    const char* line;
    const char* after;
  } cases[] = {
      {"", {"0", "Разрезы", "Оси"}, "0", "dlg ok", "0"},
      {"оси", {"0", "Разрезы", "Оси"}, "Оси", "dlg ok", "Оси"},  // found without regard to case
      {"Старый", {"0", "Разрезы", "Оси", "Старый"}, "Старый", "dlg ok", "Старый"},
      {"Старый", {"0", "Разрезы", "Оси", "Старый"}, "Старый", "dlg select 201 \"Разрезы\"", "Разрезы"},
      {"", {"0", "Разрезы", "Оси"}, "0", "dlg set 201 \"Набранный\"", "Набранный"},
  };
  for (const auto& c : cases) {
    GEOTYPE_DEFINITION::TGeoBlock block;
    block.GetTraits()->SetLayerName(c.layer);
    m_ui.QueueLine(c.line);
    if (std::string(c.line) != "dlg ok") m_ui.QueueLine("dlg ok");
    LayerDialog dialog(&m_space, nullptr, &block);
    dialog.DoModal();
    EXPECT_EQ(dialog.entries, c.entries) << c.layer << " " << c.line;
    EXPECT_EQ(dialog.shown, c.shown) << c.layer << " " << c.line;
    EXPECT_STREQ(block.GetTraits()->GetLayerName(), c.after) << c.layer << " " << c.line;
  }
}

// A layer the drawing holds is its layer, taken as the drawing holds it
// whatever its name (every form other programs write), chosen or typed in
// any letter case, in the space's drawing or, without one, the working
// drawing; a name that would make a new layer holds to the rule of typed
// names: refused, said, and the dialog stays open.
TEST_F(DialogsTest, ALayerTheDrawingHoldsIsTakenAsReadAndANewOneByTheRuleOfTypedNames) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> drawing = kvx::host::ReadDxf(kvx::host::testing::DrawingWithLayersAsRead(), report);
  ASSERT_NE(drawing, nullptr) << report.error;
  GEOSPACE::TDrawingSpace space;
  space.SetDatabase(drawing.get());
  ZcDbDatabase* working = zcdbHostApplicationServices()->workingDatabase();
  for (const auto& form : kvx::host::testing::LayerNamesAsRead()) {
    std::string other = form.name;  // in other letters
    for (char& c : other)
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c ^= 0x20;
    const struct {
      const char* how;
      const char* verb;
      std::string text;
      GEOSPACE::IDrawingSpace* space;
      bool taken;
    } cases[] = {
        {"chosen", "select", form.name, &space, true},
        {"typed in other letters", "set", other, &space, true},
        {"typed, no space", "set", form.name, nullptr, true},
        {"typed, a new layer", "set", form.typed, &space, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(form.what) + ", " + c.how);
      m_ui.ClearLog();
      // Without the space's drawing the working one is the drawing.
      zcdbHostApplicationServices()->setWorkingDatabase(c.space == &space ? working : drawing.get());
      CString name;
      m_ui.QueueLine(std::string("dlg ") + c.verb + " 201 \"" + c.text + "\"");
      m_ui.QueueLine("dlg ok");
      LayerDialog dialog(c.space, &name, nullptr);
      const INT_PTR result = dialog.DoModal();
      zcdbHostApplicationServices()->setWorkingDatabase(working);
      if (c.taken) {
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
        EXPECT_EQ(std::string(name), c.text);
        continue;
      }
      // The answers end with the dialog open: it ends as cancelled.
      EXPECT_EQ(result, IDCANCEL);
      ASSERT_EQ(BoxTexts().size(), 1u);
      EXPECT_EQ(BoxTexts()[0].find("Недопустимое имя слоя " + kvx::QuotedValue(form.typed) + "."), 0u) << BoxTexts()[0];
    }
  }
}

TEST_F(DialogsTest, SettingsDialogTellsWhyTheModuleCannotBeHad) {
  OpenSettingsDialog(nullptr);
  FxSettings().SetString(FxSettings::kModuleKey, "WENCFG.DLL", "/nonexistent/libwendra.so", false);
  OpenSettingsDialog(nullptr);
  ASSERT_EQ(BoxTexts(), (std::vector<std::string>{"Не найдена запись пути к библиотеке настроек",
                                                  "Ошибка загрузки библиотеки настроек: код 126 (No such file or directory)"}));
  EXPECT_EQ(m_ui.Boxes()[0].caption, "Ошибка настроек");
  EXPECT_EQ(m_ui.Boxes()[0].Icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(m_ui.Boxes()[1].Icon(), MB_ICONSTOP);
}

TEST_F(DialogsTest, SettingsDialogRunsOverItsOwnerAndTheModuleGoesAgain) {
  FxSettings().SetString(FxSettings::kModuleKey, "WENCFG.DLL", KVX_SETTINGS_MODULE, false);
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, WC_DIALOG, "Владелец", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  OpenSettingsDialog(owner.m_hWnd);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kvx::Format("SettingsDialog %p 0", static_cast<void*>(owner.m_hWnd))});
  EXPECT_EQ(GetModuleHandleA(KVX_SETTINGS_MODULE), nullptr);

  // A module that was loaded before stays loaded.
  HMODULE held = LoadLibraryA(KVX_SETTINGS_MODULE);
  ASSERT_NE(held, nullptr);
  OpenSettingsDialog(nullptr);
  EXPECT_EQ(m_ui.Boxes().size(), 2u);
  EXPECT_EQ(GetModuleHandleA(KVX_SETTINGS_MODULE), held);
  FreeLibrary(held);
}

}  // namespace

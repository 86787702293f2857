// The settings dialog: its tree, one page at a time, and the question about
// unsaved changes when a page is left or the dialog closed.
#include "fixture.h"

namespace {

// The tree's entries, depth-first: "text(image):page code", children indented.
std::vector<std::string> TreeEntries(HWND dialog) {
  // The tree control has id 12007; the same id is used in every "dlg select 12007" script line.
  auto* tree = static_cast<CTreeCtrl*>(CWnd::FromHandle(Control(dialog, 12007)));
  std::vector<std::string> entries;
  // A std::function lets the lambda call itself. Each sibling is recorded before its children, and
  // each level adds two spaces, so the order and indentation match the expected lists below.
  std::function<void(HTREEITEM, const std::string&)> walk = [&](HTREEITEM item, const std::string& indent) {
    for (; item != nullptr; item = tree->GetNextSiblingItem(item)) {
      int image = -1, selected = -1;
      tree->GetItemImage(item, image, selected);
      // The selected image is added after "/" only when it differs from the normal one. For
      // example, "Файлы(8):102" means both images are 8 and the item data is 102.
      entries.push_back(indent + tree->GetItemText(item).GetString() + "(" + std::to_string(image) +
                        (selected == image ? "" : "/" + std::to_string(selected)) +
                        "):" + std::to_string(tree->GetItemData(item)));
      walk(tree->GetChildItem(item), indent + "  ");
    }
  };
  walk(tree->GetRootItem(), "");
  return entries;
}

TEST_F(WendraTest, OpensWithTheTreeNoPageAndSaveDisabled) {
  Check([](HWND d) {
    // Branch entries carry data 0. Both scaling entries carry 899, so the two branches reach the
    // same page (see BothScalingEntries below).
    EXPECT_EQ(TreeEntries(d), (std::vector<std::string>{
                                  "Общие настройки приложения(0):0",
                                  "  Интерфейс пользователя(8):101",
                                  "  Файлы(8):102",
                                  "Параметры объектов из базы данных(1):0",
                                  "  Масштабирование обозначений размеров и символов(4):899",
                                  "  Размерные параметры для объектов(4):900",
                                  "Параметры символов и обозначений(2):0",
                                  "  Масштабирование обозначений размеров и символов(4):899",
                                  "Справочник наименований слоев по умолчанию(3):0",
                                  "  Справочник слоев для объектов из базы данных(6):201",
                                  "  Справочник слоев для обозначений(7):202",
                                  "  Справочник слоев пользовательских объектов(6):203",
                              }));
    auto* images = static_cast<CTreeCtrl*>(CWnd::FromHandle(Control(d, 12007)))->GetImageList(TVSIL_NORMAL);
    ASSERT_NE(images, nullptr);
    std::vector<UINT> bitmaps;
    // The resource id of each image is collected in image-list order, so image n in TreeEntries is
    // bitmap n here.
    for (int i = 0; i < images->GetImageCount(); ++i) bitmaps.push_back(images->GetImageResource(i));
    EXPECT_EQ(bitmaps, (std::vector<UINT>{12016, 12010, 12011, 12009, 12014, 12015, 12012, 12013, 12017}));
    EXPECT_EQ(SetupOf(d).CurrentPage(), nullptr);
    EXPECT_FALSE(SetupOf(d).IsChanged());
    // 12006 is the save button ("Сохранить"), and it starts disabled.
    EXPECT_FALSE(Enabled(d, 12006));
    // Every page is made, none is shown.
    for (int id : {12022, 12043, 12026, 12018, 12012}) EXPECT_FALSE(Visible(d, id)) << id;
  });
  // Choosing a branch entry, whose data is 0, must still leave no page current.
  Answer({"dlg select 12007 \"Параметры символов и обозначений\""});
  Check([](HWND d) { EXPECT_EQ(SetupOf(d).CurrentPage(), nullptr); });
  RunDialog();
}

// The user-interface page edited, then another entry chosen: the question,
// and what each answer leaves in the registry and on the page.
TEST_F(WendraTest, LeavingAnEditedPageAsksToSaveOrDiscard) {
  // Each case pairs the answer to the unsaved-changes question with the value the registry and the
  // page should hold afterwards: OK keeps the typed 5, Cancel keeps the preset 2.
  const struct {
    const char* answer;
    DWORD stored;
  } cases[] = {{"msg ok", 5}, {"msg cancel", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // This reset is needed because a previous pass may have stored 5.
    SetParam("Roundz", 2);
    m_ui.ClearLog();
    Answer({"dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\""});
    Check([](HWND d) {
      EXPECT_EQ(Text(d, 12022), "2");
      EXPECT_FALSE(Enabled(d, 12006));
    });
    Answer({"dlg set 12022 \"5\""});
    Check([](HWND d) { EXPECT_TRUE(Enabled(d, 12006)); });
    // The answer is queued after the select, so Feed hands it over when the message box asks for
    // it.
    Answer({"dlg select 12007 \"Общие настройки приложения/Файлы\"", c.answer});
    Check([](HWND d) {
      EXPECT_FALSE(Enabled(d, 12006));
      EXPECT_FALSE(SetupOf(d).IsChanged());
    });
    // Back on the page: the stored value either way.
    Answer({"dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\""});
    // The capture is by reference, which is fine because the check runs inside RunDialog, while c
    // is still in scope.
    Check([&](HWND d) { EXPECT_EQ(Text(d, 12022), std::to_string(c.stored)); });
    RunDialog();
    ASSERT_EQ(m_ui.Boxes().size(), 1u);
    EXPECT_EQ(m_ui.Boxes()[0].text, "Данные не сохранены. Сохранить?");
    EXPECT_EQ(m_ui.Boxes()[0].caption, "Сохранение настроек");
    EXPECT_EQ(m_ui.Boxes()[0].type, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(ParamDword("Roundz"), c.stored);
  }
}

TEST_F(WendraTest, BothScalingEntriesShowTheOnePageWithItsValues) {
  SetParam("Roundz", 1);
  SetText("SymScl", "2.5");
  Answer({"dlg select 12007 \"Параметры объектов из базы данных/Масштабирование обозначений размеров и символов\""});
  // The current page is kept so the second entry can be shown to reuse the same page object.
  CFxSettingsProPage* page = nullptr;
  Check([&](HWND d) {
    page = SetupOf(d).CurrentPage();
    EXPECT_TRUE(Visible(d, 12028));
    EXPECT_EQ(Text(d, 12028), "2.5");
  });
  // Saving before moving to the other entry means leaving has nothing to ask about.
  Answer({"dlg set 12028 \"4\"", "dlg click 12006",
          "dlg select 12007 \"Параметры символов и обозначений/Масштабирование обозначений размеров и символов\""});
  Check([&](HWND d) {
    EXPECT_EQ(SetupOf(d).CurrentPage(), page);
    // The typed "4" comes back as the stored text "4.0", not as typed.
    EXPECT_EQ(Text(d, 12028), "4.0");  // as stored
  });
  RunDialog();
  // Saved by "Сохранить": no question on the way to the other entry.
  EXPECT_TRUE(m_ui.Boxes().empty());
  EXPECT_EQ(Param("SymScl"), "4.0");
}

// "Закрыть" with unsaved changes asks once; OK saves, Cancel closes without
// saving. Escape and the close box end the dialog without asking.
TEST_F(WendraTest, ClosingAsksOnlyWithUnsavedChanges) {
  // Each case lists the closing script lines, the expected number of message boxes and the
  // RoundzLevel left in the registry: OK saves the typed 7, and every other way out leaves 3.
  const struct {
    std::vector<const char*> close;
    size_t boxes;
    DWORD stored;
  } cases[] = {
      {{"dlg click 8", "msg ok"}, 1, 7},
      {{"dlg click 8", "msg cancel"}, 1, 3},
      {{"dlg cancel"}, 0, 3},
      {{"dlg close"}, 0, 3},
  };
  for (const auto& c : cases) {
    // The trace label is built from the first one or two closing lines, for example "dlg click 8
    // msg ok".
    SCOPED_TRACE(c.close[0] + std::string(" ") + (c.close.size() > 1 ? c.close[1] : ""));
    SetParam("RoundzLevel", 3);
    m_ui.ClearLog();
    Answer({"dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"", "dlg set 12023 \"7\""});
    for (const char* line : c.close) m_ui.Line(line);
    bool stillOpen = false;
    // This check is queued after the closing lines. It runs only if the dialog asks for another
    // action, that is, only if it is still open.
    Check([&](HWND) { stillOpen = true; });
    RunDialog();
    EXPECT_FALSE(stillOpen);
    // If the dialog closed, the check above is left unused; dropping it keeps the fixture's
    // destructor from failing on leftover steps.
    m_ui.DropUnused();
    EXPECT_EQ(m_ui.Boxes().size(), c.boxes);
    EXPECT_EQ(ParamDword("RoundzLevel"), c.stored);
  }
}

TEST_F(WendraTest, ClosingASavedPageAsksNothing) {
  Answer({"dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"", "dlg check 12044",
          "dlg click 12006", "dlg click 8"});
  RunDialog();
  EXPECT_TRUE(m_ui.Boxes().empty());
  // The checkbox was saved with "Сохранить", so closing has nothing to ask.
  EXPECT_EQ(ParamDword("InfSym"), 1u);
}

TEST_F(WendraTest, SettingsObjectDiscardsTheDimensionPageForItsObject) {
  // Opened for object 900, the page's changes thrown away reload object 900;
  // opened by SettingsDialog the reload is for object 0, which has no rows.
  const struct {
    bool forObject;
    size_t rowsAfterDiscard;
  } cases[] = {{true, 2}, {false, 0}};
  // Both passes queue the same script: edit row 0, then discard the change when leaving for
  // "Файлы".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forObject);
    Answer({"dlg select 12007 \"Параметры объектов из базы данных/Размерные параметры для объектов\"",
            "dlg select 12018 0", "dlg set 12031 \"15\"", "dlg select 12018 1",
            "dlg select 12007 \"Общие настройки приложения/Файлы\"", "msg cancel"});
    Check([&](HWND d) {
      EXPECT_EQ(ListRows(d, 12018).size(), c.rowsAfterDiscard);
      if (c.rowsAfterDiscard > 0) {
        EXPECT_EQ(ListRows(d, 12018)[0], "Отступ габаритных размеров от объекта|20.000000:1");
      }
    });
    Answer({"dlg cancel"});
    GEOTYPE_DEFINITION::TGeoBlock block;
    block.SetType(900);
    // With forObject, SettingsObject runs the dialog for block type 900 and answers 0; otherwise
    // RunDialog runs it for object 0.
    if (c.forObject) {
      EXPECT_EQ(SettingsObject(nullptr, &block), 0);
    } else {
      RunDialog();
    }
    // Either way, the discarded 15 never reaches the base, which still holds 20.
    EXPECT_EQ(Rows("gbases.db", "SELECT avValue FROM defsAttribs WHERE objID = 900 AND avNum = 1"), "20");
  }
}

}  // namespace

namespace {

// "Справка" and F1 open the settings page of the product's help; without a
// product folder nothing opens.
TEST_F(WendraTest, HelpOpensTheSettingsTopicOfTheProductsHelp) {
  Answer({"dlg click 12045"});
  RunDialog();
  // No product folder is set yet, so the help click opens nothing.
  EXPECT_TRUE(m_ui.HelpRequests().empty());
  const std::string product = m_root.Path() + "/Product";
  kvx::test::TestRoot::WriteFile(product + "/Help/Application/settings.html", "<html></html>");
  // The product folder is stored with a trailing backslash, while the expected help path below
  // uses "/".
  FxSettings().SetString(FxSettings::kMakerKey, "rootfolder", (product + "\\").c_str(), true);
  HWND dialog = nullptr;
  // The dialog handle is captured so each help request can be checked to be owned by the dialog.
  Check([&](HWND d) { dialog = d; });
  // The button and F1 in the tree give one request each, hence two.
  Answer({"dlg click 12045", "dlg key 12007 f1"});
  RunDialog();
  ASSERT_EQ(m_ui.HelpRequests().size(), 2u);
  for (const auto& request : m_ui.HelpRequests()) {
    EXPECT_EQ(request.file, product + "/Help/Application.chm");
    EXPECT_EQ(request.topic, "settings.html");
    EXPECT_EQ(request.owner, dialog);
  }
}

}  // namespace

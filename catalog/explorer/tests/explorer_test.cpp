// The explorer through its export with the seeded catalog: browsing, search,
// favourites, the user base's groups, tabs and the returned object, help;
// and docked as the side panel of the object properties dialog.
#include <cstdio>
#include <set>

#include "explore.h"
#include "fixture.h"
#include "framework/testing/dynamic_symbols.h"
#include "win/shell.h"

namespace {

TEST(FerlinLibrary, ExportsItsFunctionsAndTheResultSlotAndNothingElse) {
  EXPECT_EQ(kvx::testing::DefinedDynamicSymbols(KVX_FERLIN_LIBRARY),
            (std::set<std::string>{"ExploreDialog", "DlgAbout", "HelpDocument", "GlobalScale", "ObjectScale", "Scale",
                                   "ObjectCreate", "ObjectEdit", "ObjectRemove", "FormatCreate", "FormatChange",
                                   "FormatRecord", "TxtDocument", "ModuleFreeGeoBlock", "gCollection"}));
}

TEST_F(FerlinTest, CancelChoosesNothingAndAtFirstNoObjectIsShown) {
  ASSERT_NE(m_explore, nullptr);
  m_ui.SetPictureFolder(m_dir.File(""), "shot");
  Answer({"dlg show", "dlg ok", "dlg cancel"});
  EXPECT_EQ(Explore(), 0u);
  // "dlg show" writes what the preview drew: its empty pattern.
  const std::string picture = m_dir.File("") + "/shot-27001-27007-1.svg";
  EXPECT_TRUE(Shows("picture #27007 " + picture)) << Transcript();
  EXPECT_NE(kvx::testing::ReadFile(picture).find("fill=\"#d0d0d0\""), std::string::npos);
  // OK, the reference document and the object controls start disabled.
  EXPECT_TRUE(Shows("#1 picture button \"Выбрать\" [disabled]")) << Transcript();
  EXPECT_TRUE(Shows("#27002 picture button \"Документ\" [disabled]"));
  EXPECT_TRUE(Shows("#27126 label \"(объект не выбран)\" [disabled]")) << Transcript();
  EXPECT_EQ(m_ui.Errors().size(), 1u);  // "dlg ok" on the disabled OK
}

TEST_F(FerlinTest, BrowsesTwoLevelsDeepAndReturnsTheChosenObject) {
  Answer({"dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"", "dlg show", "dlg ok"});
  EXPECT_EQ(Explore(), 200u);
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  EXPECT_TRUE(Shows("\"ГОСТ 8239-89 : Двутавр стальной горячекатаный с уклоном внутренних граней полок\""))
      << Transcript();
  EXPECT_TRUE(Shows("#1 picture button \"Выбрать\"\n"));

  // A group after an object: no object, OK disabled; a double-click on an object confirms.
  m_ui.ClearLog();
  Answer({"dlg select 27020 \"Железобетонные изделия/Перемычки брусковые/Перемычка 3ПБ\"",
          "dlg select 27020 \"Перемычки брусковые\"", "dlg show", "dlg dblclick 27020 \"Перемычка 2ПБ\""});
  EXPECT_EQ(Explore(), 210u);
  EXPECT_TRUE(Shows("#1 picture button \"Выбрать\" [disabled]")) << Transcript();
}

TEST_F(FerlinTest, SearchFindsLatinAndCyrillicInAnyCase) {
  const struct {
    const char* text;
    const char* count;
    DWORD first;
  } cases[] = {{"ДВУТАВР", "Найдено 1 элементов", 200},
               {"формат a", "Найдено 5 элементов", 134},
               {"гост 948", "Найдено 2 элементов", 210},
               {"Perekladina", "Найдено 0 элементов", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    m_ui.ClearLog();
    m_ui.QueueLine("dlg click 27000 \"Поиск\"");
    m_ui.QueueLine(std::string("dlg set 27011 \"") + c.text + "\"");
    m_ui.QueueLine("dlg click 27012");
    m_ui.QueueLine("dlg show");
    if (c.first != 0) m_ui.QueueLine("dlg select 27016 0");
    m_ui.QueueLine("dlg ok");
    EXPECT_EQ(Explore(), c.first);
    EXPECT_TRUE(Shows(c.count)) << Transcript();
  }
}

TEST_F(FerlinTest, AnEmptySearchListsEveryObjectAfterAnEarlierSearch) {
  Answer({"dlg click 27000 \"Поиск\"", "dlg set 27011 \"гост 948\"", "dlg click 27012", "dlg set 27011 \"\"",
          "dlg click 27012", "dlg show", "dlg select 27016 \"Двутавр\"", "dlg ok"});
  EXPECT_EQ(Explore(), 200u);
  EXPECT_TRUE(Shows("Найдено " + Rows(m_arm, "select count(*) from a210") + " элементов")) << Transcript();
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
}

TEST_F(FerlinTest, FavouritesAreAddedAndRemovedInTheObjectsBase) {
  const std::string favourites = "select a0 from a220 where b0 = 1000000 order by a0";
  Answer({"dlg select 27020 \"Металлические конструкции/Швеллеры/Швеллер\"", "dlg click 27022",
          "dlg select 27020 \"Двутавры\"", "dlg click 27022", "dlg cancel"});
  Explore();
  EXPECT_EQ(Rows(m_arm, favourites), "134; 200; 201");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Объект не выбран"});

  // The favourites group lists them; removing one there takes its node away.
  m_ui.ClearLog();
  Answer({"dlg select 27020 \"Избранное/Швеллер\"", "dlg click 27023", "dlg show",
          "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"", "dlg click 27023", "dlg show",
          "dlg cancel"});
  Explore();
  EXPECT_EQ(Rows(m_arm, favourites), "134");
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
  const std::string shown = Transcript();
  const size_t second = shown.find("dlg show", shown.find("dlg show") + 1);
  // The first picture has lost the channel under the favourites; the second
  // still shows the beam in its own group.
  EXPECT_EQ(shown.substr(0, second).find("Швеллер\" [selected]"), std::string::npos);
  EXPECT_NE(shown.find("Двутавр", second), std::string::npos);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// With "Избранное" open: a favourite is listed once however often it is
// added, leaves it when removed through its own group, and an object that
// is no favourite is not reported removed.
TEST_F(FerlinTest, AFavouriteIsListedOnceAndLeavesTheOpenFavouritesWhereverItIsRemoved) {
  const std::string favourites = "select a0 from a220 where b0 = 1000000 order by a0";
  Answer({"dlg expand 27020 \"Избранное\"", "dlg select 27020 \"Металлические конструкции/Швеллеры/Швеллер\"",
          "dlg click 27022", "dlg click 27022", "dlg show",
          "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"", "dlg click 27023", "dlg click 27023",
          "dlg show", "dlg cancel"});
  Explore();
  EXPECT_EQ(Rows(m_arm, favourites), "134; 201");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Объект уже в списке \"избранное\"",
                                                  "Объект не входит в список \"избранное\""}));
  const std::string shown = Transcript();
  const size_t first = shown.find("dlg show"), second = shown.find("dlg show", first + 1);
  ASSERT_NE(second, std::string::npos) << shown;
  // The channel in its group and once under the favourites; then the beam in its group only.
  EXPECT_EQ(Count(shown.substr(first, second - first), "\"Швеллер\""), 2u) << shown;
  EXPECT_EQ(Count(shown.substr(second), "\"Двутавр\""), 1u) << shown;
}

TEST_F(FerlinTest, AFailedRemovalFromTheFavouritesSaysSoAndKeepsTheNode) {
  kvx::testing::RunScript(m_arm, "CREATE TRIGGER keep BEFORE DELETE ON a220 WHEN old.b0 = 1000000 "
                                 "BEGIN SELECT RAISE(ABORT, 'kept'); END;");
  Answer({"dlg select 27020 \"Избранное/Двутавр\"", "dlg click 27023", "dlg show", "dlg cancel"});
  Explore();
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Объект не удален из избранного");
  EXPECT_TRUE(Shows("Двутавр\" [selected]")) << Transcript();
  EXPECT_EQ(Rows(m_arm, "select a0 from a220 where b0 = 1000000 order by a0"), "134; 200");
}

TEST_F(FerlinTest, GroupsOfTheUserBaseAreAddedRenamedAndDeleted) {
  const std::string groups = "select ia, ip, a1 from a718 order by ia";
  // A new group at the top (nothing selected), named as it is added.
  Answer({"dlg click 27000 \"Типовые решения\"", "dlg click 27082", "dlg set 27131 \"Фундаменты\"",
          "dlg key 27131 return",
          // a group inside it, renamed later
          "dlg select 27131 \"Фундаменты\"", "dlg click 27082", "dlg key 27131 escape",
          "dlg select 27131 \"Новая группа\"", "dlg click 27086", "dlg set 27131 \"Ленточные\"",
          "dlg key 27131 return", "dlg cancel"});
  Explore();
  EXPECT_EQ(Rows(m_user, groups), "1|0|Мои объекты; 2|0|Фундаменты; 3|2|Ленточные");
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();

  // Deleting asks first; an unanswered or cancelled question keeps the group.
  m_ui.ClearLog();
  Answer({"dlg click 27000 \"Типовые решения\"", "dlg select 27131 \"Фундаменты/Ленточные\"", "dlg click 27083",
          "dlg click 27083", "msg cancel", "dlg click 27083", "msg ok", "dlg cancel"});
  Explore();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Удалить группу <Ленточные>?", "Удалить группу <Ленточные>?",
                                                  "Удалить группу <Ленточные>?"}));
  EXPECT_EQ(Rows(m_user, groups), "1|0|Мои объекты; 2|0|Фундаменты");

  // Without a selection the delete commands neither ask nor delete; Enter
  // without a label being edited stores nothing.
  m_ui.ClearLog();
  Answer({"dlg click 27000 \"Типовые решения\"", "dlg click 27083", "dlg click 27085",
          "dlg select 27131 \"Фундаменты\"", "dlg key 27131 return", "dlg show", "dlg cancel"});
  EXPECT_EQ(Explore(), 0u);
  EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
  EXPECT_TRUE(Shows("\"Фундаменты\" [selected]")) << Transcript();
  EXPECT_EQ(Rows(m_user, groups), "1|0|Мои объекты; 2|0|Фундаменты");
}

// A group whose objects no other group holds: the question names how many
// go with it, only OK deletes them and then the group; no answer and Cancel
// keep every row. An object also in another group stays there, and one that
// cannot be deleted keeps the group that holds it.
TEST_F(FerlinTest, DeletingAGroupDeletesTheObjectsOnlyItHoldsOnOkOnly) {
  // "Опоры" (2) under "Мои объекты" (1), "Стойки" (3) under it; 7 in 2 and
  // 8 in 3, each with a variant, a view, an item, a layer and a parameter;
  // 9 in 2 and in 1.
  kvx::testing::RunScript(m_user, R"(
    INSERT INTO a718 (ia, ip, a1) VALUES (2, 1, 'Опоры'), (3, 2, 'Стойки');
    INSERT INTO a210 (a0, a1, a2, a3, a4) VALUES (7, 'Опора А', '', '', ''), (8, 'Стойка Б', '', '', ''),
      (9, 'Общая', '', '', '');
    INSERT INTO a220 (a0, b0) VALUES (7, 2), (8, 3), (9, 2), (9, 1);
    INSERT INTO a192 (s0, a0, a01, a1) VALUES (70, 7, 1, 'А'), (80, 8, 1, 'Б'), (90, 9, 1, 'В');
    INSERT INTO a5720 (o0, s0, kg0) VALUES (700, 70, 1), (800, 80, 1), (900, 90, 1);
    INSERT INTO a0920 (it0, it01, kt0) VALUES (7000, 700, 3), (8000, 800, 3), (9000, 900, 3);
    INSERT INTO k212 (kt0, kt1) VALUES (5, 'Опоры');
    INSERT INTO a222 (r0, r1) VALUES (7, 5), (8, 5), (9, 5);
    INSERT INTO a196 (p0, p1) VALUES (71, 7), (81, 8), (91, 9);
  )");
  auto everything = [&] {
    std::string rows;
    for (const char* table : {"a718", "a210", "a220", "a192", "a5720", "a0920", "a222", "a196", "k212"})
      rows += std::string(table) + ": " + Rows(m_user, std::string("select * from ") + table + " order by 1, 2") + "\n";
    return rows;
  };
  const std::string before = everything();
  const std::string question =
      "Удалить группу <Опоры>? Вместе с ней будут удалены объекты, которые есть только в ней и в ее подгруппах: 2.";
  const char* open[] = {"dlg click 27000 \"Типовые решения\"", "dlg select 27131 \"Мои объекты/Опоры\""};

  for (const char* answer : {"", "msg cancel"}) {
    SCOPED_TRACE(std::string("answer: ") + answer);
    m_ui.ClearLog();
    Answer({open[0], open[1], "dlg click 27083"});
    if (*answer != '\0') Answer({answer});
    Answer({"dlg cancel"});
    Explore();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{question});
    EXPECT_EQ(everything(), before);
  }

  // An object that cannot be deleted keeps the group and every object: the
  // group and its objects go in one write.
  kvx::testing::RunScript(m_user, "CREATE TRIGGER keep BEFORE DELETE ON a210 WHEN old.a0 = 8 "
                                  "BEGIN SELECT RAISE(ABORT, 'kept'); END;");
  m_ui.ClearLog();
  Answer({open[0], open[1], "dlg click 27083", "msg ok", "dlg show", "dlg cancel"});
  Explore();
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_NE(BoxTexts().back().find("kept"), std::string::npos) << BoxTexts().back();
  EXPECT_EQ(everything(), before);
  EXPECT_TRUE(Shows("\"Опоры\"")) << Transcript();

  kvx::testing::RunScript(m_user, "DROP TRIGGER keep;");
  m_ui.ClearLog();
  Answer({open[0], open[1], "dlg click 27083", "msg ok", "dlg show", "dlg cancel"});
  Explore();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Удалить группу <Опоры>? Вместе с ней будут удалены объекты, которые есть только в ней и "
                            "в ее подгруппах: 2."});
  EXPECT_FALSE(Shows("\"Опоры\"")) << Transcript();
  // The objects went whole; the one in "Мои объекты" too stays there, whole.
  EXPECT_EQ(Rows(m_user, "select ia from a718"), "1");
  EXPECT_EQ(Rows(m_user, "select a0 || '@' || b0 from a220"), "9@1");
  for (const char* table : {"a210 where a0", "a192 where a0", "a222 where r0", "a196 where p1"})
    EXPECT_EQ(Rows(m_user, std::string("select count(*) from ") + table + " <> 9"), "0") << table;
  EXPECT_EQ(Rows(m_user, "select o0 from a5720"), "900");
  EXPECT_EQ(Rows(m_user, "select it0 from a0920"), "9000");
  EXPECT_EQ(Rows(m_user, "select kt1 from k212 where kt0 = 5"), "Опоры");
}

// A group's name goes to the catalog whole, however long, as it is added
// and as it is renamed.
TEST_F(FerlinTest, ALongGroupNameIsStoredWhole) {
  std::string name, renamed;
  for (int i = 0; i < 3000; ++i) name += "Ж";
  for (int i = 0; i < 2500; ++i) renamed += "Щ1";
  const std::string add = "dlg set 27131 \"" + name + "\"", rename = "dlg set 27131 \"" + renamed + "\"",
                    select = "dlg select 27131 \"" + name + "\"";
  Answer({"dlg click 27000 \"Типовые решения\"", "dlg click 27082", add.c_str(), "dlg key 27131 return", "dlg cancel"});
  Explore();
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  EXPECT_EQ(Rows(m_user, "select a1 from a718 where ia = 2"), name);

  Answer({"dlg click 27000 \"Типовые решения\"", select.c_str(), "dlg click 27086", rename.c_str(),
          "dlg key 27131 return", "dlg cancel"});
  Explore();
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  EXPECT_EQ(Rows(m_user, "select a1 from a718 where ia = 2"), renamed);
}

TEST_F(FerlinTest, ANewGroupBesideASelectedObjectGoesIntoTheObjectsGroup) {
  kvx::testing::RunScript(m_user, "INSERT INTO a210 (a0, a1, a2, a3, a4) VALUES (7, 'Мой ригель', '', '', '');"
                                  "INSERT INTO a220 (a0, b0) VALUES (7, 1);");
  Answer({"dlg click 27000 \"Типовые решения\"", "dlg select 27131 \"Мои объекты/Мой ригель\"", "dlg click 27082",
          "dlg set 27131 \"Колонны\"", "dlg key 27131 return", "dlg cancel"});
  Explore();
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  EXPECT_EQ(Rows(m_user, "select ip from a718 where a1 = 'Колонны'"), "1");
}

TEST_F(FerlinTest, TheContextMenuOfTheTreeActsOnTheSelectedNode) {
  kvx::testing::RunScript(m_user, "INSERT INTO a210 (a0, a1, a2, a3, a4) VALUES (7, 'Мой ригель', '', '', '');"
                                  "INSERT INTO a220 (a0, b0) VALUES (7, 1);");
  Answer({"dlg click 27000 \"Типовые решения\"", "dlg select 27131 \"Мои объекты/Мой ригель\"",
          // an object's label is not the tree's to change
          "dlg edit 27131 \"Мой ригель\"", "dlg set 27131 \"Ригель\"", "dlg key 27131 return",
          "dlg rclick 27131 \"Мой ригель\"", "dlg menu \"Удалить\"", "msg ok", "dlg cancel"});
  Explore();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Удалить объект <Мой ригель>?"});
  EXPECT_EQ(Rows(m_user, "select count(*) from a210"), "0");
  EXPECT_EQ(Rows(m_user, "select a1 from a718"), "Мои объекты");
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
}

TEST_F(FerlinTest, TheBaseAnObjectWasChosenInTravelsWithIt) {
  kvx::testing::RunScript(m_user, "INSERT INTO a210 (a0, a1, a2, a3, a4) VALUES (7, 'Мой ригель', '', '', '');"
                                  "INSERT INTO a220 (a0, b0) VALUES (7, 1);");
  const struct {
    const char* name;
    std::vector<const char*> lines;
    DWORD result;
  } cases[] = {
      {"user base", {"dlg click 27000 \"Типовые решения\"", "dlg select 27131 \"Мои объекты/Мой ригель\"", "dlg ok"},
       7 + UserDbIdOffset},
      {"objects base, then the user base's page and back",
       {"dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"", "dlg click 27000 \"Типовые решения\"",
        "dlg select 27131 \"Мои объекты/Мой ригель\"", "dlg click 27000 \"База элементов\"", "dlg ok"},
       200},
      {"user base, then the objects base's page and back",
       {"dlg click 27000 \"Типовые решения\"", "dlg select 27131 \"Мои объекты/Мой ригель\"",
        "dlg click 27000 \"База элементов\"", "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"",
        "dlg click 27000 \"Типовые решения\"", "dlg ok"},
       7 + UserDbIdOffset},
      {"a new object in a group of the user base",
       {"dlg click 27000 \"Типовые решения\"", "dlg select 27131 \"Мои объекты\"", "dlg click 27084"},
       ParamIdBase + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.ClearLog();
    for (const char* line : c.lines) m_ui.QueueLine(line);
    EXPECT_EQ(Explore(), c.result);
    EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  }
  // Without a group chosen in the user base no new object is asked for, also
  // when a group of the objects base was chosen before.
  for (const char* before : {"dlg show", "dlg select 27020 \"Металлические конструкции\""}) {
    SCOPED_TRACE(before);
    m_ui.ClearLog();
    Answer({before, "dlg click 27000 \"Типовые решения\"", "dlg click 27084", "dlg cancel"});
    EXPECT_EQ(Explore(), 0u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Группа не выбрана"});
  }
}

// After a tab switch the explorer shows, and OK returns, what the entered
// page has selected; the favourites button acts on that same object; a page
// with nothing selected leaves nothing chosen.
TEST_F(FerlinTest, AfterATabSwitchTheEnteredPagesSelectionIsTheChoice) {
  kvx::testing::RunScript(m_user, "INSERT INTO a210 (a0, a1, a2, a3, a4) VALUES (7, 'Мой ригель', '', '', '');"
                                  "INSERT INTO a220 (a0, b0) VALUES (7, 1);");
  const std::string favourites = "select a0 from a220 where b0 = 1000000 order by a0";
  const std::string beam = "#27126 label \"ГОСТ 8239-89 : Двутавр стальной";
  const std::string lintel = "#27126 label \"ГОСТ 948-2016 : Перемычка";
  const struct {
    const char* name;
    std::vector<const char*> lines;
    DWORD result;
    std::string shown;  // by the last "dlg show"
  } cases[] = {
      {"the tree's object after the user base's",
       {"dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"", "dlg click 27000 \"Типовые решения\"",
        "dlg select 27131 \"Мои объекты/Мой ригель\"", "dlg click 27000 \"База элементов\"", "dlg show", "dlg ok"},
       200,
       beam},
      {"the search's row after the tree's",
       {"dlg click 27000 \"Поиск\"", "dlg set 27011 \"2ПБ\"", "dlg click 27012", "dlg select 27016 0",
        "dlg click 27000 \"База элементов\"", "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"",
        "dlg click 27000 \"Поиск\"", "dlg show", "dlg ok"},
       210,
       lintel},
      {"nothing selected in the user base",
       {"dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"", "dlg click 27000 \"Типовые решения\"",
        "dlg show", "dlg ok", "dlg cancel"},
       0,
       "#1 picture button \"Выбрать\" [disabled]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.ClearLog();
    for (const char* line : c.lines) m_ui.QueueLine(line);
    EXPECT_EQ(Explore(), c.result);
    const std::string shown = Transcript();
    EXPECT_NE(shown.find(c.shown, shown.rfind("dlg show")), std::string::npos) << shown;
  }

  // The channel in the tree, a lintel found on the search page: back in the
  // tree, the channel is what the favourites take and OK returns.
  m_ui.ClearLog();
  Answer({"dlg select 27020 \"Металлические конструкции/Швеллеры/Швеллер\"", "dlg click 27000 \"Поиск\"",
          "dlg set 27011 \"2ПБ\"", "dlg click 27012", "dlg select 27016 0", "dlg click 27000 \"База элементов\"",
          "dlg click 27022", "dlg ok"});
  EXPECT_EQ(Explore(), 201u);
  EXPECT_EQ(Rows(m_arm, favourites), "134; 200; 201");
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
}

TEST_F(FerlinTest, HelpOpensTheExplorersTopicAndTheObjectsDocument) {
  FxSettings().SetString("Software\\DORVEK Software\\KVX\\", "rootfolder", (m_root.Path() + "/").c_str(), true);
  SetModule("ID", m_root.Path() + "/Info/gost.chm");
  Answer({"dlg click 27013", "dlg key 27020 f1", "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"",
          "dlg click 27002", "dlg cancel"});
  Explore();
  std::vector<std::string> asked;
  for (const auto& request : m_ui.HelpRequests()) asked.push_back(request.file + "::" + request.topic);
  EXPECT_EQ(asked, (std::vector<std::string>{m_root.Path() + "/Help/Application.chm::dbbrowser.html",
                                             m_root.Path() + "/Help/Application.chm::dbbrowser.html",
                                             m_root.Path() + "/Info/gost.chm::ibeam.html"}));
}

TEST_F(FerlinTest, WithoutTheInstallationFolderOrTheDocumentsFileHelpOpensNothing) {
  Answer({"dlg click 27013", "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"", "dlg click 27002",
          "dlg cancel"});
  Explore();
  EXPECT_TRUE(m_ui.HelpRequests().empty());
  EXPECT_TRUE(m_ui.Boxes().empty());
}

TEST_F(FerlinTest, ACatalogLibraryThatCannotBeHadIsToldOncePerCall) {
  SetModule("ORVDB", m_dir.File("missing.so"));
  Answer({"dlg cancel"});
  EXPECT_EQ(Explore(), 0u);
  // The tree of each of the two tree pages asks the catalog once.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Ошибка загрузки провайдера данных: код 126 (No such file or directory)",
                                                  "Ошибка загрузки провайдера данных: код 126 (No such file or directory)"}));
}

// A stand-in for the object properties dialog: it counts what the explorer's
// pages hand it.
class PropertiesDialog : public FxObjectDialog {
 public:
  PropertiesDialog() : FxObjectDialog(27990, nullptr) {}
  void ReloadObject() override { shown.push_back(kvx::Format("%u/%u", m_nGroupId, m_nObjectId)); }
  std::vector<std::string> shown;
};

const kvx::ResourceRegistration kHostTemplate(
    {{27990, "Свойства объекта", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 300, 100, 200, 200,
      {{IDOK, WC_BUTTON, "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 10, 50, 14}}}});

TEST_F(FerlinTest, AsASidePanelTheExplorerHandsItsChoicesToTheHost) {
  PropertiesDialog host;
  ASSERT_TRUE(host.Create(27990, nullptr));
  CDialogExplore explorer;
  ASSERT_TRUE(explorer.ShowSidePanel(&host));
  CRect hostRect, panel;
  host.GetWindowRect(&hostRect);
  explorer.GetWindowRect(&panel);
  EXPECT_EQ(panel.right, hostRect.left);
  EXPECT_EQ(panel.CenterPoint().y, hostRect.CenterPoint().y);
  const std::string described = kvx::DescribeDialog(explorer.m_hWnd);
  EXPECT_NE(described.find("#1 picture button \"Выбрать\" [disabled]"), std::string::npos) << described;
  EXPECT_EQ(described.find("#27007"), std::string::npos);  // no preview in the narrow layout

  Perform(explorer, "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"");
  EXPECT_EQ(host.m_nObjectId, 200u);
  EXPECT_TRUE(host.m_bObjectInObjectsBase);
  EXPECT_EQ(explorer.m_nObjectId, 0u);
  // Another page shown chooses nothing: the I-beam stays the objects base's.
  Perform(explorer, "dlg click 27000 \"Типовые решения\"");
  EXPECT_TRUE(host.m_bObjectInObjectsBase);
  EXPECT_EQ(host.shown, std::vector<std::string>{"0/200"});
  // A group of the user base, then the I-beam again: back on its page, the
  // beam is chosen anew by the same selection.
  Perform(explorer, "dlg select 27131 \"Мои объекты\"");
  Perform(explorer, "dlg click 27000 \"База элементов\"");
  EXPECT_EQ(host.shown, (std::vector<std::string>{"0/200", "1/0"}));
  Perform(explorer, "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"");
  EXPECT_EQ(host.shown, (std::vector<std::string>{"0/200", "1/0", "0/200"}));
  EXPECT_TRUE(host.m_bObjectInObjectsBase);
  // A new object of the user base is no choice the host can take.
  CWnd* newObject = explorer.GetPage(2)->GetDlgItem(27084);
  EXPECT_FALSE(newObject->IsWindowEnabled());

  explorer.HideSidePanel();
  EXPECT_FALSE(explorer.IsWindowVisible());
  EXPECT_TRUE(explorer.GetDlgItem(IDOK)->IsWindowEnabled());
  EXPECT_TRUE(newObject->IsWindowEnabled());
  host.DestroyWindow();
}

// After an object with a picture, one without variants shows no picture
// and no view of the object before it.
TEST_F(FerlinTest, AnObjectWithoutVariantsClearsThePreviewAndTheViewButtons) {
  kvx::testing::RunScript(m_arm, "INSERT INTO a210 (a0, a1, a2, a3, a4) VALUES (300, 'Балка без размеров', 'ТУ 1', 'новая', '');"
                                 "INSERT INTO a220 (a0, b0) VALUES (300, 3);");
  CDialogExplore explorer;
  ASSERT_TRUE(explorer.Create(27001, nullptr));
  explorer.ShowWindow(SW_SHOW);
  CWnd* preview = explorer.GetDlgItem(27007);
  const auto drawn = [&] {
    size_t lines = 0;
    for (const std::string& entry : kvx::PaintWindow(preview->m_hWnd)) lines += entry.rfind("Polyline ", 0) == 0;
    return lines;
  };
  Perform(explorer, "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"");
  ASSERT_GT(drawn(), 0u);
  Perform(explorer, "dlg select 27020 \"Балка без размеров\"");
  EXPECT_EQ(drawn(), 0u) << ::testing::PrintToString(kvx::PaintWindow(preview->m_hWnd));
  for (int button = 27067; button <= 27072; ++button)
    EXPECT_FALSE(explorer.GetDlgItem(button)->IsWindowEnabled()) << button;
  CString info;
  explorer.GetDlgItemText(27126, info);
  EXPECT_EQ(info, "ТУ 1 : новая");
  EXPECT_FALSE(explorer.GetDlgItem(27123)->IsWindowEnabled());
  explorer.DestroyWindow();
}

TEST_F(FerlinTest, ThePreviewDrawsTheChosenVariantsGeometry) {
  CDialogExplore explorer;
  ASSERT_TRUE(explorer.Create(27001, nullptr));
  explorer.ShowWindow(SW_SHOW);
  Perform(explorer, "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"");
  CWnd* preview = explorer.GetDlgItem(27007);
  CRect client;
  preview->GetClientRect(&client);
  // The front view: 6000 long from the insertion point to the direction
  // point and only h high, so the length sets the scale of both axes; the
  // outline is h high with flange edges t in from either side.
  const double scale = (client.Width() - 20.0) / 6000.0;
  const auto at = [&](double v) { return static_cast<int>(v * scale); };
  const struct {
    const char* variant;
    double h, t;
  } cases[] = {{nullptr, 100, 7.2}, {"№30", 300, 10.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.h);
    if (c.variant != nullptr) Perform(explorer, (std::string("dlg select 27123 \"") + c.variant + "\"").c_str());
    const std::vector<std::string> log = kvx::PaintWindow(preview->m_hWnd);
    const std::string all = ::testing::PrintToString(log);
    const int l = at(6000), h = at(c.h);
    for (const std::string& line :
         {kvx::Format("Polyline 0 0 %d 0 %d %d 0 %d 0 0", l, l, h, h), kvx::Format("Polyline 0 %d %d %d", at(c.t), l, at(c.t)),
          kvx::Format("Polyline 0 %d %d %d", at(c.h - c.t), l, at(c.h - c.t))})
      EXPECT_NE(all.find("\"" + line + "\""), std::string::npos) << line << "\n" << all;
  }
  // The projection buttons follow the catalog's view kinds: the I-beam has
  // a front, a top and a left view (the section), and no other.
  for (const auto& [button, enabled] : std::vector<std::pair<int, bool>>{
           {27067, true}, {27068, false}, {27069, true}, {27070, false}, {27071, true}, {27072, false}})
    EXPECT_EQ(explorer.GetDlgItem(button)->IsWindowEnabled() != FALSE, enabled) << button;
  // The section, one closed polyline of thirteen points, only in the left view.
  const auto sections = [&] {
    int found = 0;
    for (const std::string& entry : kvx::PaintWindow(preview->m_hWnd)) {
      if (entry.rfind("Polyline ", 0) != 0) continue;
      int numbers = 0;
      for (char ch : entry) numbers += ch == ' ';
      found += numbers == 26;
    }
    return found;
  };
  Perform(explorer, "dlg click 27069");
  EXPECT_EQ(sections(), 0);
  Perform(explorer, "dlg click 27071");
  EXPECT_EQ(sections(), 1) << ::testing::PrintToString(kvx::PaintWindow(preview->m_hWnd));
  explorer.DestroyWindow();
}

}  // namespace

// The import library through its exports with the seeded catalog: a
// selection stored as a new object and read back, a new view and a new
// variant of a stored object, new parameters, the dialog's checks, failed
// writes, and texts that look like SQL.
#include <sys/stat.h>

#include <set>
#include <sstream>

#include "fixture.h"
#include "framework/testing/dynamic_symbols.h"

namespace {

using pellortest::Selection;

constexpr const char* kObjects = "select a0 || ' ' || a1 from a210 order by a0";
// name = value of every parameter value of an object, by parameter.
std::string ParameterValues(int objectId) {
  return kvx::Format(
      "select n.p12 || '=' || v.p22 || ' @' || v.r0 from a196 p join a622 n on n.p0 = p.p0 "
      "join a296t v on v.r1 = p.p0 where p.p1 = %d order by p.p0, v.r0",
      objectId);
}

// The control's line of the last picture says it is disabled.
bool Disabled(const std::string& transcript, int id) {
  const size_t at = transcript.rfind(kvx::Format("\n  #%d ", id));
  if (at == std::string::npos) return false;
  const std::string line = transcript.substr(at + 1, transcript.find('\n', at + 1) - at - 1);
  return line.find("[disabled]") != std::string::npos;
}

TEST(PellorLibrary, ExportsItsThreeFunctionsAndNothingElse) {
  EXPECT_EQ(kvx::testing::DefinedDynamicSymbols(KVX_PELLOR_LIBRARY),
            (std::set<std::string>{"SImport", "UImport", "EditDbObject"}));
}

TEST_F(PellorTest, ASelectionIsStoredAsANewObjectAndReadsBackWithItsGeometry) {
  ASSERT_NE(m_uimport, nullptr);
  auto block = Selection(1);
  Answer({"dlg show", "dlg set 23008 \"Узел опоры\"", "dlg click 23010", "dlg ok"});
  ASSERT_TRUE(UserImport(block.get())) << Transcript();
  // The user base's dialog: no warning in the caption, the preset group told nowhere
  // but used; the mode list offers both ways.
  EXPECT_TRUE(Shows("\"Добавление объекта в базу данных\"")) << Transcript();
  EXPECT_FALSE(Shows("СИСТЕМНАЯ БАЗА ДАННЫХ"));
  EXPECT_TRUE(Shows("Добавить геометр. вид к объекту"));
  EXPECT_TRUE(m_ui.Boxes().empty()) << BoxTexts().front();

  EXPECT_EQ(Rows(m_user, kObjects), "1 Узел опоры");
  EXPECT_EQ(Rows(m_user, "select b0 from a220 where a0 = 1"), "1");
  EXPECT_EQ(Rows(m_user, "select a1 || ' ' || kg0 from a192 join a5720 using (s0) where a0 = 1"), "Узел опоры 1");
  // The catalog module can place it: its command row names the explorer.
  EXPECT_EQ(Rows(m_user, "select c1 || ' ' || c3 || ' ' || c5 from c000 where c4 = 1"), "obj1 RNM.DLL ObjectCreate");
  const int variant = std::stoi(Variant(1));
  EXPECT_EQ(StoredGeometry("USDB", 1, variant), pellortest::Geometry(*block));
  EXPECT_EQ(pellortest::Geometry(*block), "3 0,0 100,0; 5 50,30 80,30 20,30; 6 50,30 60,30; 7 10,50 \"Узел А\"; ");
  // Untouched parameter rows write nothing; the caller's block stays as it was.
  EXPECT_EQ(Rows(m_user, "select count(*) from a196"), "0");
  EXPECT_EQ(block->GetType(), 0u);
  EXPECT_EQ(block->GetExtData()->GetCaption(), Selection(1)->GetExtData()->GetCaption());
}

// The preview shows the working block; a point picked on it with free
// proportions moves the input kinds, and the stored view keeps them.
TEST_F(PellorTest, InputKindsPickedOnThePreviewAreStored) {
  m_ui.SetPictureFolder(m_dir.File(""), "shot");
  auto block = Selection(1);
  // Kind 3 on the upper-right corner (key 5): the insertion point goes to key 3.
  Answer({"dlg show", "dlg click 23016", "dlg click 23022", "dlg click 23019", "dlg click 23023 230 15",
          "dlg set 23008 \"Опора\"", "dlg click 23010", "dlg ok"});
  ASSERT_TRUE(UserImport(block.get())) << Transcript();
  EXPECT_EQ(m_ui.Errors().size(), 1u);  // the pick button before proportions are free
  const std::string picture = kvx::testing::ReadFile(m_dir.File("") + "/shot-23000-23023-1.svg");
  EXPECT_NE(picture.find("Узел А"), std::string::npos) << picture;
  EXPECT_EQ(Rows(m_user, "select spx || ':' || ki0 from a1916 order by spx"),
            "1:1; 2:1; 3:2; 4:1; 5:3; 6:1; 7:1; 8:1; 9:1");
  // The caller's block keeps its kinds.
  EXPECT_EQ(block->GetScopePointBlock()->GetScopePoint(1)->GetInputType(), 2);
}

// The delete button takes the current row: the first until a row is chosen.
TEST_F(PellorTest, DeletedParameterRowsAreNotStored) {
  auto block = Selection(1);
  Answer({"dlg set 23008 \"Опора\"", "dlg click 23010", "dlg click 23032", "dlg click 23032", "dlg click 23032",
          "dlg click 23033", "dlg select 23029 1", "dlg click 23033", "dlg ok"});
  ASSERT_TRUE(UserImport(block.get())) << Transcript();
  EXPECT_EQ(Rows(m_user, "select p12 from a622"), "Параметр№1");
}

// Dimensions force fixed proportions and lock the proportion and pick
// buttons; hiding them gives back the proportions chosen before.
TEST_F(PellorTest, DimensionsLockTheProportionsUntilTheyAreHidden) {
  auto block = Selection(1);
  Answer({"dlg click 23022", "dlg click 23024", "dlg show", "dlg click 23024", "dlg show", "dlg cancel"});
  EXPECT_FALSE(UserImport(block.get()));
  const std::string all = Transcript();
  const std::string shown = all.substr(0, all.rfind("dlg click 23024"));
  for (int id : {23021, 23022, 23016, 23019, 23020}) {
    EXPECT_TRUE(Disabled(shown, id)) << id;
    EXPECT_FALSE(Disabled(all, id)) << id;
  }
}

TEST_F(PellorTest, HelpOpensTheUserBaseTopic) {
  FxSettings().SetString("Software\\DORVEK Software\\KVX\\", "rootfolder", (m_root.Path() + "/").c_str(), true);
  auto block = Selection(1);
  Answer({"dlg click 23030", "dlg key 23008 f1", "dlg cancel"});
  EXPECT_FALSE(UserImport(block.get()));
  std::vector<std::string> asked;
  for (const auto& request : m_ui.HelpRequests()) asked.push_back(request.file + "::" + request.topic);
  EXPECT_EQ(asked, std::vector<std::string>(2, m_root.Path() + "/Help/Application.chm::userdb.html"));
}

TEST_F(PellorTest, TheObjectsBaseIsMarkedAndAnEmptyBlockOrACancelStoresNothing) {
  ASSERT_NE(m_simport, nullptr);
  GEOTYPE_DEFINITION::TGeoBlock empty;
  EXPECT_FALSE(m_simport(nullptr, &empty));
  EXPECT_FALSE(m_simport(nullptr, nullptr));
  EXPECT_TRUE(m_ui.Transcript().empty());

  const std::string before = Rows(m_arm, kObjects);
  auto block = Selection(0);
  // In mode 0 an object chosen in the tree gives way to its group.
  Answer({"dlg show", "dlg select 23001 \"Металлические конструкции/Двутавры/Двутавр\"", "dlg set 23008 \"Балка\"",
          "dlg click 23012", "dlg show", "dlg cancel"});
  EXPECT_FALSE(m_simport(nullptr, block.get()));
  EXPECT_TRUE(Shows("\"Добавление объекта в базу данных !!! СИСТЕМНАЯ БАЗА ДАННЫХ !!! \"")) << Transcript();
  EXPECT_TRUE(Shows("Группа объектов #3")) << Transcript();
  EXPECT_TRUE(Shows("\"Двутавры\" [selected]")) << Transcript();
  EXPECT_EQ(Rows(m_arm, kObjects), before);
}

// Each check keeps the dialog open; the answer after it mends what it asked.
TEST_F(PellorTest, SavingAsksForTheNameTheGroupAndTheViewFirst) {
  auto block = Selection(0);
  Answer({"dlg set 23008 \"\"", "dlg ok", "msg ok", "dlg set 23008 \"Узел\"", "dlg ok", "msg ok",
          "dlg select 23001 \"Мои объекты\"", "dlg ok", "msg ok", "dlg click 23014", "dlg ok"});
  ASSERT_TRUE(UserImport(block.get())) << Transcript();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Не указано имя нового объекта",
                                                 "Не выбрана группа для объекта. Выберите группу.",
                                                 "Не выбран геометрический вид"}));
  EXPECT_EQ(m_ui.Boxes()[1].caption, "Сообщение");
  EXPECT_EQ(Rows(m_user, "select o.a1 || ' ' || v.kg0 from a210 o join a192 s on s.a0 = o.a0 join a5720 v on v.s0 = s.s0"), "Узел 5");

  // In mode 1 a group clears the object: saving asks for one.
  m_ui.ClearLog();
  auto again = Selection(1);
  Answer({"dlg select 23006 1", "dlg select 23001 \"Мои объекты/Узел\"", "dlg select 23001 \"Мои объекты\"",
          "dlg click 23010", "dlg ok", "msg ok", "dlg cancel"});
  EXPECT_FALSE(UserImport(again.get()));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Не выбран объект для сохранения"});
}

TEST_F(PellorTest, NewParametersAreStoredWithTheNewObjectAsTyped) {
  auto block = Selection(1);
  // Names and values that look like SQL stay texts.
  Answer({"dlg set 23008 \"O'Brien's'); DELETE FROM a210; --\"", "dlg click 23010", "dlg click 23032",
          "dlg click 23032", "dlg dblclick 23029 0 1", "dlg set 23037 \"12'5\"", "dlg dblclick 23029 1 0",
          "dlg set 23037 \"Масса'); DROP TABLE a196; --\"", "dlg dblclick 23029 1 1", "dlg set 23037 \"7\"",
          "dlg show", "dlg ok"});
  ASSERT_TRUE(UserImport(block.get())) << Transcript();
  EXPECT_TRUE(m_ui.Boxes().empty()) << BoxTexts().front();
  EXPECT_EQ(Rows(m_user, kObjects), "1 O'Brien's'); DELETE FROM a210; --");
  const std::string variant = Variant(1);
  EXPECT_EQ(Rows(m_user, ParameterValues(1)),
            "Параметр№0=12'5 @" + variant + "; Масса'); DROP TABLE a196; --=7 @" + variant);
}

TEST_F(PellorTest, ANewViewAndANewVariantGoToTheObjectChosenInModeOne) {
  ASSERT_TRUE(StoreSupport()) << Transcript();
  const std::string variant = Variant(1);

  // A new view of the first variant: the object's parameters come without values.
  auto view = Selection(0);
  Answer({"dlg select 23006 1", "dlg select 23001 \"Мои объекты/Опора\"", "dlg show", "dlg click 23012", "dlg ok"});
  ASSERT_TRUE(UserImport(view.get())) << Transcript();
  EXPECT_TRUE(Shows("\"Опора\"")) << Transcript();
  EXPECT_TRUE(Shows("Параметр№0")) << Transcript();
  EXPECT_EQ(Rows(m_user, kObjects), "1 Опора");
  EXPECT_EQ(Rows(m_user, "select s0 || ':' || kg0 from a5720 order by kg0"), variant + ":1; " + variant + ":3");
  EXPECT_EQ(StoredGeometry("USDB", 1, std::stoi(variant)), pellortest::Geometry(*view));
  EXPECT_EQ(Rows(m_user, ParameterValues(1)), "Параметр№0=10 @" + variant);

  // A new variant with a value of the stored parameter and a new parameter.
  auto other = Selection(0);
  Answer({"dlg select 23006 1", "dlg select 23001 \"Мои объекты/Опора\"", "dlg click 23028",
          "dlg set 23036 \"Тип 'Б'\"", "dlg ok", "dlg click 23010", "dlg dblclick 23029 0 1", "dlg set 23037 \"20\"",
          "dlg click 23032", "dlg dblclick 23029 1 1", "dlg set 23037 \"2\"", "dlg ok"});
  ASSERT_TRUE(UserImport(other.get())) << Transcript();
  EXPECT_EQ(Rows(m_user, "select a1 from a192 where a0 = 1 order by a01"), "Опора; Тип 'Б'");
  const std::string second = Rows(m_user, "select s0 from a192 where a1 = 'Тип ''Б'''");
  EXPECT_EQ(Rows(m_user, ParameterValues(1)),
            "Параметр№0=10 @" + variant + "; Параметр№0=20 @" + second + "; Параметр№1=2 @" + second);
}

// The view buttons mark the views the chosen stored variant holds (a save
// of one replaces it, after a question): none for a new object, a new
// variant or a group chosen.
TEST_F(PellorTest, TheViewButtonsMarkTheViewsTheChosenVariantHolds) {
  ASSERT_TRUE(StoreSupport()) << Transcript();  // "Опора" with its front view
  auto view = Selection(0);
  Answer({"dlg show",
          "dlg select 23006 1", "dlg select 23001 \"Мои объекты/Опора\"", "dlg show",
          "dlg click 23028", "dlg set 23036 \"Тип Б\"", "dlg ok", "dlg show",
          "dlg select 23025 \"Опора\"", "dlg show",
          "dlg select 23001 \"Мои объекты\"", "dlg show", "dlg cancel"});
  m_ui.ClearLog();
  EXPECT_FALSE(UserImport(view.get()));
  std::vector<std::string> front, top;
  std::istringstream pictures(Transcript());
  for (std::string line; std::getline(pictures, line);) {
    if (line.rfind("  #23010 ", 0) == 0) front.push_back(line.substr(2));
    if (line.rfind("  #23012 ", 0) == 0) top.push_back(line.substr(2));
  }
  const std::string plain = "#23010 button \"Ф\" hint \"Фронтальный вид\"";
  const std::string marked =
      "#23010 button \"Ф•\" hint \"Фронтальный вид (хранится в базе данных: сохранение заменит его)\"";
  EXPECT_EQ(front, (std::vector<std::string>{plain, marked, plain, marked, plain})) << Transcript();
  EXPECT_EQ(top, std::vector<std::string>(5, "#23012 button \"В\" hint \"Вид сверху\"")) << Transcript();
}

// The object chosen in mode 1 is forgotten on the way back to mode 0: the
// new object gets parameters of its own and the old one keeps its values.
TEST_F(PellorTest, SwitchingBackToANewObjectForgetsTheVariantAndParametersChosenBefore) {
  ASSERT_TRUE(StoreSupport());
  const std::string variant = Variant(1);

  // The command's group stays: no group is chosen on the way.
  auto second = Selection(1);
  Answer({"dlg select 23006 1", "dlg select 23001 \"Мои объекты/Опора\"", "dlg select 23006 0",
          "dlg set 23008 \"Стойка\"", "dlg click 23010",
          "dlg dblclick 23029 0 1", "dlg set 23037 \"99\"", "dlg ok"});
  ASSERT_TRUE(UserImport(second.get())) << Transcript();
  EXPECT_EQ(Rows(m_user, kObjects), "1 Опора; 2 Стойка");
  EXPECT_EQ(Rows(m_user, ParameterValues(1)), "Параметр№0=10 @" + variant);
  const std::string own = Variant(2);
  EXPECT_NE(own, variant);
  EXPECT_EQ(Rows(m_user, ParameterValues(2)), "Параметр№0=99 @" + own);
}

// Laying the in-place editor over a cell, or typing the same text again, is
// no change: nothing is written.
TEST_F(PellorTest, OnlyAChangedValueIsAChange) {
  ASSERT_TRUE(StoreSupport());
  const std::string values = "select count(*) from a296t";
  ASSERT_EQ(Rows(m_user, values), "1");

  // A view added with the editor laid over both cells and a text typed again.
  auto view = Selection(0);
  Answer({"dlg select 23006 1", "dlg select 23001 \"Мои объекты/Опора\"", "dlg click 23012",
          "dlg show", "dlg dblclick 23029 0 0", "dlg dblclick 23029 0 1", "dlg set 23037 \"10\"", "dlg ok"});
  ASSERT_TRUE(UserImport(view.get())) << Transcript();
  EXPECT_EQ(Rows(m_user, values), "1");
  EXPECT_EQ(Rows(m_user, "select p22 from a296t"), "10");
  // The chosen object's rows show its variant's values.
  EXPECT_TRUE(Shows("row 0: \"Параметр№0\" | \"10\"")) << Transcript();
  EXPECT_EQ(Rows(m_user, "select count(*) from a5720"), "2");
}

TEST_F(PellorTest, EditModeWritesOnlyChangedParametersOfTheStoredObject) {
  ASSERT_TRUE(StoreSupport());
  const int variant = std::stoi(Variant(1));

  GEOTYPE_DEFINITION::TGeoBlock stored;
  ASSERT_TRUE(ReadStoredBlock("USDB", 1, variant, &stored));
  stored.GetExtData()->SetComment("Опора");
  ASSERT_NE(m_edit, nullptr);

  // Confirmed without a change, the same text typed again: nothing to
  // write (a write would be refused here), and that is no failure.
  kvx::testing::RunScript(m_user, "CREATE TRIGGER refuse_writes BEFORE UPDATE ON a296t BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  Answer({"dlg show", "dlg dblclick 23029 0 1", "dlg set 23037 \"10\"", "dlg ok"});
  EXPECT_TRUE(m_edit("USDB", nullptr, &stored));
  EXPECT_TRUE(m_ui.Boxes().empty());
  kvx::testing::RunScript(m_user, "DROP TRIGGER refuse_writes;");
  EXPECT_TRUE(Shows("\"Редактирование параметров объекта\"")) << Transcript();
  EXPECT_TRUE(Shows("Редактирование объекта"));
  for (int id : {23001, 23006, 23008, 23025, 23010, 23016, 23021, 23024, 23028, 23036, 23002})
    EXPECT_TRUE(Disabled(Transcript(), id)) << id;
  for (int id : {23029, 23032, 23033, 23030, IDOK, IDCANCEL}) EXPECT_FALSE(Disabled(Transcript(), id)) << id;
  EXPECT_TRUE(Shows("#23025 list \"Опора\" selected 0")) << Transcript();
  EXPECT_EQ(Rows(m_user, ParameterValues(1)), "Параметр№0=10 @" + std::to_string(variant));

  Answer({"dlg dblclick 23029 0 1", "dlg set 23037 \"15\"", "dlg ok"});
  EXPECT_TRUE(m_edit("USDB", nullptr, &stored));
  EXPECT_EQ(Rows(m_user, ParameterValues(1)), "Параметр№0=15 @" + std::to_string(variant));
  EXPECT_EQ(Rows(m_user, "select count(*) from a5720"), "1");
}

// A stored parameter whose row is deleted goes from the database with its
// values, in edit mode as with a new view; a deletion that is refused is
// told, nothing of the parameters is written, and the run answers false, so
// no success is printed.
TEST_F(PellorTest, ADeletedStoredParameterIsDeletedFromTheDatabase) {
  ASSERT_TRUE(StoreSupport());
  const int variant = std::stoi(Variant(1));

  // A new view of the object: the stored parameter's row deleted, a new one added.
  auto view = Selection(0);
  Answer({"dlg select 23006 1", "dlg select 23001 \"Мои объекты/Опора\"", "dlg click 23012", "dlg select 23029 0",
          "dlg click 23033", "dlg click 23032", "dlg dblclick 23029 0 0", "dlg set 23037 \"Масса\"",
          "dlg dblclick 23029 0 1", "dlg set 23037 \"5\"", "dlg ok"});
  ASSERT_TRUE(UserImport(view.get())) << Transcript();
  EXPECT_TRUE(m_ui.Boxes().empty());
  EXPECT_EQ(Rows(m_user, ParameterValues(1)), "Масса=5 @" + std::to_string(variant));
  EXPECT_EQ(Rows(m_user, "select count(*) from a196") + Rows(m_user, "select count(*) from a622"), "11");

  // In edit mode: a refused deletion is told, and everything stays.
  GEOTYPE_DEFINITION::TGeoBlock stored;
  ASSERT_TRUE(ReadStoredBlock("USDB", 1, variant, &stored));
  stored.GetExtData()->SetComment("Опора");
  ASSERT_NE(m_edit, nullptr);
  kvx::testing::RunScript(m_user, "CREATE TRIGGER refuse_delete BEFORE DELETE ON a196 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  Answer({"dlg select 23029 0", "dlg click 23033", "dlg ok"});
  EXPECT_FALSE(m_edit("USDB", nullptr, &stored));
  ASSERT_FALSE(m_ui.Boxes().empty());
  EXPECT_EQ(BoxTexts().back(), "Параметры объекта не сохранены в базе данных");
  EXPECT_EQ(Rows(m_user, ParameterValues(1)), "Масса=5 @" + std::to_string(variant));
  kvx::testing::RunScript(m_user, "DROP TRIGGER refuse_delete;");

  m_ui.ClearLog();
  Answer({"dlg select 23029 0", "dlg click 23033", "dlg ok"});
  EXPECT_TRUE(m_edit("USDB", nullptr, &stored));
  EXPECT_TRUE(m_ui.Boxes().empty());
  for (const char* table : {"a196", "a622", "a296t"})
    EXPECT_EQ(Rows(m_user, std::string("select count(*) from ") + table), "0") << table;
}

// A refused write is told, the run answers false (so the catalog module
// prints no success), and nothing of the object stays: its geometry and
// parameters are one write.
TEST_F(PellorTest, AFailedWriteIsToldAndLeavesNothingHalfWritten) {
  const std::string empty = Rows(m_user, "select count(*) from a210") + Rows(m_user, "select count(*) from c000");
  kvx::testing::RunScript(m_user, "CREATE TRIGGER refuse_values BEFORE INSERT ON a296t BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_FALSE(StoreSupport()) << Transcript();
  ASSERT_FALSE(m_ui.Boxes().empty());
  EXPECT_EQ(BoxTexts().back(), "Объект не сохранен в базе данных");
  EXPECT_EQ(m_ui.Boxes().back().Icon(), static_cast<UINT>(MB_ICONERROR));
  for (const char* table : {"a210", "a220", "a192", "a5720", "a1916", "a0716", "a0920", "a196", "a622"})
    EXPECT_EQ(Rows(m_user, std::string("select count(*) from ") + table), "0") << table;
  EXPECT_EQ(Rows(m_user, "select count(*) from a210") + Rows(m_user, "select count(*) from c000"), empty);

  // The geometry refused: told, nothing stored.
  m_ui.ClearLog();
  kvx::testing::RunScript(m_user, "CREATE TRIGGER refuse_items BEFORE INSERT ON a0920 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  auto again = Selection(1);
  Answer({"dlg set 23008 \"Опора\"", "dlg click 23010", "dlg ok"});
  EXPECT_FALSE(UserImport(again.get()));
  ASSERT_FALSE(m_ui.Boxes().empty());
  EXPECT_EQ(BoxTexts().back(), "Объект не сохранен в базе данных");
  EXPECT_EQ(Rows(m_user, "select count(*) from a210") + Rows(m_user, "select count(*) from c000"), empty);
}

// The user base made read-only by another program during the run (size and
// modification time unchanged): the next store writes nothing at all and
// says so; writable again, it stores.
TEST_F(PellorTest, ABaseMadeReadOnlyDuringTheRunTakesNoPartOfAStore) {
  kvx::testing::OrdinaryUserPermissions ordinary;
  ASSERT_TRUE(StoreSupport()) << Transcript();
  const std::string before = kvx::testing::ReadFile(m_user);
  ASSERT_EQ(chmod(m_user.c_str(), 0444), 0);
  m_ui.ClearLog();
  EXPECT_FALSE(StoreSupport());
  ASSERT_FALSE(m_ui.Boxes().empty());
  EXPECT_EQ(BoxTexts().back(), "Объект не сохранен в базе данных");
  EXPECT_NE(BoxTexts().front().find("readonly"), std::string::npos) << BoxTexts().front();
  EXPECT_TRUE(kvx::testing::ReadFile(m_user) == before);

  ASSERT_EQ(chmod(m_user.c_str(), 0644), 0);
  EXPECT_TRUE(StoreSupport());
  EXPECT_EQ(Rows(m_user, kObjects), "1 Опора; 2 Опора");
  EXPECT_EQ(Rows(m_user, "select count(*) from a296t"), "2");
}

// The user base's folder mounted read-only over itself during the run: the
// same file, with the connection of the first store still open for writing
// in the pool. The next store is refused as that of a base made read-only
// is, with the same boxes, and changes nothing.
TEST_F(PellorTest, AStoreRefusedByAReadOnlyMountIsToldAsThatOfABaseMadeReadOnly) {
  auto refused = [&] {
    m_ui.ClearLog();
    const std::string before = kvx::testing::ReadFile(m_user);
    std::string told = StoreSupport() ? "stored" : "refused";
    told += kvx::testing::ReadFile(m_user) == before ? ", unchanged" : ", changed";
    for (const std::string& text : BoxTexts()) told += " | " + text;
    return told;
  };
  const std::optional<std::string> mounted =
      kvx::testing::AfterReadOnlyMount(m_dir.Path(), [&] { StoreSupport(); }, refused);
  if (!mounted) GTEST_SKIP() << "this system lets the test make no read-only mount";

  kvx::testing::OrdinaryUserPermissions ordinary;
  ASSERT_TRUE(StoreSupport()) << Transcript();
  ASSERT_EQ(chmod(m_user.c_str(), 0444), 0);
  const std::string madeReadOnly = refused();
  ASSERT_EQ(chmod(m_user.c_str(), 0644), 0);
  EXPECT_EQ(*mounted, madeReadOnly);
  EXPECT_EQ(madeReadOnly.rfind("refused, unchanged | Ошибка записи: 3081 - ", 0), 0u) << madeReadOnly;
  EXPECT_NE(madeReadOnly.find("readonly"), std::string::npos) << madeReadOnly;
}

// A new object whose parameters fail in a base that would not give an
// object back either: no object was stored to take back, so none stays
// without its parameters.
TEST_F(PellorTest, AStoreWhoseParametersFailLeavesNoObjectWithoutThem) {
  kvx::testing::RunScript(m_user,
                          "CREATE TRIGGER refuse_values BEFORE INSERT ON a296t BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                          "CREATE TRIGGER keep_objects BEFORE DELETE ON a210 BEGIN SELECT RAISE(ABORT, 'kept'); END;");
  EXPECT_FALSE(StoreSupport()) << Transcript();
  ASSERT_FALSE(m_ui.Boxes().empty());
  EXPECT_EQ(BoxTexts().back(), "Объект не сохранен в базе данных");
  EXPECT_EQ(Rows(m_user, kObjects), "");
  EXPECT_EQ(Rows(m_user, "select count(*) from a196"), "0");
}

TEST_F(PellorTest, AFailedParameterEditIsToldAndAnswersFalse) {
  ASSERT_TRUE(StoreSupport());
  const int variant = std::stoi(Variant(1));
  kvx::testing::RunScript(m_user, "CREATE TRIGGER refuse_values BEFORE UPDATE ON a296t BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  auto stored = Selection(0);
  stored->SetType(1);
  stored->SetSubtype(static_cast<DWORD>(variant));
  stored->SetIntValue3(1);
  Answer({"dlg dblclick 23029 0 1", "dlg set 23037 \"15\"", "dlg ok"});
  EXPECT_FALSE(m_edit("USDB", nullptr, stored.get()));
  EXPECT_EQ(BoxTexts().back(), "Параметры объекта не сохранены в базе данных");
  EXPECT_EQ(Rows(m_user, ParameterValues(1)), "Параметр№0=10 @" + std::to_string(variant));
}

TEST_F(PellorTest, GroupsMadeInTheTreeKeepTheirNamesAsTyped) {
  auto block = Selection(0);
  Answer({"dlg select 23001 \"Мои объекты\"", "dlg click 23002", "dlg set 23001 \"Д'Артаньян'); DELETE FROM a718; --\"",
          "dlg key 23001 return", "dlg set 23008 \"Шпага\"", "dlg click 23011", "dlg ok"});
  ASSERT_TRUE(UserImport(block.get())) << Transcript();
  EXPECT_EQ(Rows(m_user, "select ia || ' ' || ip || ' ' || a1 from a718 order by ia"),
            "1 0 Мои объекты; 2 1 Д'Артаньян'); DELETE FROM a718; --");
  EXPECT_EQ(Rows(m_user, "select b0 from a220 where a0 = 1"), "2");
}

}  // namespace

// Every name typed for a new object and its parameter: one that names
// nothing (empty, blanks, control characters alone) is refused with the
// dialog's message and the dialog stays; any other is stored and read back
// as typed, however long or odd.
TEST_F(PellorTest, ANameOfNothingIsRefusedAndAnyOtherIsStoredAsTyped) {
  const std::string many(100 * 1024, 'x');
  const struct {
    std::string typed;  // as the script line gives it
    std::string stored; // as read back; "" : refused
  } cases[] = {
      {"", ""},           {"   ", ""},      {"\\t\\n", ""},   {" \\b", ""},
      {"0", "0"},         {"-0", "-0"},    {"-5", "-5"},     {"1e308", "1e308"},
      {"1e-320", "1e-320"}, {"nan", "nan"}, {"inf", "inf"}, {"1,5", "1,5"},
      {"2147483648", "2147483648"}, {"9223372036854775808", "9223372036854775808"},
      {"a\\tb", "a\tb"},  {"a\\nb", "a\nb"}, {many, many},
  };
  for (const auto& c : cases) {
    for (const bool parameter : {false, true}) {
      SCOPED_TRACE(c.typed.substr(0, 20) + (parameter ? " (parameter)" : " (object)"));
      m_ui.ClearLog();
      kvx::testing::RunScript(m_user, "DELETE FROM a210; DELETE FROM a196; DELETE FROM a622;");
      auto block = pellortest::Selection(1);
      const std::string name = "dlg set 23008 \"" + (parameter ? std::string("Опора") : c.typed) + "\"";
      const std::string header = "dlg set 23037 \"" + c.typed + "\"";
      m_ui.QueueLine(name);
      Answer({"dlg click 23010"});
      if (parameter) {
        Answer({"dlg click 23032", "dlg dblclick 23029 0 0"});
        m_ui.QueueLine(header);
        Answer({"dlg dblclick 23029 0 1", "dlg set 23037 \"10\""});
      }
      Answer({"dlg ok"});
      if (c.stored.empty()) Answer({"msg ok", "dlg show", "dlg cancel"});
      const bool stored = UserImport(block.get());
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
      const std::string read = Rows(m_user, parameter ? "select p12 from a622" : "select a1 from a210");
      if (c.stored.empty()) {
        EXPECT_FALSE(stored);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{parameter ? "Не указано имя параметра"
                                                                   : "Не указано имя нового объекта"});
        EXPECT_TRUE(Shows("dialog 23000")) << Transcript();
        EXPECT_EQ(Rows(m_user, "select count(*) from a210"), "0");
      } else {
        EXPECT_TRUE(stored) << Transcript().substr(0, 2000);
        EXPECT_EQ(read, c.stored);
      }
    }
  }
}

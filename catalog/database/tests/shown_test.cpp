// A step acts only on the row its user was shown: every writer a list or a
// dialog drives, against another run that deleted the row, deleted it and
// made a row that would have taken its key, or changed it. And no key a
// list may hold is ever given again.
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "shown_steps.h"
#include "win/stores.h"

namespace {

using GEOTYPE_DEFINITION::TGeoBlock;
using kvx::testing::Change;
using kvx::testing::WithFile;
using kvx::testing::Writer;

// "Мои объекты" (3) and "Опоры" (8) below it, "Низ" (4) below that. "Общий" (5) in both and a
// favourite, "Верхний" (6) at the top, "Узел5" (7) only in "Опоры" with its
// size 50, front view 70 (a scope point, a node and a line), parameters
// "Длина" (2) = 10 and "Ширина" (3) = 20, on layer "Железобетон" (4).
// Every row a step acts on holds the largest key of its table.
constexpr const char* kCatalog = R"(
  INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'Мои объекты'), (8, 3, 'Опоры'), (4, 8, 'Низ');
  INSERT INTO a210 (a0, a1) VALUES (5, 'Общий'), (6, 'Верхний'), (7, 'Узел5');
  INSERT INTO a220 (a0, b0) VALUES (5, 8), (5, 3), (5, 1000000), (6, 0), (7, 8);
  INSERT INTO a192 (s0, a0, a01, a1) VALUES (50, 7, 1, 'основной');
  INSERT INTO a5720 (o0, s0, kg0) VALUES (70, 50, 1);
  INSERT INTO a1916 (sp0, sp01, ki0, spx) VALUES (700, 70, 2, 1);
  INSERT INTO a0716 (pp0, pp01, sp0, spxo) VALUES (710, 70, 700, 1);
  INSERT INTO a0920 (it0, it01, kt0) VALUES (720, 70, 3);
  INSERT INTO a2907 (r0, r1, r3) VALUES (720, 710, 1);
  INSERT INTO a196 (p0, p1) VALUES (2, 7), (3, 7);
  INSERT INTO a622 (p0, p12) VALUES (2, 'Длина'), (3, 'Ширина');
  INSERT INTO a296t (r0, r1, p22) VALUES (50, 2, '10'), (50, 3, '20');
  INSERT INTO k212 (kt0, kt1) VALUES (1, '0'), (4, 'Железобетон');
  INSERT INTO a222 (r0, r1) VALUES (7, 4);
  INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES
    (1, 'obj7', 'obj7', 'RNM.DLL', 7, 'ObjectCreate', 'Создание объекта #7', 4);
)";

// Empties every table kCatalog fills, and a000, which it does not. Each case can then seed the
// same fixed keys again, and no row left by an earlier case changes the dump it compares.
constexpr const char* kEmpty =
    "DELETE FROM a000; DELETE FROM a718; DELETE FROM a210; DELETE FROM a220; DELETE FROM a192; DELETE FROM a5720;"
    "DELETE FROM a1916; DELETE FROM a0716; DELETE FROM a0920; DELETE FROM a2907; DELETE FROM a196;"
    "DELETE FROM a622; DELETE FROM a296t; DELETE FROM k212; DELETE FROM a222; DELETE FROM c000;";

// Every row of every table of the base, but the search index's.
std::string Dump(const std::string& db) { return kvx::testing::EveryRow(db, "a210_s%"); }

// One line to store as the geometry of an object, a size or a view.
void OneLine(TGeoBlock& block, DWORD object, DWORD size, const char* caption, int kind) {
  // The comment differs from anything kCatalog holds. The kind goes to SetIntValue3; the messages
  // below show 1 as the front view and 2 as the back view.
  block.GetExtData()->SetCaption(caption);
  block.GetExtData()->SetComment("второй");
  block.SetType(object);
  block.SetSubtype(size);
  block.SetIntValue3(kind);
  block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  block.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, nullptr, "", 0);
}

// Files a new one-line object into group 8 through the plain writer. This gives "deleted, another
// made" a row made after the deletion, beside the recreated "Узел5".
int StoreAnotherObject() {
  TGeoBlock block;
  OneLine(block, 0, 0, "Новый", 1);
  return InsertGeoBlock("USDB", 8, &block);
}

}  // namespace

// Wraps raw SQL as a change, for edits no writer makes, such as renaming an object or a parameter.
// The statements run only when the change is run, not when the lambda is built.
TEST_F(CatalogTest, EveryStepActsOnlyOnTheRowItsUserWasShown) {
  const auto sql = [this](const char* statements) { return [this, statements] { Seed(m_user, statements); }; };
  // counted and subgroups are filled by the group question's show step and read by its delete.
  // stamp is set by the view show steps. shown is the parameter grid as the user saw it, matching
  // kCatalog's rows 2 and 3 for size 50.
  TFxObjectRecordList counted, subgroups;
  CString stamp;
  TFxFieldHeaderList shown;
  AddHeader(shown, 2, "Длина", "10");
  AddHeader(shown, 3, "Ширина", "20");
  // The grid as shown, then `edit`ed by the user, stored.
  const auto params = [&shown](std::function<void(TFxFieldHeaderList&)> edit) {
    return [&shown, edit] {
      TFxFieldHeaderList rows;
      AddHeader(rows, 2, "Длина", "10");
      AddHeader(rows, 3, "Ширина", "20");
      edit(rows);
      return StoreShownParams("USDB", 7, 50, &rows, &shown, 50);
    };
  };
  // stamp is captured by reference, so the act uses whatever the writer's show step left in it
  // when the act runs, not its value when the lambda was made.
  const auto view = [&stamp](DWORD size, int kind) {
    return [&stamp, size, kind] {
      TGeoBlock block;
      OneLine(block, 7, size, "Узел5", kind);
      return InsertShownGeoBlock("USDB", 0, &block, stamp, nullptr, nullptr, 0, "", "") != 0;
    };
  };
  // Object 7 holds the largest key of a210, so the rows made after deleting it are the ones that
  // could take its key. The recreated "Узел5" also carries the name the step showed; the step must
  // still report a deletion.
  const auto replaceObject = [] {
    DeleteObjectDb("USDB", 7);
    InsertObjectName("USDB", "Узел5", "", "", 8);
    StoreAnotherObject();
  };
  // "{f}" is replaced with the base's name by WithFile when the message is checked.
  const char* layerGone = "Слой «Железобетон» в базе данных «{f}» удален другой программой: ";
  // The same three changes serve both layer writers; only the tail, which says what the step gave
  // up, differs.
  const auto layerChanges = [&](const char* tail) {
    return std::vector<Change>{
        {"deleted", [] { DeleteLayer("USDB", 4); }, layerGone + std::string(tail)},
        {"deleted, another made",
         [] {
           // Object 5 is tied to the new layer so that it is in use, not just present.
           DeleteLayer("USDB", 4);
           InsertLayer("USDB", "Чужой");
           UpdateObjectLayer("USDB", 5, "Чужой");
         },
         layerGone + std::string(tail)},
        {"renamed", [] { UpdateLayer("USDB", 4, "Бетон"); },
         "Слой «Железобетон» в базе данных «{f}» переименован другой программой в «Бетон»: " + std::string(tail)},
    };
  };
  // A parameter deleted or changed, "Длина" by hand (no writer renames one).
  const std::string width = "Параметр «Ширина» объекта 7 в базе данных «{f}» ";
  // All four parameter writers share these changes. "Длина" is never edited by the "set" writer,
  // which changes row index 1, "Ширина". A change to a row left alone must still refuse the whole
  // store.
  const std::vector<Change> parameterChanges = {
      {"deleted", [] { DeleteObjectParam("USDB", 3); }, width + "удален другой программой: параметры не записаны."},
      {"deleted, another made",
       [] {
         // The new parameter belongs to the same object and size, so the set of parameters changes
         // while its count stays at two.
         DeleteObjectParam("USDB", 3);
         InsertObjectParam("USDB", 7, 50, "Масса", "5");
       },
       width + "удален другой программой: параметры не записаны."},
      {"its value changed", [] { UpdateObjectParam("USDB", 50, 3, "30"); },
       width + "изменен другой программой: его значение для подтипа 50 теперь «30», а было «20»: параметры не "
               "записаны."},
      {"a row left alone changed", [] { UpdateObjectParam("USDB", 50, 2, "11"); },
       "Параметр «Длина» объекта 7 в базе данных «{f}» изменен другой программой: его значение для подтипа 50 "
       "теперь «11», а было «10»: параметры не записаны."},
      {"a row left alone renamed", sql("UPDATE a622 SET p12 = 'Длина1' WHERE p0 = 2;"),
       "Параметр «Длина» объекта 7 в базе данных «{f}» переименован другой программой в «Длина1»: параметры не "
       "записаны."},
  };
  // Shared by the view writers and the object writers, with a tail naming what was not done.
  const std::string node = "Объект 7 «Узел5» в базе данных «{f}» ";
  const auto objectChanges = [&](const char* tail) {
    return std::vector<Change>{
        {"deleted", [] { DeleteObjectDb("USDB", 7); }, node + "удален другой программой: " + tail},
        {"deleted, another made", replaceObject, node + "удален другой программой: " + tail},
        {"renamed", sql("UPDATE a210 SET a1 = 'Узел55' WHERE a0 = 7;"),
         node + "переименован другой программой в «Узел55»: " + tail},
    };
  };
  // The renamed case uses "B-name" so it differs from the "A-name" the rename writer would give.
  const std::string group = "Группа «Опоры» в базе данных «{f}» ";
  const auto groupChanges = [&](const char* tail) {
    return std::vector<Change>{
        {"deleted", [] { DeleteGroup("USDB", 8); }, group + "удалена другой программой: " + tail},
        {"deleted, another made",
         [] {
           // The new group has the old name and parent, so only its key tells it from the group
           // the user was shown.
           DeleteGroup("USDB", 8);
           InsertGroup("USDB", "Опоры", 3);
         },
         group + "удалена другой программой: " + tail},
        {"renamed", [] { UpdateGroup("USDB", "B-name", 8); },
         group + "переименована другой программой в «B-name»: " + tail},
    };
  };
  const char* tree = "дерево прочитано заново.";
  const char* geometry = "геометрия не записана.";

  // Each Writer has a step name, an optional show step run before the change, an act that returns
  // true when it stored, and its changes. The indices used with writers[...] below depend on this
  // order, so a writer inserted above them shifts them.
  std::vector<Writer> writers = {
      {"a layer deleted from a list", nullptr, [] { return DeleteShownLayer("USDB", 4, "Железобетон"); },
       layerChanges("справочник прочитан заново.")},
      {"a layer tied to an object as the book's default", nullptr,
       [] { return UpdateShownObjectLayer("USDB", 6, 4, "Железобетон", ""); }, layerChanges("слой объекта не записан.")},
      {"a parameter set", nullptr, params([](TFxFieldHeaderList& rows) { rows.SetValueAt(1, "99"); }),
       parameterChanges},
      {"a parameter added beside the rows shown", nullptr,
       params([](TFxFieldHeaderList& rows) { AddHeader(rows, 0, "Масса", "5"); }), parameterChanges},
      {"a parameter set with a new view", [&stamp] { stamp.Empty(); },
       [&shown] {
         // An empty stamp stores the view as new. Kind 2 is a back view, which size 50 lacks in
         // kCatalog. "Ширина" goes from 20 to 99 in the same call.
         TFxFieldHeaderList rows;
         AddHeader(rows, 2, "Длина", "10");
         AddHeader(rows, 3, "Ширина", "99");
         TGeoBlock block;
         OneLine(block, 7, 50, "Узел5", 2);
         return InsertShownGeoBlock("USDB", 0, &block, "", &rows, &shown, 50, "", "") != 0;
       },
       parameterChanges},
      {"a parameter deleted", nullptr,
       [&shown] {
         // Only "Длина" is passed, so storing against `shown` removes "Ширина".
         TFxFieldHeaderList rows;
         AddHeader(rows, 2, "Длина", "10");
         return StoreShownParams("USDB", 7, 50, &rows, &shown, 50);
       },
       parameterChanges},
      {"a view replaced after its question",
       [&stamp] { EXPECT_TRUE(GetViewStamp("USDB", 50, 1, &stamp) && !stamp.IsEmpty()) << stamp.str(); },
       view(50, 1), objectChanges(geometry)},
      {"a view stored where the size held none",
       [&stamp] { EXPECT_TRUE(GetViewStamp("USDB", 50, 2, &stamp) && stamp.IsEmpty()) << stamp.str(); },
       view(50, 2), objectChanges(geometry)},
      {"a new size of an object", [&stamp] { stamp.Empty(); }, view(0, 1), objectChanges(geometry)},
      {"a group renamed", nullptr, [] { return UpdateShownGroup("USDB", 8, "Опоры", "A-name"); }, groupChanges(tree)},
      {"a group deleted after its question",
       [&counted, &subgroups] {
         // The question records the objects found only in group 8 and its subgroups. The delete
         // compares them with what the base holds when it runs.
         EXPECT_TRUE(GetGroupOwnObjects("USDB", &counted, 8));
         EXPECT_TRUE(GetGroupSubgroups("USDB", &subgroups, 8));
       },
       [&counted, &subgroups] { return DeleteShownGroup("USDB", 8, "Опоры", &counted, &subgroups); },
       groupChanges("группа не удалена, дерево прочитано заново.")},
      {"an object deleted", nullptr, [] { return DeleteShownObject("USDB", 7, "Узел5", 8); }, objectChanges(tree)},
      {"an object added to the favourites", nullptr, [] { return AddShownFavorite("USDB", 7, "Узел5") != 0; },
       objectChanges(tree)},
      {"an object taken from the favourites", nullptr, [] { return RemoveShownFavorite("USDB", 5, "Общий") != 0; },
       {{"deleted", [] { DeleteObjectDb("USDB", 5); },
         "Объект 5 «Общий» в базе данных «{f}» удален другой программой: " + std::string(tree)},
        {"deleted, another made",
         [] {
           // The new "Общий" is filed into group 8 and made a favourite, so a favourite under that
           // name exists again, but with a new key.
           DeleteObjectDb("USDB", 5);
           InsertToFavorites("USDB", InsertObjectName("USDB", "Общий", "", "", 8));
         },
         "Объект 5 «Общий» в базе данных «{f}» удален другой программой: " + std::string(tree)},
        {"renamed", sql("UPDATE a210 SET a1 = 'Общий1' WHERE a0 = 5;"),
         "Объект 5 «Общий» в базе данных «{f}» переименован другой программой в «Общий1»: " + std::string(tree)}}},
      // The name of the group a new row is filed under, as its node showed it.
      {"a group made under a group", nullptr, [] { return InsertShownGroup("USDB", "NG", 8, "Опоры") != 0; },
       groupChanges("группа не записана.")},
      {"an object stored into a group", nullptr,
       [] {
         // The last argument before the empty one is the group name as its node showed it; a
         // renamed or recreated group must refuse.
         TGeoBlock block;
         OneLine(block, 0, 0, "Новый", 1);
         return InsertShownGeoBlock("USDB", 8, &block, "", nullptr, nullptr, 0, "Опоры", "") != 0;
       },
       groupChanges(geometry)},
  };
  // What changed besides the row's deletion or name, for the steps whose
  // row holds more: a view replaced or stored, objects filed into a group
  // or out of it while its question was open.
  writers[6].changes.push_back({"replaced", [] {
                                  // Another run stores the front view of size 50 again after the
                                  // question read its stamp.
                                  TGeoBlock block;
                                  OneLine(block, 7, 50, "Узел5", 1);
                                  InsertGeoBlock("USDB", 0, &block);
                                },
                                "Вид спереди подтипа 50 в базе данных «{f}» заменен другой программой: " +
                                    std::string(geometry)});
  // Removes view 70 and its items directly, without any writer.
  writers[6].changes.push_back({"deleted by hand",
                                sql("DELETE FROM a0920 WHERE it01 = 70; DELETE FROM a5720 WHERE o0 = 70;"),
                                "Вид спереди подтипа 50 в базе данных «{f}» удален другой программой: " +
                                    std::string(geometry)});
  // Another run stores a back view after the question found none.
  writers[7].changes.push_back({"stored", [] {
                                  TGeoBlock block;
                                  OneLine(block, 7, 50, "Узел5", 2);
                                  InsertGeoBlock("USDB", 0, &block);
                                },
                                "Вид сзади подтипа 50 в базе данных «{f}» сохранен другой программой: " +
                                    std::string(geometry)});
  // "Узел6" goes only into group 8, so the count of objects found only there goes from 1 to 2.
  writers[10].changes.push_back(
      {"an object filed into it", [] { InsertObjectName("USDB", "Узел6", "", "", 8); },
       group + "изменена другой программой, пока шел вопрос: объектов, которые есть только в ней и в ее "
               "подгруппах, теперь 2, а не 1 (добавлены: «Узел6»): группа не удалена, дерево прочитано заново."});
  // Filing object 7 into group 3 as well takes it out of the objects found only in group 8, so the
  // count goes from 1 to 0.
  writers[10].changes.push_back(
      {"its object filed elsewhere too", sql("INSERT INTO a220 (a0, b0) VALUES (7, 3);"),
       group + "изменена другой программой, пока шел вопрос: объектов, которые есть только в ней и в ее "
               "подгруппах, теперь 0, а не 1 (больше не только в ней: «Узел5»): группа не удалена, дерево "
               "прочитано заново."});
  // The groups below, as the question read them.
  const std::string asked = group + "изменена другой программой, пока шел вопрос: ее подгруппы не те, что были (";
  // Each subgroup change ends with this tail; only the part naming what changed below "Низ"
  // differs.
  const std::string unasked = "): группа не удалена, дерево прочитано заново.";
  // "B-sub" is filed under "Низ" (4), one level below group 8. Changes deeper than the group's
  // direct children count too.
  writers[10].changes.push_back(
      {"a group filed below it", [] { InsertGroup("USDB", "B-sub", 4); }, asked + "добавлены: «B-sub»" + unasked});
  // The rename is applied to group 4, the subgroup "Низ", not to group 8.
  writers[10].changes.push_back(
      {"a group below renamed", [] { UpdateGroup("USDB", "B-name", 4); }, asked + "переименованы: «Низ» в «B-name»" + unasked});
  // Deleting group 4 makes the subgroups the question read differ.
  writers[10].changes.push_back(
      {"a group below deleted", [] { DeleteGroup("USDB", 4); }, asked + "удалены: «Низ»" + unasked});
  // Moves "Низ" under group 3, so it leaves group 8's subtree without being deleted.
  writers[10].changes.push_back({"a group below moved out", sql("UPDATE a718 SET ip = 3 WHERE ia = 4;"),
                                 asked + "перенесены из нее: «Низ»" + unasked});
  // Deleting object 7 leaves group 8 with no objects found only there.
  writers[10].changes.push_back(
      {"its object deleted", [] { DeleteObjectDb("USDB", 7); },
       group + "изменена другой программой, пока шел вопрос: объектов, которые есть только в ней и в ее "
               "подгруппах, теперь 0, а не 1 (удалены: «Узел5»): группа не удалена, дерево прочитано заново."});
  // The object is moved from group 8 into group 3, not deleted. The delete writer, told group 8,
  // refuses because the object is no longer filed there.
  writers[11].changes.push_back({"moved",
                                 sql("DELETE FROM a220 WHERE a0 = 7; INSERT INTO a220 (a0, b0) VALUES (7, 3);"),
                                 node + "убран другой программой из группы 8: " + tree});

  // The object's layer link the book's "Сохранить по умолчанию" replaces, as
  // the properties dialog showed it: "Узел5" on "Железобетон", "Верхний" on none.
  const std::string link7 = "Слой объекта 7 в базе данных «{f}» изменен другой программой: ";
  // The "Сохранить по умолчанию" writers end their messages with this tail.
  const char* linkTail = ": слой объекта не записан.";
  // Object 7 is shown tied to "Железобетон". The step asks to tie it to layer 1 ("0").
  writers.push_back(
      {"an object's layer link replaced as the book's default", nullptr,
       [] { return UpdateShownObjectLayer("USDB", 7, 1, "0", "Железобетон"); },
       {{"tied to another layer",
         [] {
           // The layer is made before the object is tied to it, so the link names a layer that
           // exists.
           InsertLayer("USDB", "Чужой");
           UpdateObjectLayer("USDB", 7, "Чужой");
         },
         link7 + "теперь «Чужой», а был «Железобетон»" + linkTail},
        {"its layer renamed", [] { UpdateLayer("USDB", 4, "Бетон"); },
         link7 + "теперь «Бетон», а был «Железобетон»" + linkTail},
        {"its layer deleted", [] { DeleteLayer("USDB", 4); },
         link7 + "теперь не задан, а был «Железобетон»" + linkTail}}});
  // Object 6 is shown with no layer link, so any link made since refuses the step.
  writers.push_back({"an object's first layer link as the book's default", nullptr,
                     [] { return UpdateShownObjectLayer("USDB", 6, 1, "0", ""); },
                     {{"tied since", [] { UpdateObjectLayer("USDB", 6, "Железобетон"); },
                       "Слой объекта 6 в базе данных «{f}» изменен другой программой: теперь «Железобетон», а не был "
                       "задан" +
                           std::string(linkTail)}}});

  // Every change is tried against every writer, and each case starts from an empty, freshly seeded
  // base.
  for (const Writer& writer : writers) {
    for (const Change& change : writer.changes) {
      SCOPED_TRACE(std::string(writer.step) + ", the row " + change.what);
      Seed(m_user, kEmpty);
      Seed(m_user, kCatalog);
      // The show step runs before the change, as the user's dialog or list reads before another
      // run acts.
      if (writer.show) writer.show();
      change.run();
      // The dump is taken after the change, so the comparison below sees only what the act wrote.
      const std::string before = Dump(m_user);
      m_ui.ClearLog();
      // Failures are counted from here, so ones raised by the seeding or the change are excluded.
      const unsigned long failures = kvx::GetStoreFailureCount();
      // The act must refuse, write nothing, and show exactly one box whose message names the
      // change.
      EXPECT_FALSE(writer.act());
      EXPECT_EQ(Dump(m_user), before);
      ASSERT_EQ(Boxes(), 1u) << LastBox();
      EXPECT_EQ(LastBox(), WithFile(change.said, m_user));
      // The refusal must be counted exactly once.
      EXPECT_EQ(kvx::GetStoreFailureCount(), failures + 1);
      // Told: a caller adds no box of its own.
      EXPECT_TRUE(kvx::StoreFailuresToldSince(failures));
    }
  }

  // As shown, each writes.
  for (const Writer& writer : writers) {
    // Without a change, each writer must store and show no box. This shows the refusals above come
    // from the changes, not from the steps themselves.
    SCOPED_TRACE(writer.step);
    Seed(m_user, kEmpty);
    Seed(m_user, kCatalog);
    if (writer.show) writer.show();
    m_ui.ClearLog();
    // The show step runs first here too, because some acts read what it filled in, such as stamp
    // or counted.
    EXPECT_TRUE(writer.act());
    EXPECT_EQ(Boxes(), 0u) << LastBox();
  }
}

// A write the base itself fails (here a trigger, as a disk or SQL error
// would) is a failed store its box did not explain in the step's words: the
// caller still tells its own.
TEST_F(CatalogTest, AWriteTheBaseFailedIsNoRefusalToldInTheStepsWords) {
  // Kept row 7 to layer 4 is unchanged, so only the trigger can fail the step.
  Seed(m_user, kEmpty);
  Seed(m_user, kCatalog);
  // The trigger aborts every update of a222, so the layer link write fails inside the base itself.
  Seed(m_user, "CREATE TRIGGER keep_link BEFORE UPDATE ON a222 BEGIN SELECT RAISE(ABORT, 'kept'); END;");
  const std::string before = Dump(m_user);
  m_ui.ClearLog();
  const unsigned long failures = kvx::GetStoreFailureCount();
  // The shown link matches the base, so no refusal applies; the failure comes from the trigger
  // alone.
  EXPECT_FALSE(UpdateShownObjectLayer("USDB", 7, 1, "0", "Железобетон"));
  EXPECT_EQ(Dump(m_user), before);
  // At least one box is expected, since the text of the base's error is not checked.
  EXPECT_GE(Boxes(), 1u);
  EXPECT_GT(kvx::GetStoreFailureCount(), failures);
  // The failure is counted but not marked as told, so the caller still shows its own box.
  EXPECT_FALSE(kvx::StoreFailuresToldSince(failures)) << LastBox();
}

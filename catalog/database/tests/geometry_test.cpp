// Geometry of the coded tables through the exports: a block stored by
// InsertGeoBlock (every row it writes) and read back by GetGeometryBlock, a
// view stored again, refused blocks, a failed row and a held database that
// leave nothing behind, the lists of views, scope points and variants, and
// the renumbering of scope points.
#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "adapters.h"
#include "data/ado.h"
#include "fixture.h"

using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::IGeoPoint;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoItem;

namespace {

// Rows already in the tables, so that every new key is the largest plus one
// and the view's key needs more than 16 bits.
constexpr const char* kExisting = R"(
  INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'Балки');
  INSERT INTO a210 (a0, a1) VALUES (5, 'Старый');
  INSERT INTO a192 (s0, a0, a01, a1) VALUES (7, 5, 1, 'старый');
  INSERT INTO a5720 (o0, s0, kg0) VALUES (70000, 7, 1);
  INSERT INTO a1916 (sp0, sp01, ki0) VALUES (10, 70000, 2);
  INSERT INTO a0716 (pp0, pp01, sp0) VALUES (20, 70000, 10);
  INSERT INTO a0920 (it0, it01, kt0) VALUES (30, 70000, 3);
  INSERT INTO k212 (kt0, kt1) VALUES (1, 'Металл');
)";

// A beam's view: an insertion point and a direction point, a node on each,
// a dashed line between the nodes and a field to fill in at the first.
std::unique_ptr<TGeoBlock> BeamBlock() {
  auto block = std::make_unique<TGeoBlock>();
  block->GetExtData()->SetCaption("Балка Б1");
  block->GetExtData()->SetComment("L=6000");
  block->SetIntValue3(2);
  block->GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  block->GetScopePointBlock()->AddScopePoint(0, 2, 4, 6000, 0, 0, 1, 3, 7, 9);
  block->GetPointsBlock()->SetPoint(5, 1, 0, 0, 100, 0);
  block->GetPointsBlock()->SetPoint(6, 2, 1, 0, 100, 0);
  TGeoItem line;
  line.SetType(GEOTYPE_DEFINITION::GEO_ITEM_LINE);
  line.SetId(1);
  line.GetPointRefs()->SetAt(1, 5);
  line.GetPointRefs()->SetAt(2, 6);
  line.GetTraits()->SetColorIndex(3);
  line.GetTraits()->SetMainLineTypeName("DASHED");  // line weight stays -1, by layer
  block->AddItemCopy(&line);
  TGeoItem text;
  text.SetType(GEOTYPE_DEFINITION::GEO_ITEM_TEXT);
  text.SetId(2);
  text.SetText("XXXXX");
  text.GetPointRefs()->SetAt(1, 5);
  text.GetPointRefs()->SetAt(2, 99);  // a point without a node: no row
  text.GetTraits()->SetMainLineWeight(50);
  text.GetTraits()->SetTextStyleName("GOST B");
  text.GetTraits()->SetTextHeight(3.5);
  text.GetTraits()->SetTextRotation(0.5);
  text.GetTraits()->SetTextWidthFactor(0.8);
  text.GetTraits()->SetTextVerticalMode(1);
  text.GetTraits()->SetTextHorizontalMode(2);
  block->AddItemCopy(&text);
  return block;
}

// The rows of every geometry table and of the object, for "nothing changed".
std::string Everything(const std::string& db) {
  std::string out;
  for (const char* table : {"a210", "a220", "a192", "a5720", "a1916", "a0716", "a0920", "a0920e", "a0922e", "a2907"}) {
    out += std::string(table) + ":" + kvx::testing::Rows(db, std::string("SELECT count(*) FROM ") + table) + " ";
  }
  return out;
}

std::string PointText(IGeoPoint* p) {
  char text[160];
  std::snprintf(text, sizeof text, "%d:%d@%g,%g,%g~%u/%u/%d/%d", p->GetId(), p->GetInputType(), p->GetX(), p->GetY(),
                p->GetZ(), p->GetLink(), p->GetArr(), p->GetAlt(), p->GetSubsTo());
  return text;
}

std::string Refs(IGeoItem* item) {
  std::string out;
  auto* refs = item->GetPointRefs();
  for (POSITION pos = refs->GetStartPosition(); pos != nullptr;) {
    DWORD index = 0, key = 0;
    refs->GetNextAssoc(pos, index, key);
    out += std::to_string(index) + ">" + std::to_string(key) + " ";
  }
  return out;
}

}  // namespace

TEST_F(CatalogTest, AStoredBlockWritesEveryRowAndReadsBackTheSame) {
  Seed(m_arm, kExisting);
  auto block = BeamBlock();
  ASSERT_EQ(InsertGeoBlock("ARM", 3, block.get()), 6);
  EXPECT_EQ(Boxes(), 0u) << LastBox();

  // The object in its group, its variant named by the comment, the view.
  EXPECT_EQ(Rows(m_arm, "SELECT a0, a1, a2 FROM a210 WHERE a0 = 6"), "6|Балка Б1|");
  EXPECT_EQ(Rows(m_arm, "SELECT a0, b0 FROM a220"), "6|3");
  EXPECT_EQ(Rows(m_arm, "SELECT s0, a0, a01, a1 FROM a192 WHERE a0 = 6"), "8|6|1|L=6000");
  EXPECT_EQ(Rows(m_arm, "SELECT o0, s0, kg0 FROM a5720 WHERE s0 = 8"), "70001|8|2");
  // Scope points keep their order keys (spx) and links; nodes refer to the
  // new keys of their scope points.
  EXPECT_EQ(Rows(m_arm, "SELECT sp0, sp01, ki0, sp1, sp2, sp3, spa, spd, spl, sps, spo, spx, spxo FROM a1916"
                        " WHERE sp01 = 70001 ORDER BY sp0"),
            "11|70001|2|0|0|0|0|0|0|0|0|1|0; 12|70001|4|6000|0|0|3|0|7|9|0|2|1");
  EXPECT_EQ(Rows(m_arm, "SELECT pp0, pp01, sp0, pp1, pp2, pp3, spd, spxo FROM a0716 WHERE pp01 = 70001 ORDER BY pp0"),
            "21|70001|11|0|100|0|0|1; 22|70001|12|0|100|0|1|2");
  // Items with colour, line type and weight as they are (-1: by layer).
  EXPECT_EQ(Rows(m_arm, "SELECT it0, it01, kt0, itx, itc, itl, itw FROM a0920 WHERE it01 = 70001 ORDER BY it0"),
            "31|70001|3|0|3|DASHED|-1; 32|70001|7|0|256|default|50");
  EXPECT_EQ(Rows(m_arm, "SELECT it0, ite, itz FROM a0920e"), "32||5");  // a field: empty, five reserved
  EXPECT_EQ(Rows(m_arm, "SELECT it0, ts, th, tob, tr, twf, vmd, hmd FROM a0922e"), "32|GOST B|3.5|0|0.5|0.8|1|2");
  EXPECT_EQ(Rows(m_arm, "SELECT r0, r1, r3 FROM a2907 ORDER BY r0, r3"), "31|21|1; 31|22|2; 32|21|1");
  EXPECT_EQ(Rows(m_gbases, "SELECT c1, c3, c4, c5, c7 FROM c000"), "obj6|RNM.DLL|6|ObjectCreate|4");
  // The block now names the object and the variant; its points their keys.
  EXPECT_EQ(block->GetType(), 6u);
  EXPECT_EQ(block->GetSubtype(), 8u);
  EXPECT_EQ(block->GetScopePointBlock()->GetScopePointId(2), 12);

  ASSERT_TRUE(UpdateObjectLayer("ARM", 6, "Металл"));
  TGeoBlock* read = GetGeometryBlock("ARM", 70001, 8, 6);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetType(), 6u);
  EXPECT_EQ(read->GetSubtype(), 8u);
  EXPECT_EQ(read->GetExtData()->GetCaption(), " Балка Б1 ");
  EXPECT_EQ(read->GetTraits()->GetLayerName(), "Металл");
  auto* scope = read->GetScopePointBlock();
  ASSERT_EQ(scope->GetCount(), 2);
  EXPECT_EQ(PointText(scope->GetScopePoint(1)), "11:2@0,0,0~0/0/0/0");
  EXPECT_EQ(PointText(scope->GetScopePoint(2)), "12:4@6000,0,0~1/3/7/9");
  auto* nodes = read->GetPointsBlock();
  ASSERT_EQ(nodes->GetCount(), 2);
  EXPECT_EQ(nodes->GetPoint(21)->GetY(), 100);
  EXPECT_EQ(nodes->GetPoint(22)->GetLink(), 2);
  IGeoItem* line = read->GetItemCollection()->GetItem(31);
  IGeoItem* text = read->GetItemCollection()->GetItem(32);
  ASSERT_TRUE(line && text);
  EXPECT_EQ(line->GetType(), 3u);
  EXPECT_EQ(Refs(line), "1>21 2>22 ");
  EXPECT_EQ(line->GetTraits()->GetColorIndex(), 3);
  EXPECT_EQ(line->GetTraits()->GetMainLineWeight(), -1);
  EXPECT_EQ(line->GetTraits()->GetMainLineTypeName(), "DASHED");
  EXPECT_EQ(text->GetType(), 7u);
  EXPECT_EQ(Refs(text), "1>21 ");
  EXPECT_EQ(text->GetText(), "");
  EXPECT_EQ(text->GetTextLength(), 5);
  EXPECT_EQ(text->GetTraits()->GetTextStyleName(), "GOST B");
  EXPECT_EQ(text->GetTraits()->GetTextHeight(), 3.5);
  EXPECT_EQ(text->GetTraits()->GetTextRotation(), 0.5);
  EXPECT_EQ(text->GetTraits()->GetTextWidthFactor(), 0.8);
  EXPECT_EQ(text->GetTraits()->GetTextVerticalMode(), 1);
  EXPECT_EQ(text->GetTraits()->GetTextHorizontalMode(), 2);
  // The node's direction reaches the caller through the block's copy.
  ASSERT_NE(read->GetPointsBlock()->GetPoint(22), nullptr);
  EXPECT_EQ(read->GetPointsBlock()->GetPoint(22)->GetDirection(), 1);
  FreeGeoBlock(read);

  // Nothing for a view, or a size, of 0, or a view without rows: an empty block.
  for (auto [view, size] : {std::pair{0, 8}, std::pair{70001, 0}, std::pair{424242, 8}}) {
    read = GetGeometryBlock("ARM", view, size, 6);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEmpty()) << view << "/" << size;
    EXPECT_EQ(read->GetType(), 0u);
    FreeGeoBlock(read);
  }
  FreeGeoBlock(nullptr);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

TEST_F(CatalogTest, AViewStoredAgainKeepsItsKeyAndOnlyTheNewGeometry) {
  Seed(m_arm, kExisting);
  auto first = BeamBlock();
  ASSERT_EQ(InsertGeoBlock("ARM", 3, first.get()), 6);

  TGeoBlock again;  // object 6, size 8, the same view: one point, one line
  again.SetType(6);
  again.SetSubtype(8);
  again.SetIntValue3(2);
  again.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  again.GetPointsBlock()->SetPoint(1, 1, 0, 10, 0, 0);
  again.GetPointsBlock()->SetPoint(2, 1, 0, 20, 0, 0);
  again.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, nullptr, "", 0);
  again.GetItemCollection()->GetItem(1)->GetPointRefs()->SetAt(1, 1);
  again.GetItemCollection()->GetItem(1)->GetPointRefs()->SetAt(2, 2);
  ASSERT_EQ(InsertGeoBlock("ARM", 3, &again), 6);
  EXPECT_EQ(Rows(m_arm, "SELECT o0, s0, kg0 FROM a5720 WHERE s0 = 8"), "70001|8|2");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a192 WHERE a0 = 6"), "1");
  // New keys above every key given: the old rows' keys stay theirs, so the
  // view's stamp changes with its geometry.
  EXPECT_EQ(Rows(m_arm, "SELECT sp0, spx FROM a1916 WHERE sp01 = 70001"), "13|1");
  EXPECT_EQ(Rows(m_arm, "SELECT pp0, sp0, pp1 FROM a0716 WHERE pp01 = 70001"), "23|13|10; 24|13|20");
  EXPECT_EQ(Rows(m_arm, "SELECT it0, kt0 FROM a0920 WHERE it01 = 70001"), "33|3");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a0920e"), "0");  // the old text went with its item
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a0922e"), "0");
  EXPECT_EQ(Rows(m_arm, "SELECT r0, r1, r3 FROM a2907"), "33|23|1; 33|24|2");
  // The untouched view of object 5 keeps its rows.
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a1916 WHERE sp01 = 70000"), "1");

  // A caption with the object and no size: a new size of the object, the next in order.
  TGeoBlock variant;
  variant.GetExtData()->SetCaption("Балка Б1");
  variant.SetType(6);
  variant.SetIntValue3(1);
  variant.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_EQ(InsertGeoBlock("ARM", 3, &variant), 6);
  EXPECT_EQ(Rows(m_arm, "SELECT s0, a01, a1 FROM a192 WHERE a0 = 6 ORDER BY s0"), "8|1|L=6000; 9|2|Балка Б1");
  EXPECT_EQ(Rows(m_arm, "SELECT o0, kg0 FROM a5720 WHERE s0 = 9"), "70002|1");
  EXPECT_EQ(Rows(m_gbases, "SELECT count(*) FROM c000"), "1");  // the object keeps its one command
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// A block that cannot be stored writes nothing: no object, no command row.
TEST_F(CatalogTest, ARefusedOrFailedBlockLeavesNothingBehind) {
  Seed(m_arm, kExisting);
  const std::string before = Everything(m_arm);
  const char* bad = "Неверный набор входных параметров для функции записи геометрии";
  struct Case {
    const char* what;
    const char* caption;
    DWORD type, subtype;
    int view;
    bool empty;
  } cases[] = {
      {"empty block", "Балка", 0, 0, 2, true},
      {"no caption, new object", "", 0, 0, 2, false},
      {"no caption, no size", "", 5, 0, 2, false},
      {"no view kind", "Балка", 0, 0, 0, false},
      {"view kind 7", "Балка", 5, 7, 7, false},
  };
  for (const Case& c : cases) {
    m_ui.ClearLog();
    TGeoBlock block;
    block.GetExtData()->SetCaption(c.caption);
    block.SetType(c.type);
    block.SetSubtype(c.subtype);
    block.SetIntValue3(c.view);
    if (!c.empty) block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(InsertGeoBlock("ARM", 3, &block), 0) << c.what;
    ASSERT_EQ(Boxes(), 1u) << c.what;
    EXPECT_EQ(LastBox(), bad) << c.what;
    EXPECT_EQ(Everything(m_arm), before) << c.what;
  }

  // A row refused in the middle of the write takes every row with it.
  Seed(m_arm, "CREATE TRIGGER no_styles BEFORE INSERT ON a0922e BEGIN SELECT RAISE(ABORT, 'нет места'); END;");
  m_ui.ClearLog();
  auto block = BeamBlock();
  EXPECT_EQ(InsertGeoBlock("ARM", 3, block.get()), 0);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_NE(LastBox().find("Ошибка записи"), std::string::npos) << LastBox();
  EXPECT_EQ(Everything(m_arm), before);
  EXPECT_EQ(block->GetType(), 0u);
  EXPECT_EQ(Rows(m_gbases, "SELECT count(*) FROM c000"), "0");
}

// Another program writing the file: the write answers once and ends.
TEST_F(CatalogTest, ADatabaseHeldByAnotherProgramAnswersOnceAndTheCallEnds) {
  Seed(m_arm, kExisting);
  const std::string before = Everything(m_arm);
  {
    ADODB::Connection other;
    other.Open(kvx::testing::JetConnectionString(m_arm).c_str());
    other.BeginTrans();
    other.Execute("UPDATE a718 SET a1 = 'занято'");
    auto block = BeamBlock();
    EXPECT_EQ(InsertGeoBlock("ARM", 3, block.get()), 0);
    TFxFieldHeaderList params;
    TFxFieldHeader header;
    for (const char* name : {"h", "b", "s"}) {
      header.SetHeader(name);
      header.SetValue("1");
      params.Add(&header);
    }
    EXPECT_FALSE(InsertObjectParams("ARM", 5, 7, &params));
    ASSERT_EQ(Boxes(), 2u);  // one for each call, not one for each step
    for (const auto& box : m_ui.Boxes()) {
      EXPECT_NE(box.text.find("используется другой программой"), std::string::npos) << box.text;
    }
    other.RollbackTrans();
  }
  EXPECT_EQ(Everything(m_arm), before);
  EXPECT_EQ(Rows(m_gbases, "SELECT count(*) FROM c000"), "0");

  // A program that holds the file whole: the parameter grid, whose fill falls
  // back to a second reading, also answers once.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(m_arm.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; UPDATE a718 SET a1 = 'занято';", nullptr, nullptr, nullptr), SQLITE_OK);
  m_ui.ClearLog();
  CListCtrl grid;
  MakeList(grid);
  FillAttributesFields("ARM", &grid, 5, 7);
  EXPECT_EQ(Boxes(), 1u);
  sqlite3_close(holder);  // rolls back

  m_ui.ClearLog();
  auto block = BeamBlock();
  EXPECT_EQ(InsertGeoBlock("ARM", 3, block.get()), 6);  // the next call works again
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// The object's command row lies in another file (gbases.db for "ARM"): a
// write that cannot store it stores nothing in either file, and a write the
// objects base cannot commit takes its command row back.
TEST_F(CatalogTest, AWriteThatCannotStoreItsCommandRowStoresNothingInEitherFile) {
  Seed(m_arm, kExisting);
  const std::string before = Everything(m_arm);
  auto held = [&](const std::string& db, const char* sql, const char* why) {
    SCOPED_TRACE(why);
    m_ui.ClearLog();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    auto block = BeamBlock();
    EXPECT_EQ(InsertGeoBlock("ARM", 3, block.get()), 0);
    EXPECT_EQ(block->GetType(), 0u);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_NE(LastBox().find("используется другой программой"), std::string::npos) << LastBox();
    sqlite3_close(holder);  // rolls back
    EXPECT_EQ(Everything(m_arm), before);
    EXPECT_EQ(Rows(m_gbases, "SELECT count(*) FROM c000"), "0");
  };
  held(m_gbases, "BEGIN EXCLUSIVE; UPDATE c000 SET c1 = c1;", "the command file held");
  held(m_gbases, "BEGIN IMMEDIATE; UPDATE c000 SET c1 = c1;", "the command file written by another program");
  held(m_arm, "BEGIN; SELECT count(*) FROM a210;", "the objects base read by another program until after the commit");

  // The command file refuses the row.
  Seed(m_gbases, "CREATE TRIGGER no_rows BEFORE INSERT ON c000 BEGIN SELECT RAISE(ABORT, 'нет'); END;");
  m_ui.ClearLog();
  auto block = BeamBlock();
  EXPECT_EQ(InsertGeoBlock("ARM", 3, block.get()), 0);
  EXPECT_EQ(Boxes(), 1u) << LastBox();
  EXPECT_EQ(Everything(m_arm), before);
  Seed(m_gbases, "DROP TRIGGER no_rows;");

  // Then the write is whole: the object with its command row.
  m_ui.ClearLog();
  block = BeamBlock();
  EXPECT_EQ(InsertGeoBlock("ARM", 3, block.get()), 6);
  EXPECT_EQ(Rows(m_gbases, "SELECT c1, c4 FROM c000"), "obj6|6");
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// A new object takes an id that no command row of its command file names,
// whatever the row is: its own base's, another base's sharing the file, or
// one left by a store that ended between its two commits. Every row stays
// as it was; ids outside the objects' range (the user base's import command)
// and rows of no object (a menu's) do not count. The row of an object that
// is there stays when a view is added to it.
TEST_F(CatalogTest, ANewObjectTakesAnIdThatNoCommandRowNames) {
  struct Case {
    const char* key;
    std::string base, commands;
  } cases[] = {{"ARM", m_arm, m_gbases}, {"USDB", m_user, m_user}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Seed(c.base, kExisting);
    Seed(c.commands,
         "INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES (1, 'obj5', 'obj5', 'RNM.DLL', 5, 'ObjectCreate', '', 4),"
         " (2, 'obj6', 'obj6', 'OBJIN.DLL', 6, 'SImport', 'оставлена', 5), (3, 'menu', 'menu', '', 0, 'REGEN', '', 1001),"
         " (7, 'obj9', 'kxOther', 'RNM.DLL', 9, 'FormatCreate', 'другой базы', 4),"
         " (5, 'kxUserImport', 'kxUserImport', 'OBJIN.DLL', 268435455, 'UImport', '', 5);");
    const std::string rows = Rows(c.commands, "SELECT * FROM c000 ORDER BY c0");
    m_ui.ClearLog();
    auto block = BeamBlock();
    ASSERT_EQ(InsertGeoBlock(c.key, 3, block.get()), 10);  // above 9, named by the command file
    EXPECT_EQ(Boxes(), 0u) << LastBox();
    EXPECT_EQ(Rows(c.commands, "SELECT * FROM c000 WHERE c0 <> 8 ORDER BY c0"), rows);
    EXPECT_EQ(Rows(c.commands, "SELECT c0, c1, c2, c3, c4, c5, c6, c7 FROM c000 WHERE c0 = 8"),
              "8|obj10|obj10|RNM.DLL|10|ObjectCreate|Создание объекта #10|4");

    // The base ahead of its command file: its own largest id plus one.
    Seed(c.base, "INSERT INTO a210 (a0, a1) VALUES (40, 'Сорок');");
    block = BeamBlock();
    EXPECT_EQ(InsertGeoBlock(c.key, 3, block.get()), 41);
    // An object made by its name alone keeps clear of the rows as well.
    Seed(c.commands, "INSERT INTO c000 (c0, c1, c4) VALUES (20, 'obj60', 60);");
    EXPECT_EQ(InsertObjectName(c.key, "Без геометрии", "", "", 3), 61);

    // A view added to the stored object 5 keeps its row.
    block = BeamBlock();
    block->SetType(5);
    block->SetSubtype(7);
    block->SetIntValue3(3);
    ASSERT_EQ(InsertGeoBlock(c.key, 3, block.get()), 5);
    EXPECT_EQ(Rows(c.commands, "SELECT c0 FROM c000 WHERE c4 = 5"), "1");
    EXPECT_EQ(Boxes(), 0u) << LastBox();
  }
}

// A block for an object or a size that does not exist would leave rows that a
// later object under that key inherits: it is refused and writes nothing.
TEST_F(CatalogTest, ABlockForAnObjectOrSizeThatDoesNotExistIsRefused) {
  Seed(m_arm, kExisting);
  Seed(m_arm, "INSERT INTO a210 (a0, a1) VALUES (40, 'Сорок');");
  const std::string before = Everything(m_arm);
  struct Case {
    const char* caption;
    DWORD type, subtype;
    const char* named;
  } cases[] = {
      {"", 40, 999, "Подтип 999 объекта 40"},  // no such size
      {"", 40, 7, "Подтип 7 объекта 40"},      // the size of another object
      {"Балка", 777, 0, "Объект 777"},         // a new size of no object
      {"", 777, 7, "Объект 777"},              // no object at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.subtype));
    m_ui.ClearLog();
    TGeoBlock block;
    block.GetExtData()->SetCaption(c.caption);
    block.SetType(c.type);
    block.SetSubtype(c.subtype);
    block.SetIntValue3(1);
    block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(InsertGeoBlock("ARM", 3, &block), 0);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_NE(LastBox().find(c.named), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find("не найден"), std::string::npos) << LastBox();
    EXPECT_EQ(Everything(m_arm), before);
    EXPECT_EQ(Rows(m_gbases, "SELECT count(*) FROM c000"), "0");
  }
}

// Storing a view's row again under its key (the adapter's single-row insert)
// keeps the geometry that hangs on that key.
TEST_F(CatalogTest, AViewRowStoredAgainKeepsItsGeometry) {
  Seed(m_arm, kExisting);
  const std::string before = Everything(m_arm);
  EXPECT_EQ(FxDataServices::FxDataAdapterX().InsertGeometryView("ARM", 7, 0, 1), 70000);
  EXPECT_EQ(Everything(m_arm), before);
  EXPECT_EQ(Rows(m_arm, "SELECT o0, s0, kg0 FROM a5720"), "70000|7|1");
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// Texts, keys and modes as they are: a field to fill in is "XX" in any case
// and reserves its characters, not its bytes; item keys above 16 bits and a
// negative vertical mode read back whole.
TEST_F(CatalogTest, TextsItemKeysAndModesKeepTheirValuesThroughAStore) {
  Seed(m_arm, kExisting);
  Seed(m_arm, "INSERT INTO a0920 (it0, it01, kt0) VALUES (70000, 70000, 3);");
  TGeoBlock block;
  block.SetType(5);
  block.SetSubtype(7);
  block.SetIntValue3(2);
  block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  block.GetPointsBlock()->SetPoint(1, 1, 0, 0, 0, 0);
  const char* texts[] = {"ширина xx", "Марка X1X", "№ Xx"};
  for (DWORD id = 1; id <= 3; ++id) {
    TGeoItem text;
    text.SetType(GEOTYPE_DEFINITION::GEO_ITEM_TEXT);
    text.SetId(id);
    text.SetText(texts[id - 1]);
    text.GetPointRefs()->SetAt(1, 1);
    text.GetTraits()->SetTextVerticalMode(id == 2 ? -1 : 3);
    block.AddItemCopy(&text);
  }
  ASSERT_EQ(InsertGeoBlock("ARM", 3, &block), 5);
  EXPECT_EQ(Rows(m_arm, "SELECT it0, ite, itz FROM a0920e ORDER BY it0"),
            "70001||9; 70002|Марка X1X|9; 70003||4");
  EXPECT_EQ(Rows(m_arm, "SELECT vmd FROM a0922e ORDER BY it0"), "3; -1; 3");

  TGeoBlock* read = GetGeometryBlock("ARM", 70001, 7, 5);
  ASSERT_NE(read, nullptr);
  auto* items = read->GetItemCollection();
  EXPECT_EQ(items->GetItem(70001 & 0xFFFF), nullptr);  // no key cut to 16 bits
  ASSERT_NE(items->GetItem(70002), nullptr);
  EXPECT_EQ(items->GetItem(70002)->GetText(), "Марка X1X");
  EXPECT_EQ(items->GetItem(70002)->GetTraits()->GetTextVerticalMode(), -1);
  ASSERT_NE(items->GetItem(70001), nullptr);
  EXPECT_EQ(items->GetItem(70001)->GetText(), "");
  EXPECT_EQ(items->GetItem(70001)->GetTextLength(), 9);
  EXPECT_EQ(items->GetItem(70001)->GetTraits()->GetTextVerticalMode(), 3);
  FreeGeoBlock(read);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

TEST_F(CatalogTest, ViewsScopePointsAndSizesAreListedWithTheirWholeIds) {
  Seed(m_arm, R"(
    INSERT INTO a192 (s0, a0, a01, a1) VALUES (9, 4, 2, 'второй'), (8, 4, 1, 'первый'), (12, 5, 1, 'чужой');
    INSERT INTO a5720 (o0, s0, kg0) VALUES (70003, 9, 3), (70001, 9, 1), (70002, 9, 9);
    INSERT INTO a1916 (sp0, sp01, ki0, sp1, sp2, sp3, spo, spx) VALUES
      (41, 70001, 2, 1.5, 2.5, 0, 4, 1), (40, 70001, 1, 3, 4, 5, 0, 2), (42, 70001, 99, 0, 0, 0, 0, 3);
  )");
  TFxObjectRecordList views;
  GetGeoViews("ARM", &views, 4, 9);  // kind 9 has no name in k720: not listed
  ASSERT_EQ(views.GetCount(), 2);
  TFxObjectRecord view;
  views.GetAt(0, &view);
  EXPECT_EQ(view.GetId(), 70003);
  EXPECT_EQ(view.GetViewKind(), 3);
  EXPECT_EQ(view.GetName(), "второй");
  views.Clear();
  TFxIndexMap* map = FillIndexesGeoViews("ARM", 4, 9);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->entries, (std::vector<std::pair<DWORD, DWORD>>{{3, 70003}, {1, 70001}}));  // the rows' order
  FreeGeometryIndexes(map);

  TFxPointRecordList points;
  GetScopePoints("ARM", &points, 70001, 0);  // by key; kind 99 has no name in k199
  ASSERT_EQ(points.GetCount(), 2);
  TFxPointRecord point;
  points.GetAt(0, &point);
  EXPECT_EQ(point.GetId(), 40);
  EXPECT_EQ(point.GetOrder(), 2);
  EXPECT_EQ(point.GetText1(), "Точка");
  EXPECT_EQ(point.GetZ(), 5);
  points.GetAt(1, &point);
  EXPECT_EQ(point.GetLink(), 4);
  points.Clear();

  TFxTreeRecordList sizes;
  GetObjectSubSizes("ARM", &sizes, 4);
  ASSERT_EQ(sizes.GetCount(), 2);
  TFxTreeRecord size;
  sizes.GetAt(0, &size);
  EXPECT_EQ(size.GetId(), 9);
  EXPECT_EQ(size.GetValue(), 2);
  EXPECT_EQ(size.GetName(), "второй");

  CComboBoxEx combo;
  MakeCombo(combo);
  TFxIndexMap* orders = FillSubObjectList("ARM", &combo, 4);
  EXPECT_EQ(Items(combo), "второй=9, первый=8");
  EXPECT_EQ(orders->entries, (std::vector<std::pair<DWORD, DWORD>>{{2, 9}, {1, 8}}));
  FreeGeometryIndexes(orders);
  CListCtrl list;
  MakeList(list);
  TFxIndexMap mine;
  mine.SetAt(77, 77);
  FillSubObjectListCtrl("ARM", &list, &mine, 4);
  EXPECT_EQ(Items(list), "второй=9, первый=8");
  EXPECT_EQ(mine.entries, (std::vector<std::pair<DWORD, DWORD>>{{2, 9}, {1, 8}}));
  FillSubObjectListCtrl("ARM", &list, &mine, 404);  // no sizes: the caller's map stays
  EXPECT_EQ(mine.GetCount(), 2);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

TEST_F(CatalogTest, RenumberingGivesTheScopePointsOfEveryViewTheirOrderByKey) {
  Seed(m_arm, R"(
    INSERT INTO a1916 (sp0, sp01, spx) VALUES (7, 1, 5), (3, 1, 5), (9, 2, 0), (4, 1, 0), (8, 2, 0);
  )");
  EXPECT_TRUE(UpdateEnumeration());
  EXPECT_EQ(Rows(m_arm, "SELECT sp01, sp0, spx FROM a1916 ORDER BY sp01, sp0"), "1|3|1; 1|4|2; 1|7|3; 2|8|1; 2|9|2");
  Seed(m_arm, "UPDATE a1916 SET spx = 0;"
              "CREATE TRIGGER frozen BEFORE UPDATE ON a1916 WHEN new.sp0 = 9 BEGIN SELECT RAISE(ABORT, 'нет'); END;");
  EXPECT_FALSE(UpdateEnumeration());  // one refused number: none is kept
  EXPECT_EQ(Rows(m_arm, "SELECT DISTINCT spx FROM a1916"), "0");
}

// The named family (defObj, defObjGeo, gitScPoints, ...), which nothing in
// the system calls but a few exports: offsets evaluated on a size row of the
// object's value table, expressions the evaluation refuses, the block
// reading, the lists and controls, and the writers.
#include <memory>

#include "adapters.h"
#include "fixture.h"

using FxDataServices::FxDataAdapter;
using FxDataServices::FxDataAdapterX;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// Object 12 sized by its value table T12 (H, B per size row), object 13
// without one ("null"), object 14 naming a catalog table as its "value table".
constexpr const char* kNamed = R"(
  CREATE TABLE T12 (Fld1 TEXT COLLATE NOCASE, sizeId INTEGER NOT NULL, esGOrd INTEGER, H REAL, B REAL);
  INSERT INTO T12 VALUES ('№20', 3, 1, 200, 105), ('№10', 4, 2, 100, 55);
  INSERT INTO defObj (dobID, dobName, dobSpecId, dobDesc, dobReferTable) VALUES
    (12, 'Двутавр', 'ГОСТ 8239', 'балка', 'T12'), (13, 'Плита', '', '', 'null'), (14, 'Чужая', '', '', 'a210');
  INSERT INTO defObjGeo (objID, gitGITOR, gitID, gitView) VALUES (12, 1, 100, 1), (12, 1, 70000, 3), (13, 1, 101, 1),
    (14, 1, 102, 1);
  INSERT INTO gitScPoints (gscID, gscGIT, gscATTRIN, gscLink, gscOrd) VALUES (200, 100, 2, 0, 1), (201, 101, 2, 0, 1),
    (202, 102, 2, 0, 1);
  INSERT INTO gitCalcScope (gcsId, gcsNode, gcsDHt, gcsDWd, gcsDTh) VALUES (1, 200, 'H', 'B/2', '0'),
    (2, 201, '12.5', '40 мм', 'abc'), (3, 202, 'a1', 'a1', 'a1');
  INSERT INTO gitCalcNodes (gcnId, gcnGID, gcnOrd, gcnScope, gcnDaX, gcnDaY, gcnDaZ) VALUES
    (300, 100, 1, 200, 'B/2', 'H', ''), (301, 101, 1, 201, '7', '8', '');
  INSERT INTO gitItems (gtmID, gtmItemN, gtmType, gtmGID) VALUES (400, 2, 7, 100), (401, 1, 3, 100);
  INSERT INTO gitItText (gtmID, gtmTxt) VALUES (400, 'Б1');
  INSERT INTO grefItemNode (grinItem, grinNode, grinOrder) VALUES (401, 300, 1), (400, 300, 1);
  INSERT INTO defLayers (lrId, lrName) VALUES (1, 'Металл');
  INSERT INTO refObjLayer (objId, lrId) VALUES (12, 1);
  INSERT INTO defViewCols (objId, Column_num, Field_name, Column_name) VALUES (12, 1, 'H', 'Высота'), (12, 2, 'B', 'Ширина');
  INSERT INTO defMetaGroup (ID, GrpName) VALUES (5, 'Металл'), (6, 'Бетон');
)";

std::string Xyz(const TFxPointRecord& p) {
  char text[96];
  std::snprintf(text, sizeof text, "%g,%g,%g", p.GetX(), p.GetY(), p.GetZ());
  return text;
}

// The one calculation node of geometry 100 evaluated on a size row.
std::string Node(int sizeRowId) {
  TFxPointRecordList nodes;
  GetGeoPoints("ARM", &nodes, 100, sizeRowId, 0);
  TFxPointRecord node;
  nodes.GetAt(0, &node);
  std::string out = std::to_string(nodes.GetCount()) + ":" + Xyz(node);
  nodes.Clear();
  return out;
}

std::string Row(const CListCtrl& list, int row, int columns) {
  std::string out = std::to_string(list.GetItemData(row));
  for (int c = 0; c < columns; ++c) out += "|" + list.GetItemText(row, c).str();
  return out;
}

}  // namespace

TEST_F(CatalogTest, OffsetsAreEvaluatedOnTheSizeRowOfTheValueTable) {
  Seed(m_arm, kNamed);
  // x takes DAxY (H), y DAxX (B/2): B = 105 gives 52.5.
  EXPECT_EQ(Node(3), "1:200,52.5,0");
  EXPECT_EQ(Node(4), "1:100,27.5,0");
  EXPECT_EQ(Node(99), "1:0,0,0");  // no such size

  CListCtrl list;
  MakeList(list);
  UpdateCurrentPointsView("ARM", &list, 100, 3, 12);  // order, link, then y before x
  EXPECT_EQ(Row(list, 0, 5), "300|1|1|52.500000|200.000000|0.000000");
  UpdateScopePointsView("ARM", &list, 100, 3);
  EXPECT_EQ(Row(list, 0, 5), "200|1|Точка вставки|52.500000|200.000000|0.000000");
  UpdateScopePointsView("ARM", &list, 100, 0);  // no size: nothing evaluated
  EXPECT_EQ(Row(list, 0, 5), "200|1|Точка вставки|0.000000|0.000000|0.000000");
  UpdateScopePointsView("ARM", &list, 0, 3);
  EXPECT_EQ(list.GetItemCount(), 0);

  // The block reading: scope sizes x from DAxX; nodes, items and layer.
  TGeoBlock block;
  ASSERT_TRUE(FxDataAdapter().ReadGeometryBlock("ARM", &block, 100, 3));
  auto* scope = block.GetScopePointBlock()->GetScopePoint(1);
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->GetX(), 52.5);
  EXPECT_EQ(scope->GetY(), 200);
  EXPECT_EQ(scope->GetInputType(), 2);
  EXPECT_EQ(block.GetPointsBlock()->GetPoint(1)->GetX(), 200);
  EXPECT_EQ(block.GetPointsBlock()->GetPoint(1)->GetY(), 52.5);
  ASSERT_NE(block.GetItemCollection()->GetItem(2), nullptr);
  EXPECT_EQ(block.GetItemCollection()->GetItem(2)->GetText(), "Б1");
  EXPECT_EQ(block.GetItemCollection()->GetItem(1)->GetType(), 3u);
  EXPECT_EQ(GEOTYPE_DEFINITION::LookupPointRef(block.GetItemCollection()->GetItem(1)->GetPointRefs(), 1), 1u);
  EXPECT_EQ(block.GetTraits()->GetLayerName(), "Металл");
  EXPECT_EQ(block.GetShortValue(), 1);
  EXPECT_FALSE(FxDataAdapter().ReadGeometryBlock("ARM", &block, 100, 0));

  // Without a value table ("null") the texts are the numbers written in them.
  TGeoBlock plain;
  ASSERT_TRUE(FxDataAdapter().ReadGeometryBlock("ARM", &plain, 101, 3));
  scope = plain.GetScopePointBlock()->GetScopePoint(1);
  EXPECT_EQ(scope->GetX(), 40);  // "40 мм"
  EXPECT_EQ(scope->GetY(), 12.5);
  EXPECT_EQ(scope->GetZ(), 0);  // "abc"
  EXPECT_EQ(plain.GetPointsBlock()->GetPoint(1)->GetX(), 8);
  TFxPointRecordList nodes;  // the list reading evaluates nothing for it
  GetGeoPoints("ARM", &nodes, 101, 3, 0);
  TFxPointRecord node;
  nodes.GetAt(0, &node);
  EXPECT_EQ(Xyz(node), "0,0,0");
  nodes.Clear();
  // A "value table" that is a catalog table is never read.
  TGeoBlock foreign;
  ASSERT_TRUE(FxDataAdapter().ReadGeometryBlock("ARM", &foreign, 102, 3));
  EXPECT_EQ(foreign.GetScopePointBlock()->GetScopePoint(1)->GetX(), 0);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// Texts from database rows are evaluated, never run: whatever writes, reads
// another table or recurses is refused with a message, and the node keeps 0.
TEST_F(CatalogTest, AnOffsetThatIsNoExpressionOfTheValueTableIsRefused) {
  Seed(m_arm, kNamed);
  struct Case {
    const char* text;
    const char* refusal;
  } cases[] = {
      {"(SELECT max(a0) FROM a210)", "Выражение из базы данных отклонено"},
      {"(WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT max(n) FROM r)",
       "Выражение из базы данных отклонено"},
      {"0) as DAxX, (0) as DAxZ FROM T12; DELETE FROM T12; SELECT (0", "Выражение из базы данных отклонено"},
      {"load_extension('x')", "load_extension"},
      {"Q", "Q"},  // no such column: the engine's message
      // Work that grows with the square of a text ends at once, refused.
      {"length(trim('aaaa', 'ba'))", "функция «trim»"},
  };
  for (const Case& c : cases) {
    m_ui.ClearLog();
    std::string quoted;
    for (const char* p = c.text; *p; ++p) quoted += *p == '\'' ? std::string("''") : std::string(1, *p);
    Seed(m_arm, "UPDATE gitCalcNodes SET gcnDaX = '" + quoted + "' WHERE gcnId = 300;");
    EXPECT_EQ(Node(3), "1:0,0,0") << c.text;
    ASSERT_EQ(Boxes(), 1u) << c.text;
    EXPECT_NE(LastBox().find(c.refusal), std::string::npos) << c.text << ": " << LastBox();
  }
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM T12"), "2");

  // Column names from defViewCols are read only when they name columns of
  // the value table: a text is no column, nor a statement.
  Seed(m_arm, "UPDATE defViewCols SET Field_name = 'H FROM T12; DROP TABLE a210 --' WHERE Column_num = 2;");
  m_ui.ClearLog();
  TFxFieldHeaderList headers;
  FxDataAdapter().ReadParameterHeaders("ARM", &headers, 12);
  FxDataAdapter().ReadParameterValues("ARM", &headers, 12, 3);
  EXPECT_EQ(headers.headers.at(0)->GetValue(), "200");
  EXPECT_EQ(headers.headers.at(1)->GetValue(), "");
  EXPECT_EQ(Boxes(), 0u) << LastBox();
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM sqlite_master WHERE name = 'a210'"), "1");
}

TEST_F(CatalogTest, NamedViewsCommandsSizesAndParametersAreListed) {
  Seed(m_arm, kNamed);
  CListCtrl list;
  MakeList(list);
  UpdateCurrentObjectViews("ARM", &list, 12, 1);  // whole ids
  EXPECT_EQ(Items(list), "Вид спереди=100, Вид сверху=70000");
  UpdateCurrentGeometryCommands("ARM", &list, 100);  // by key: the order number, then the kind
  EXPECT_EQ(Row(list, 0, 2) + "; " + Row(list, 1, 2), "400|2|Текст; 401|1|Отрезок");
  TFxTreeRecordList commands;
  GetObjectGeoCommands("ARM", &commands, 100);  // the coded adapter's export reads the named tables
  EXPECT_EQ(commands.GetCount(), 2);
  commands.Clear();

  CComboBoxEx combo;
  MakeCombo(combo);
  EXPECT_EQ(LoadGroups("ARM", &combo), 2);
  EXPECT_EQ(Items(combo), "Металл=5, Бетон=6");
  EXPECT_EQ(GetMetaGroups("ARM", &combo), 2);
  EXPECT_EQ(combo.GetCount(), 2);

  TFxIndexMap* map = GetSubObjectIndxs("ARM", 12);  // the later row of one order wins
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->entries, (std::vector<std::pair<DWORD, DWORD>>{{1, 70000}}));
  FreeGeometryIndexes(map);
  TFxIndexMap mine;
  EXPECT_TRUE(GetObjectSubtypeIxs("ARM", &mine, 13));
  EXPECT_EQ(mine.entries, (std::vector<std::pair<DWORD, DWORD>>{{1, 101}}));

  TFxTreeRecordList sizes;
  FxDataAdapter().ReadGeometryVariants("ARM", &sizes, 12);
  ASSERT_EQ(sizes.GetCount(), 2);
  TFxTreeRecord size;
  sizes.GetAt(1, &size);
  EXPECT_EQ(size.GetName(), "№10");
  EXPECT_EQ(size.GetId(), 4);
  EXPECT_EQ(size.GetValue(), 2);
  FxDataAdapter().ReadGeometryVariants("ARM", &sizes, 13);  // no value table, no sizes
  EXPECT_EQ(sizes.GetCount(), 0);

  TFxFieldHeaderList headers;
  FxDataAdapter().ReadParameterHeaders("ARM", &headers, 12);
  EXPECT_EQ(headers.GetTableName(), "T12");
  FxDataAdapter().ReadParameterValues("ARM", &headers, 12, 3);
  ASSERT_EQ(headers.GetCount(), 2);
  EXPECT_EQ(headers.headers.at(0)->GetHeader(), "Высота");
  EXPECT_EQ(headers.headers.at(0)->GetValue(), "200");
  EXPECT_EQ(headers.headers.at(1)->GetValue(), "105");
  FxDataAdapter().ReadParameterHeaders("ARM", &headers, 13);
  EXPECT_EQ(headers.GetCount(), 0);
  EXPECT_EQ(FxDataAdapter().ReadObjectInfo("ARM", 12), "ГОСТ 8239 : балка");
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// The named tree: groups at the top level and no objects there, objects in
// the list form (key + 1019791); the search looks at names only.
TEST_F(CatalogTest, NamedGroupContentsAndTheNameSearch) {
  Seed(m_arm, kNamed);
  Seed(m_arm, R"(
    INSERT INTO ttGroup (ID, ttGroupHead, ttPID) VALUES (2, 'Металл', 0), (57, 'Балки', 2);
    INSERT INTO refGrpObj (ttID, objID) VALUES (57, 12), (2, 14), (0, 13);
  )");
  auto describe = [](const TFxTreeRecordList& list) {
    std::string out;
    TFxTreeRecord record;
    for (int i = 0; i < list.GetCount(); ++i) {
      record.ClearChildren();
      list.GetAt(i, &record);
      out += (i ? " " : "") + std::to_string(record.GetId()) + ":" + record.GetName().str() + "[";
      for (int c = 0; c < record.GetChildCount(); ++c) out += (c ? " " : "") + std::to_string(record.children[c]->GetId());
      out += "]";
    }
    return out;
  };
  TFxTreeRecordList list;
  FxDataAdapter().ReadGroupContents("ARM", &list, 0);
  EXPECT_EQ(describe(list), "2:Металл[57 " + std::to_string(ObjectIdOffset + 14) + "]");
  FxDataAdapter().ReadGroupContents("ARM", &list, 2);
  EXPECT_EQ(describe(list), "57:Балки[" + std::to_string(ObjectIdOffset + 12) + "] " +
                                std::to_string(ObjectIdOffset + 14) + ":Чужая[]");
  list.Clear();

  CListCtrl found;
  MakeList(found);
  FxDataAdapter().FindObjects("ARM", &found, "вутав");
  EXPECT_EQ(Items(found), "Двутавр=12");
  FxDataAdapter().FindObjects("ARM", &found, "8239");  // the designation of object 12
  EXPECT_EQ(Items(found), "");
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

TEST_F(CatalogTest, NamedWritersKeepTheirRowsWhole) {
  Seed(m_arm, kNamed);
  Seed(m_arm, R"(
    INSERT INTO ttGroup (ID, ttGroupHead, ttPID) VALUES (2, 'Металл', 0), (57, 'Балки', 2), (1000005, 'вне', 0);
    INSERT INTO refGrpObj (ttID, objID) VALUES (57, 12), (2, 13);
    INSERT INTO defObj (dobID, dobName, dobReferTable) VALUES (15, 'Двойник', 'T12');
  )");
  FxDataAdapter named;
  EXPECT_TRUE(named.AddToFavorites("ARM", ObjectIdOffset + 12));
  EXPECT_FALSE(named.AddToFavorites("ARM", 12));  // not in the offset form
  EXPECT_EQ(Rows(m_arm, "SELECT objID FROM refGrpObj WHERE ttID = 1000000"), "12");
  EXPECT_TRUE(named.RemoveFromFavorites("ARM", ObjectIdOffset + 12));
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM refGrpObj WHERE ttID = 1000000"), "0");

  EXPECT_EQ(named.InsertGroup("ARM", "O'Neil", 2), 58);
  EXPECT_TRUE(named.UpdateGroup("ARM", "Прокат", 58));
  EXPECT_FALSE(named.UpdateGroup("ARM", "", 58));
  EXPECT_EQ(Rows(m_arm, "SELECT ttGroupHead, ttPID FROM ttGroup WHERE ID = 58"), "Прокат|2");
  for (int group : {0, 1, FavoritesGroupId, ObjectIdOffset + 2}) EXPECT_FALSE(named.DeleteGroup("ARM", group)) << group;
  EXPECT_TRUE(named.DeleteGroup("ARM", 2));  // with 57 and 58 below it and their memberships
  EXPECT_EQ(Rows(m_arm, "SELECT ID FROM ttGroup"), "1000005");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM refGrpObj"), "0");
  Seed(m_arm, "INSERT INTO ttGroup (ID, ttGroupHead) VALUES (999999, 'последняя');");
  m_ui.ClearLog();
  EXPECT_EQ(named.InsertGroup("ARM", "лишняя", 0), 0);  // its key would be the favourites group
  EXPECT_EQ(Boxes(), 1u);

  // A layer goes with the links of objects to it.
  EXPECT_TRUE(named.InsertLayer("ARM", "Бетон"));
  EXPECT_TRUE(named.UpdateLayer("ARM", 2, "Железобетон"));
  Seed(m_arm, "INSERT INTO refObjLayer (objId, lrId) VALUES (15, 2);");
  EXPECT_TRUE(named.DeleteLayer("ARM", 1));
  EXPECT_EQ(Rows(m_arm, "SELECT lrId, lrName FROM defLayers"), "2|Железобетон");
  EXPECT_EQ(Rows(m_arm, "SELECT objId, lrId FROM refObjLayer"), "15|2");

  // An object and its membership, both or neither.
  EXPECT_EQ(named.InsertObject("ARM", "Новый", 0), 0);
  EXPECT_EQ(named.InsertObject("ARM", "Новый", 999999), 16);
  EXPECT_EQ(Rows(m_arm, "SELECT dobReferTable FROM defObj WHERE dobID = 16"), "null");
  Seed(m_arm, "CREATE TRIGGER no_members BEFORE INSERT ON refGrpObj BEGIN SELECT RAISE(ABORT, 'нет'); END;");
  EXPECT_EQ(named.InsertObject("ARM", "Ещё", 999999), 0);
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM defObj WHERE dobID = 17"), "0");

  // A value table goes with the last object that names it, never a catalog table.
  EXPECT_TRUE(named.DeleteObject("ARM", 15));
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM sqlite_master WHERE name = 'T12'"), "1");
  EXPECT_TRUE(named.DeleteObject("ARM", 14));
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM sqlite_master WHERE name = 'a210'"), "1");
  Seed(m_arm, "CREATE TRIGGER kept BEFORE DELETE ON defObj BEGIN SELECT RAISE(ABORT, 'нет'); END;");
  EXPECT_FALSE(named.DeleteObject("ARM", 12));  // the drop goes back with the failed delete
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM sqlite_master WHERE name = 'T12'"), "1");
  Seed(m_arm, "DROP TRIGGER kept;");
  EXPECT_TRUE(named.DeleteObject("ARM", 12));
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM sqlite_master WHERE name = 'T12'"), "0");
  for (const char* table : {"defObjGeo WHERE objID = 12", "gitScPoints WHERE gscGIT = 100", "gitCalcScope WHERE gcsNode = 200",
                            "gitCalcNodes WHERE gcnGID = 100", "gitItems WHERE gtmGID = 100", "gitItText",
                            "grefItemNode", "refObjLayer", "defViewCols"}) {
    EXPECT_EQ(Rows(m_arm, std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
}

TEST_F(CatalogTest, SingleRowInsertsOfBothFamilies) {
  Seed(m_arm, kNamed);
  Seed(m_arm, "DELETE FROM gitCalcScope;");
  FxDataAdapter named;
  EXPECT_EQ(named.InsertGeometryView("ARM", 12, 2, 3), 70001);
  EXPECT_EQ(Rows(m_arm, "SELECT objID, gitGITOR, gitView, gitTyp, gitSubC FROM defObjGeo WHERE gitID = 70001"),
            "12|2|3|2|1");
  EXPECT_EQ(named.InsertScopePoint("ARM", 70001, 4, 1, 2, 0, 10, 20.5, 0), 203);
  // The first extent of an empty table is 1; height dy, width dx.
  EXPECT_EQ(Rows(m_arm, "SELECT gcsId, gcsNode, gcsDHt, gcsDWd, gcsDTh FROM gitCalcScope"),
            "1|203|20.500000|10.000000|0.000000");
  GEOTYPE_DEFINITION::TScopePoint point;
  point.SetInputType(1);
  EXPECT_EQ(FxDataAdapterX().InsertScopePointFrom("ARM", 70001, 3, 0, &point), 0);  // the coded tables keep none
  EXPECT_EQ(named.InsertScopePointFrom("ARM", 70001, 3, 0, &point), 204);
  EXPECT_TRUE(named.InsertUserMessage("ARM", 203, "Укажите конец"));
  EXPECT_EQ(Rows(m_arm, "SELECT m.umString FROM refPntMessage r JOIN defUserMessage m ON m.umId = r.umId WHERE r.scId = 203"),
            "Укажите конец");
  EXPECT_EQ(named.InsertCalcNode("ARM", 70001, 1, 9, 0, 0, 0), 0);  // no scope point of order 9: no row
  EXPECT_EQ(named.InsertCalcNode("ARM", 70001, 1, 2, 5, 6, 0), 302);
  EXPECT_EQ(Rows(m_arm, "SELECT gcnScope, gcnDaX, gcnDaY FROM gitCalcNodes WHERE gcnId = 302"), "203|5.000000|6.000000");
  EXPECT_EQ(named.InsertGeometryCommand("ARM", 70001, 1, 3), 402);
  EXPECT_TRUE(named.InsertCommandNodeLink("ARM", 402, 1, 70001, 1));
  EXPECT_EQ(Rows(m_arm, "SELECT grinNode, grinOrder FROM grefItemNode WHERE grinItem = 402"), "302|1");

  FxDataAdapterX coded;
  Seed(m_arm, "INSERT INTO a5720 (o0, s0, kg0) VALUES (5, 1, 1);");
  EXPECT_EQ(coded.InsertGeometryCommand("ARM", 5, 0, 7), 1);  // a text: its item, text and style rows
  EXPECT_EQ(Rows(m_arm, "SELECT it01, kt0, itx, itc, itl, itw FROM a0920"), "5|7|0|256|default|-1");
  EXPECT_EQ(Rows(m_arm, "SELECT ite, itz FROM a0920e"), "|0");
  EXPECT_EQ(Rows(m_arm, "SELECT ts, th FROM a0922e"), "GOST A|-1");
  EXPECT_EQ(coded.InsertCalcNode("ARM", 5, 0, 2, 1, 2, 3), 1);
  EXPECT_EQ(Rows(m_arm, "SELECT pp01, sp0, spxo, pp1, pp2, pp3 FROM a0716"), "5|2|2|1|2|3");
  EXPECT_FALSE(coded.InsertCommandNodeLink("ARM", 1, 1, 5, 0));  // no node
  EXPECT_TRUE(coded.InsertCommandNodeLink("ARM", 1, 0, 5, 1));     // index 0: the next one
  EXPECT_EQ(Rows(m_arm, "SELECT r0, r1, r3 FROM a2907"), "1|1|1");
  EXPECT_EQ(Boxes(), 0u) << LastBox();

  SetModule("ARM", "");  // no database: nothing, and nothing shown
  EXPECT_EQ(named.InsertGeometryView("ARM", 12, 2, 3), 0);
  EXPECT_EQ(named.InsertScopePoint("ARM", 70001, 4, 1, 2, 0, 0, 0, 0), 0);
  EXPECT_FALSE(named.InsertCommandNodeLink("ARM", 402, 1, 70001, 1));
  EXPECT_EQ(Boxes(), 0u);
}

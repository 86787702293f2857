// Parameters of an object and their values per size, written through the
// exports and filled into the attribute grid; the numeric values of a view.
#include <set>

#include "adapters.h"
#include "fixture.h"
#include "operation.h"

namespace {

// Object 4 with the sizes 8 and 9, whose front view of size 8 is 70001.
constexpr const char* kObject = R"(
  INSERT INTO a210 (a0, a1) VALUES (4, 'Двутавр');
  INSERT INTO a192 (s0, a0, a01, a1) VALUES (8, 4, 1, '№10'), (9, 4, 2, '№12');
  INSERT INTO a5720 (o0, s0, kg0) VALUES (70001, 8, 1);
)";

// The grid's rows as "text=data:value".
std::string Grid(const CListCtrl& grid) {
  std::string out;
  for (int i = 0; i < grid.GetItemCount(); ++i) {
    if (i) out += ", ";
    DWORD data = static_cast<DWORD>(grid.GetItemData(i));
    out += grid.GetItemText(i, 0).str() + "=" + (data >= GridMarkBase ? std::string("mark") : std::to_string(data)) +
           ":" + grid.GetItemText(i, 1).str();
  }
  return out;
}

}  // namespace

TEST_F(CatalogTest, ParametersAreWrittenPerSizeAndFilledIntoTheGrid) {
  Seed(m_arm, kObject);
  TFxFieldHeaderList params;
  AddHeader(params, 0, "h", "100");  // no id: a new parameter of that name
  AddHeader(params, 0, "b'", "55");
  AddHeader(params, GridMarkBase + 2, "L", "6000");  // rows of numeric values: passed over
  AddHeader(params, GridMarkBase, "L0", "0.25");
  ASSERT_TRUE(InsertObjectParams("ARM", 4, 8, &params));
  params.Clear();
  AddHeader(params, 1, "h", "120");  // with ids: the values of another size
  AddHeader(params, 2, "ignored", "64");
  ASSERT_TRUE(InsertObjectParams("ARM", 4, 9, &params));
  EXPECT_EQ(Rows(m_arm, "SELECT p0, p1 FROM a196"), "1|4; 2|4");
  EXPECT_EQ(Rows(m_arm, "SELECT p0, p12 FROM a622"), "1|h; 2|b'");
  EXPECT_EQ(Rows(m_arm, "SELECT r0, r1, p22 FROM a296t ORDER BY r0, r1"), "8|1|100; 8|2|55; 9|1|120; 9|2|64");
  params.Clear();
  EXPECT_FALSE(InsertObjectParams("ARM", 4, 8, &params));  // nothing to write
  EXPECT_FALSE(InsertObjectParams("ARM", 4, 8, nullptr));

  EXPECT_TRUE(UpdateObjectParam("ARM", 8, 1, "101"));  // size first: replaced
  Seed(m_arm, "INSERT INTO a192 (s0, a0, a01, a1) VALUES (10, 4, 3, 'третий');");
  EXPECT_TRUE(InsertObjectParam("ARM", 4, 10, "", "7"));  // a parameter without a name
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a622 WHERE p0 = 3"), "0");
  EXPECT_EQ(Rows(m_arm, "SELECT r0, r1, p22 FROM a296t WHERE r0 <> 9 ORDER BY r0, r1"), "8|1|101; 8|2|55; 10|3|7");

  CListCtrl grid;
  MakeList(grid);
  EXPECT_TRUE(CreateAttributesFields("ARM", &grid, 4));  // parameters with a name
  EXPECT_EQ(Grid(grid), "h=1:, b'=2:");
  FillAttributesFields("ARM", &grid, 4, 9);
  EXPECT_EQ(Grid(grid), "h=1:120, b'=2:64");  // the parameters with a value for the size
  FillAttributesFields("ARM", &grid, 4, 77);  // no values: the names alone
  EXPECT_EQ(Grid(grid), "h=1:, b'=2:");

  // Numeric values of the view after the names; their codes (2, 0) and (1, 1)
  // would add up to the same mark, and (0, 0) to 0x0FFFFFFF itself.
  Seed(m_arm, "INSERT INTO a296d (r0, r1, p22, p12, p34) VALUES (70001, 2, 6000, 2, 0), (70001, 1, 1.5, 1, 1),"
              " (70001, 2, 0.25, 0, 0), (70002, 1, 9, 0, 0);");
  FillAttributesFields("ARM", &grid, 4, 8);
  FillDynamicAttributes("ARM", &grid, 4, 70001);
  FillDynamicAttributes("ARM", &grid, 4, 70001);  // the rows of the first call go first
  EXPECT_EQ(Grid(grid), "h=1:101, b'=2:55, b'=mark:6000.000000, h=mark:1.500000, b'=mark:0.250000");
  std::set<DWORD> marks;
  for (int i = 2; i < grid.GetItemCount(); ++i) marks.insert(static_cast<DWORD>(grid.GetItemData(i)));
  EXPECT_EQ(marks.size(), 3u);
  EXPECT_GT(*marks.begin(), GridMarkBase);
  FillDynamicAttributes("ARM", &grid, 4, 0);  // no view: the grid stays
  EXPECT_EQ(grid.GetItemCount(), 5);

  // A parameter goes with its name and all its values.
  EXPECT_TRUE(DeleteObjectParam("ARM", 1));
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a196 WHERE p0 = 1"), "0");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a622 WHERE p0 = 1"), "0");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a296t WHERE r1 = 1"), "0");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a296d WHERE r1 = 1"), "0");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a296t WHERE r1 = 2"), "2");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a296d WHERE r1 = 2"), "2");
  EXPECT_EQ(Boxes(), 0u) << LastBox();

  TFxFieldHeaderList read;  // the same through the list exports
  GetObjectAttributesFields("ARM", &read, 4);
  EXPECT_EQ(read.GetCount(), 1);
  GetObjectAttributes("ARM", &read, 4, 8);
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_EQ(read.headers.at(0)->GetValue(), "55");
}

// Every write of a call or none of them.
TEST_F(CatalogTest, AParameterWriteThatFailsLeavesNothingOfTheCall) {
  Seed(m_arm, kObject);
  Seed(m_arm, "CREATE TRIGGER no_bad BEFORE INSERT ON a296t WHEN new.p22 = 'плохо' BEGIN SELECT RAISE(ABORT, 'нет'); END;");
  TFxFieldHeaderList params;
  AddHeader(params, 0, "h", "100");
  AddHeader(params, 0, "b", "плохо");
  EXPECT_FALSE(InsertObjectParams("ARM", 4, 8, &params));
  EXPECT_FALSE(InsertObjectParam("ARM", 4, 8, "t", "плохо"));
  EXPECT_FALSE(InsertObjectParam("ARM", 4, 0, "t", "1"));  // no size
  for (const char* table : {"a196", "a622", "a296t"}) {
    EXPECT_EQ(Rows(m_arm, std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
  EXPECT_EQ(Boxes(), 2u);  // the two refused rows

  // A key that cannot be read is no key 1: nothing is written under it.
  FxDataServices::Operation op("ARM");
  ASSERT_TRUE(op.IsOpen());
  EXPECT_EQ(FxDataServices::NextKey(op.Service(), "select max(p0)+1 from no_such_table"), 0);
  EXPECT_EQ(FxDataServices::NextKey(op.Service(), "select max(p0)+1 from a196"), 1);
}

// The parameters of a store come in a call after its geometry: a base that
// does not hold the object or its size (another file put in its place in
// between) takes none of them, and says which is missing.
TEST_F(CatalogTest, ParametersOfAnObjectOrSizeTheBaseDoesNotHoldAreNotWritten) {
  Seed(m_arm, kObject);
  const struct {
    int object, size;
    std::string told;
  } cases[] = {{5, 8, "Объект 5 не найден в базе данных «" + m_arm + "»: параметры не записаны."},
               {4, 10, "Подтип 10 объекта 4 не найден в базе данных «" + m_arm + "»: параметры не записаны."}};
  for (const auto& c : cases) {
    m_ui.ClearLog();
    TFxFieldHeaderList params;
    AddHeader(params, 0, "h", "100");
    EXPECT_FALSE(InsertObjectParams("ARM", c.object, c.size, &params));
    EXPECT_EQ(Boxes(), 1u);
    EXPECT_EQ(LastBox(), c.told);
  }
  for (const char* table : {"a196", "a622", "a296t"}) {
    EXPECT_EQ(Rows(m_arm, std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
}

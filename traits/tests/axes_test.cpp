// The default axes of the axis grids.
#include <cmath>
#include <limits>

#include "fixture.h"
#include "win/stores.h"

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoPoint;

namespace {

// A block of type 801 with one item per (kind, name, x, y); a kind-0 entry
// gets no point.
struct Axis {
  DWORD kind;
  const char* name;
  double x, y;
};
void AddAxes(TGeoBlock& block, std::initializer_list<Axis> axes) {
  block.SetType(801);
  DWORD id = 0;
  for (const Axis& a : axes) {
    GeoPointRefMap refs;
    if (a.kind != 0) refs.SetAt(1, block.GetPointsBlock()->AddPoint(0, 0, a.x, a.y, 0.0));
    block.AddItem(a.kind == 0 ? 6 : a.kind, ++id, &refs, a.name, 0);
  }
}

}  // namespace

TEST_F(SylvorTest, SavedAxesReadBackAsItemsAndPoints) {
  TGeoBlock block;
  AddAxes(block, {{7, "А", 0.0, 6000.0}, {4, "1", 6000.1234567, 0.0}});
  EXPECT_TRUE(SaveDefaultAxis(&block));

  BlockPtr read(GetDefaultAxis(801));
  ASSERT_EQ(read->GetItemCount(), 2);
  const DWORD kinds[] = {7, 4};
  const char* names[] = {"А", "1"};
  const double xs[] = {0.0, 6000.123457}, ys[] = {6000.0, 0.0};
  for (DWORD id = 1; id <= 2; ++id) {
    IGeoItem* item = read->GetItemCollection()->GetItem(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetType(), kinds[id - 1]);
    EXPECT_EQ(item->GetText(), names[id - 1]);
    DWORD key = 0;
    ASSERT_TRUE(item->GetPointRefs()->Lookup(1, key));
    TGeoPoint point;
    read->GetPointsBlock()->GetPointCopy(key, &point);
    EXPECT_DOUBLE_EQ(point.GetX(), xs[id - 1]);
    EXPECT_DOUBLE_EQ(point.GetY(), ys[id - 1]);
  }
  EXPECT_EQ(read->GetType(), 0u);

  for (int id : {0, 802}) {
    BlockPtr empty(GetDefaultAxis(id));
    ASSERT_NE(empty.block, nullptr);
    EXPECT_TRUE(empty->IsEmpty());
  }
}

TEST_F(SylvorTest, SaveDefaultAxisReplacesTheRowsOfItsKindOnly) {
  Seed("INSERT INTO deflAxis VALUES (801, 0, 'Старая', 0, 0, 0), (802, 0, 'Чужая', 0, 0, 0);");
  // Another kind takes the family before it; a missing point the coordinates before it.
  TGeoBlock block;
  AddAxes(block, {{4, "1", 100.0, 0.0}, {0, kInjected, 0.0, 0.0}, {7, "Б", 0.0, 50.0}});
  EXPECT_TRUE(SaveDefaultAxis(&block));
  EXPECT_EQ(Rows("SELECT objID, objSubty, axN, axDX, axDY FROM deflAxis ORDER BY rowid"),
            std::string("802|0|Чужая|0|0; 801|1|1|100|0; 801|1|") + kInjected + "|100|0; 801|0|Б|0|50");

  // A block with a point and no items clears the kind's rows.
  TGeoBlock pointOnly;
  pointOnly.SetType(801);
  pointOnly.GetPointsBlock()->AddPoint(0, 0, 1, 1, 0);
  EXPECT_TRUE(SaveDefaultAxis(&pointOnly));
  EXPECT_EQ(Rows("SELECT count(*) FROM deflAxis WHERE objID = 801"), "0");

  TGeoBlock empty;
  EXPECT_FALSE(SaveDefaultAxis(&empty));
  EXPECT_FALSE(SaveDefaultAxis(nullptr));
  EXPECT_EQ(Rows("SELECT count(*) FROM deflAxis"), "1");
}

TEST_F(SylvorTest, AFailedSaveKeepsTheStoredAxes) {
  Seed(R"(INSERT INTO deflAxis VALUES (801, 0, 'А', 0, 0, 0), (801, 1, '1', 0, 0, 0);
          CREATE TRIGGER refuse BEFORE INSERT ON deflAxis WHEN NEW.axN = 'плохая'
          BEGIN SELECT RAISE(ABORT, 'refused'); END;)");
  TGeoBlock block;
  AddAxes(block, {{7, "Б", 0.0, 10.0}, {7, "плохая", 0.0, 10.0}});
  EXPECT_FALSE(SaveDefaultAxis(&block));
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_EQ(Rows("SELECT axN FROM deflAxis ORDER BY rowid"), "А; 1");

  SetGbases(m_dir.File("missing.db"));
  EXPECT_FALSE(SaveDefaultAxis(&block));
}

// Axes whose spacings, or their sums, are past the range of a numeric field
// are not stored: every later grid of the kind would take them. The refusal
// is told and is a failed store of the run.
TEST_F(SylvorTest, AxesPastTheNumberRangeAreNotStored) {
  Seed("INSERT INTO deflAxis VALUES (801, 0, 'А', 0, 0, 0);");
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::initializer_list<Axis> axes;
    bool stored;
  } cases[] = {
      {"infinite", {{7, "Б", 0.0, inf}}, false},
      {"not a number", {{4, "1", std::nan(""), 0.0}}, false},
      {"a sum past the range", {{7, "Б", 0.0, 1e308}, {7, "В", 0.0, 1e308}}, false},
      {"past a field's range", {{4, "1", -1e39, 0.0}}, false},
      {"letters and digits each within it", {{7, "Б", 0.0, 3e38}, {4, "1", 3e38, 0.0}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TGeoBlock block;
    AddAxes(block, c.axes);
    m_ui.ClearLog();
    const unsigned long failures = kvx::GetStoreFailureCount();
    EXPECT_EQ(SaveDefaultAxis(&block), c.stored);
    EXPECT_EQ(kvx::GetStoreFailureCount(), failures + (c.stored ? 0 : 1));
    if (!c.stored) {
      EXPECT_EQ(Rows("SELECT axN, axDX, axDY FROM deflAxis WHERE objID = 801"), "А|0|0");
      ASSERT_EQ(Boxes(), 1u);
      EXPECT_EQ(m_ui.Boxes()[0].text,
                "Оси по умолчанию объекта 801 не сохранены: координаты осей или их суммы "
                "выходят за пределы ±3.402823e+38.");
    }
  }
}

// No drawing needs more than kMaxAxesPerFamily axes in a family: a block with
// one more is not stored, and a base holding more is refused.
TEST_F(SylvorTest, DefaultAxesStayWithinTheFamilyLimit) {
  Seed("INSERT INTO deflAxis VALUES (801, 0, 'А', 0, 0, 0);");
  auto grid = [](int letters) {
    auto block = std::make_unique<TGeoBlock>();
    block->SetType(801);
    for (int k = 0; k < letters; ++k) {
      GeoPointRefMap refs;
      refs.SetAt(1, block->GetPointsBlock()->AddPoint(0, 0, 0.0, 100.0 * k, 0.0));
      block->AddItem(7, static_cast<DWORD>(k + 1), &refs, kvx::Format("А%d", k + 1).c_str(), 0);
    }
    GeoPointRefMap refs;
    refs.SetAt(1, block->GetPointsBlock()->AddPoint(0, 0, 6000.0, 0.0, 0.0));
    block->AddItem(4, static_cast<DWORD>(letters + 1), &refs, "1", 0);
    return block;
  };
  const unsigned long failures = kvx::GetStoreFailureCount();
  EXPECT_FALSE(SaveDefaultAxis(grid(kMaxAxesPerFamily + 1).get()));
  EXPECT_EQ(Rows("SELECT count(*) FROM deflAxis"), "1");
  EXPECT_EQ(kvx::GetStoreFailureCount(), failures + 1);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(m_ui.Boxes()[0].text, "Оси по умолчанию объекта 801 не сохранены: в ряду больше 500 осей.");
  EXPECT_TRUE(SaveDefaultAxis(grid(kMaxAxesPerFamily).get()));
  EXPECT_EQ(Rows("SELECT count(*) FROM deflAxis"), std::to_string(kMaxAxesPerFamily + 1));

  // Rows another writer left (603 letters): refused, naming the first row
  // too many, and the rows stay; cut to 500 without a word, the next
  // confirmed grid stored them back and lost 103.
  std::string sql = "INSERT INTO deflAxis VALUES ";
  for (int k = 0; k < 102; ++k) sql += kvx::Format("%s(801, 0, 'Б%d', 0, 0, 0)", k == 0 ? "" : ", ", k);
  Seed(sql + ";");
  m_ui.ClearLog();
  BlockPtr read(GetDefaultAxis(801));
  EXPECT_EQ(read.block, nullptr);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(m_ui.Boxes()[0].text,
            "Ось «Б0» объекта 801 в базе настроек и символов (deflAxis) — 501-я в ряду буквенных осей, а в ряду не "
            "может быть больше 500 осей: оси по умолчанию не взяты.");
  EXPECT_EQ(Rows("SELECT count(*) FROM deflAxis"), "603");
  // At the limit it is read whole.
  Seed("DELETE FROM deflAxis WHERE axN LIKE 'Б%';");
  m_ui.ClearLog();
  BlockPtr whole(GetDefaultAxis(801));
  ASSERT_NE(whole.block, nullptr);
  int items = 0;
  auto* collection = whole->GetItemCollection();
  for (POSITION pos = collection->GetStartPosition(); pos != collection->GetEndPosition(); ++items) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    collection->GetNextAssoc(pos, key, item);
  }
  EXPECT_EQ(items, kMaxAxesPerFamily + 1);
  EXPECT_EQ(Boxes(), 0u);
}

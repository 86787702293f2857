// The default axes of the axis grids: one deflAxis row per axis, one item and
// one point of a block per row.
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "rows/shown_words.h"
#include "session.h"
#include "statements.h"
#include "traits/sylvor.h"

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace sylvor {

namespace {

// Item kinds of the two axis families and their objSubty values.
constexpr DWORD kLetterAxis = 7;  // objSubty 0
constexpr DWORD kDigitAxis = 4;   // objSubty 1

// False, after telling it naming the first row too many, when a family holds
// more axes than any drawing needs: cut to the first ones without a word,
// the next confirmed grid stored them back and lost the others.
bool ReadAxesInto(int objectId, IGeoBlock& block) {
  Session db;
  DWORD row = 0;
  int read[2] = {0, 0};  // letters, digits
  bool tooMany = false;
  db.ForEachRow(FxDataServices::FxQueryDataAdapter().AxisQuery(), {objectId}, [&](const ADODB::Recordset& rs) {
    const bool digit = IntField(rs, "objSubty") != 0;
    if (tooMany) return;
    if (++read[digit ? 1 : 0] > kMaxAxesPerFamily) {
      tooMany = true;
      AfxMessageBox(kvx::Format("Ось «%s» объекта %d в базе настроек и символов (deflAxis) — %d-я в ряду %s, а в ряду "
                                "не может быть больше %d осей: оси по умолчанию не взяты.",
                                TextField(rs, "axN").GetString(), objectId, kMaxAxesPerFamily + 1,
                                digit ? "цифровых осей" : "буквенных осей", kMaxAxesPerFamily)
                        .c_str(),
                    MB_ICONEXCLAMATION);
      return;
    }
    DWORD key = block.GetPointsBlock()->AddPoint(0, 0, DoubleField(rs, "axDX"), DoubleField(rs, "axDY"),
                                                 DoubleField(rs, "axDZ"));
    GeoPointRefMap refs;
    refs.SetAt(1, key);
    DWORD kind = digit ? kDigitAxis : kLetterAxis;
    block.AddItem(kind, ++row, &refs, TextField(rs, "axN"), 0);
  });
  return !tooMany;
}

// Whether a family of the block holds more axes than any drawing needs.
bool TooManyAxes(IGeoBlock& block) {
  int count[2] = {0, 0}, family = 0;
  GEOTYPE_DEFINITION::IGeoItemCollection* items = block.GetItemCollection();
  POSITION end = items->GetEndPosition();
  for (POSITION pos = items->GetStartPosition(); pos != end;) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    items->GetNextAssoc(pos, key, item);
    // Counted by the family the item is stored in (see ReplaceAxes).
    if (item->GetType() == kLetterAxis) family = 0;
    if (item->GetType() == kDigitAxis) family = 1;
    ++count[family];
  }
  return count[0] > kMaxAxesPerFamily || count[1] > kMaxAxesPerFamily;
}

// Whether every axis's coordinates, and their sums over the axes, lie within
// the range of a numeric field: rows beyond it (a spacing that is not finite,
// two of 1e308) would make every later grid of the kind unsaveable.
bool AxesInRange(IGeoBlock& block) {
  double sumX = 0.0, sumY = 0.0;
  GEOTYPE_DEFINITION::IGeoPointsBlock* points = block.GetPointsBlock();
  POSITION end = points->GetEndPosition();
  auto within = [](double v) { return std::fabs(v) <= FLT_MAX; };
  for (POSITION pos = points->GetStartPosition(); pos != end;) {
    DWORD key = 0;
    GEOTYPE_DEFINITION::IGeoPoint* point = nullptr;
    points->GetNextAssoc(pos, key, point);
    if (point == nullptr) continue;
    sumX += point->GetX();
    sumY += point->GetY();
    if (!within(point->GetX()) || !within(point->GetY()) || !within(point->GetZ()) || !within(sumX) ||
        !within(sumY))
      return false;
  }
  return true;
}

// A row of deflAxis as a block's axis makes it.
struct AxisRow {
  int family;
  CString name;
  double x, y, z;
};

// The rows of the block's axes, as the base keeps them. An item of another
// kind takes the family of the item before it, an item without its point
// the coordinates of the point before it.
std::vector<AxisRow> RowsOf(IGeoBlock& block) {
  std::vector<AxisRow> rows;
  int family = 0;
  GEOTYPE_DEFINITION::TGeoPoint point;
  GEOTYPE_DEFINITION::IGeoItemCollection* items = block.GetItemCollection();
  POSITION end = items->GetEndPosition();
  for (POSITION pos = items->GetStartPosition(); pos != end;) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    items->GetNextAssoc(pos, key, item);
    if (item->GetType() == kLetterAxis) family = 0;
    if (item->GetType() == kDigitAxis) family = 1;
    DWORD pointKey = 0;
    if (item->GetPointRefs()->Lookup(1, pointKey)) block.GetPointsBlock()->GetPointCopy(pointKey, &point);
    rows.push_back({family, item->GetText(), SixDecimals(point.GetX()), SixDecimals(point.GetY()),
                    SixDecimals(point.GetZ())});
  }
  return rows;
}

// The rows in one text, the numbers as the base keeps them, to compare.
std::string Stamp(const std::vector<AxisRow>& rows) {
  std::string stamp;
  for (const AxisRow& row : rows)
    stamp += kvx::Format("%d|%s|%f|%f|%f\n", row.family, row.name.GetString(), row.x, row.y, row.z);
  return stamp;
}

// The stored rows of the object replaced by these, in the session's transaction.
bool ReplaceRows(Session& db, int objectId, const std::vector<AxisRow>& rows) {
  FxDataServices::FxDataService& service = db.Service();
  if (!service.DeleteRows(kAxisCondition, kAxisTable, {objectId})) return false;
  for (const AxisRow& row : rows) {
    if (!service.ExecuteSql(kAxisInsert, {objectId, row.family, row.name, row.x, row.y, row.z})) return false;
  }
  return true;
}

// The stored rows of the object, as ReplaceRows writes them.
bool ReadRows(Session& db, int objectId, std::vector<AxisRow>& rows) {
  return db.ForEachRow(kAxisQuery, {objectId}, [&](const ADODB::Recordset& rs) {
    rows.push_back({IntField(rs, "objSubty") != 0 ? 1 : 0, TextField(rs, "axN"), SixDecimals(DoubleField(rs, "axDX")),
                    SixDecimals(DoubleField(rs, "axDY")), SixDecimals(DoubleField(rs, "axDZ"))});
  });
}

// Refused before it writes, the store still failed: it is told and fails the
// command. Empty when the block's axes may be stored.
std::string Refusal(IGeoBlock& block) {
  if (TooManyAxes(block)) return kvx::Format("в ряду больше %d осей", kMaxAxesPerFamily);
  if (!AxesInRange(block)) return "координаты осей или их суммы выходят за пределы ±3.402823e+38";
  return "";
}

bool Refused(IGeoBlock& block, const std::string& refusal) {
  RefuseStore(kvx::Format("Оси по умолчанию объекта %u не сохранены: %s.", block.GetType(), refusal.c_str()));
  return false;
}

}  // namespace

}  // namespace sylvor

using namespace sylvor;

TGeoBlock* GetDefaultAxis(int objectId) {
  return Guard<TGeoBlock*>(nullptr, [&] {
    auto block = std::make_unique<TGeoBlock>();
    if (objectId != 0 && !ReadAxesInto(objectId, *block)) return static_cast<TGeoBlock*>(nullptr);
    return block.release();
  });
}

bool SaveDefaultAxis(IGeoBlock* block) {
  if (block == nullptr || block->IsEmpty()) return false;
  return Guard(false, [&] {
    const std::string refusal = Refusal(*block);
    if (!refusal.empty()) return Refused(*block, refusal);
    Session db(Purpose::kStore);
    return InOneTransaction(db, [&] { return ReplaceRows(db, static_cast<int>(block->GetType()), RowsOf(*block)); });
  });
}

int SaveShownDefaultAxis(IGeoBlock* block, IGeoBlock* shown) {
  if (block == nullptr || shown == nullptr || block->IsEmpty()) return kShownNotStored;
  return Guard(static_cast<int>(kShownNotStored), [&] {
    const std::string refusal = Refusal(*block);
    if (!refusal.empty()) return static_cast<int>(Refused(*block, refusal));
    const int objectId = static_cast<int>(block->GetType());
    const std::vector<AxisRow> rows = RowsOf(*block);
    const std::string read = Stamp(RowsOf(*shown));
    if (Stamp(rows) == read) return static_cast<int>(kShownStored);
    Session db(Purpose::kStore);
    SessionRows base(db);
    return base.Answer(InOneTransaction(db, [&] {
      std::vector<AxisRow> stored;
      if (!ReadRows(db, objectId, stored)) return false;
      if (Stamp(stored) != read) {
        return kvx::rows::RefuseChanged(base, kvx::Format("Оси по умолчанию объекта %d", objectId),
                                        stored.empty() ? "удалены" : "изменены", "", "оси не сохранены");
      }
      return ReplaceRows(db, objectId, rows);
    }));
  });
}

// The default axes of the axis grids: one deflAxis row per axis, one item and
// one point of a block per row.
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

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

// The stored rows of the block's object replaced by its items, all or nothing.
bool ReplaceAxes(IGeoBlock& block) {
  Session db(Purpose::kStore);
  if (!db.IsOpen()) return false;
  FxDataServices::FxDataService& service = db.Service();
  int objectId = static_cast<int>(block.GetType());
  if (!service.BeginTrans()) return false;
  bool ok = service.DeleteRows(kAxisCondition, kAxisTable, {objectId});

  // An item of another kind takes the family of the item before it, an item
  // without its point the coordinates of the point before it.
  int family = 0;
  GEOTYPE_DEFINITION::TGeoPoint point;
  GEOTYPE_DEFINITION::IGeoItemCollection* items = block.GetItemCollection();
  POSITION end = items->GetEndPosition();
  for (POSITION pos = items->GetStartPosition(); ok && pos != end;) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    items->GetNextAssoc(pos, key, item);
    if (item->GetType() == kLetterAxis) family = 0;
    if (item->GetType() == kDigitAxis) family = 1;
    DWORD pointKey = 0;
    if (item->GetPointRefs()->Lookup(1, pointKey)) block.GetPointsBlock()->GetPointCopy(pointKey, &point);
    ok = service.ExecuteSql(kAxisInsert, {objectId, family, item->GetText(), SixDecimals(point.GetX()),
                                          SixDecimals(point.GetY()), SixDecimals(point.GetZ())});
  }
  if (ok) ok = service.CommitTrans();
  if (!ok) service.RollbackTrans();
  return ok;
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
    // Refused before it writes, the store still failed: it is told and fails the command.
    std::string refused;
    if (TooManyAxes(*block))
      refused = kvx::Format("в ряду больше %d осей", kMaxAxesPerFamily);
    else if (!AxesInRange(*block))
      refused = "координаты осей или их суммы выходят за пределы ±3.402823e+38";
    else
      return ReplaceAxes(*block);
    RefuseStore(kvx::Format("Оси по умолчанию объекта %u не сохранены: %s.", block->GetType(), refused.c_str()));
    return false;
  });
}

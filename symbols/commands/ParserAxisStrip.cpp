// The axis grid, boundary and weld converters.
#include "ParserFrame.h"
#include "commands/FxSymbolParser.h"
#include "symbols/KvxSymAxis.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymWeld.h"

using namespace kvx::quorin;
using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::TGeoPoint;

namespace {

// Parameters 6 … 10 go to the grid's carried values in this order of slots.
constexpr DWORD kCarriedParam[5] = {7, 8, 9, 10, 6};

// One item per axis, each with one computed point holding its spacing: y for
// the letter axes (text items), x for the digit axes (polyline items).
void AxesToItems(const KvxSymAxis::NameMap& names, const KvxSymAxis::SpacingMap& spacings, DWORD type,
                 IGeoBlock* block, DWORD& key) {
  // Axes are visited in the name map's order, and an axis with no spacing entry gets 0.0. The key
  // is shared between both calls: with three letter axes they take keys 0, 1 and 2, and the digit
  // axes start at 3.
  for (const auto& axis : names) {
    auto found = spacings.find(axis.first);
    double spacing = found != spacings.end() ? found->second : 0.0;
    bool letter = type == GEOTYPE_DEFINITION::GEO_ITEM_TEXT;
    // A letter axis puts its spacing in y and a digit axis puts it in x. The point id that
    // AddPoint returns becomes the item's reference 1.
    DWORD point = block->GetPointsBlock()->AddPoint(0, 0, letter ? 0.0 : spacing, letter ? spacing : 0.0, 0.0);
    GeoPointRefMap refs;
    refs.SetAt(1, point);
    block->AddItem(type, key, &refs, axis.second, 0);
    // AddItem stores under the id, which is the key here.
    ++key;
  }
}

}  // namespace

bool FxSymbolParser::ReadAxisSymbol(KvxSymAxis* entity, IGeoBlock* block) {
  if (entity == nullptr || block == nullptr) return false;
  kvx::GuardedCall([&] {
    BaseToScope(entity->GetBasePoints(), block);
    // Items are cleared first so the block holds only this grid's axes, numbered from key 0.
    block->GetItemCollection()->RemoveAll();
    DWORD key = 0;
    AxesToItems(entity->GetRecsAx(), entity->SpacingsAx, GEOTYPE_DEFINITION::GEO_ITEM_TEXT, block, key);
    AxesToItems(entity->GetRecsNx(), entity->SpacingsNx, GEOTYPE_DEFINITION::GEO_ITEM_POLYLINE, block, key);
    block->SetType(entity->GetType());
    block->SetSubtype(entity->GetSubty());
    block->SetAngle(entity->GetAngle());
    block->SetScale(entity->GetScale());
    // The parameter map is cleared first, so no leftover parameter, including 15, stays in the
    // block.
    block->GetParamMap()->RemoveAll();
    block->SetParam(1, entity->GetOlSize());
    block->SetParam(2, entity->GetSymShift());
    block->SetParam(3, entity->GetSymDiametr());
    block->SetParam(4, entity->DimSpacing);
    block->SetParam(5, entity->DimOffset);
    // Slot 0 goes to parameter 7, slot 3 to parameter 10 and slot 4 to parameter 6;
    // WriteAxisSymbol reads them back through the same table.
    for (int slot = 0; slot < 5; ++slot) block->SetParam(kCarriedParam[slot], entity->CarriedParams[slot]);
    block->SetParam(11, entity->GetAxPos());
    block->SetParam(12, entity->GetNxPos());
    block->SetParam(13, entity->DimRow());
    block->SetParam(14, entity->DimTotal());
    FinishRead(entity, block);
  });
  return true;
}

bool FxSymbolParser::WriteAxisSymbol(IGeoBlock* block, KvxSymAxis** entity) {
  // An empty block returns false before the grid is touched.
  if (block == nullptr || entity == nullptr || *entity == nullptr || block->IsEmpty()) return false;
  KvxSymAxis* grid = *entity;
  kvx::GuardedCall([&] {
    ForEachScopePoint(block, [&](DWORD key, IGeoPoint* point) {
      grid->GetBasePoints().emplace(key, ZcGePoint3d(point->GetX(), point->GetY(), point->GetZ()));
      // The grid is fixed if any scope point has input type 1 or the block is flagged fixed;
      // ReadAxisSymbol sets that flag through FinishRead.
      if (point->GetInputType() == 1 || block->IsFixed()) grid->SetFixed(true);
    });
    // The old records and spacings are dropped so removed axes do not linger; base points are not
    // cleared.
    grid->GetRecsAx().clear();
    grid->GetRecsNx().clear();
    grid->SpacingsAx.clear();
    grid->SpacingsNx.clear();
    // The work point is shared by both series: an axis without a point
    // repeats the last spacing read.
    TGeoPoint work;
    DWORD letters = 0, digits = 0;
    double letterLength = 0.0, digitLength = 0.0;
    // Item keys are ignored and each family is renumbered from 0 in item order: items letter,
    // digit, letter become letters 0 and 1 and digit 0.
    ForEachItem(block->GetItemCollection(), [&](DWORD, IGeoItem* item) {
      bool letter = item->GetType() == GEOTYPE_DEFINITION::GEO_ITEM_TEXT;
      // Items that are neither text nor polyline are skipped and not counted.
      if (!letter && item->GetType() != GEOTYPE_DEFINITION::GEO_ITEM_POLYLINE) return;
      DWORD ref = GEOTYPE_DEFINITION::LookupPointRef(item->GetPointRefs(), 1);
      if (ref != 0) block->GetPointsBlock()->GetPointCopy(ref, &work);
      if (letter) {
        grid->GetRecsAx()[letters] = item->GetText();
        grid->SpacingsAx[letters++] = work.GetY();
        // The lengths are sums of spacings: letter spacings 6000, 6000 and 3000 give a letter
        // length of 15000.
        letterLength += work.GetY();
      } else {
        grid->GetRecsNx()[digits] = item->GetText();
        grid->SpacingsNx[digits++] = work.GetX();
        digitLength += work.GetX();
      }
    });
    grid->SetScale(block->GetScale());
    grid->SetType(block->GetExtData()->GetType());
    grid->SetSubty(block->GetExtData()->GetSubtype());
    grid->SetAngle(block->GetAngle());
    grid->SetOlSize(block->GetParam(1));
    grid->SetSymShift(block->GetParam(2));
    grid->SetSymDiametr(block->GetParam(3));
    grid->DimSpacing = block->GetParam(4);
    grid->DimOffset = block->GetParam(5);
    for (int slot = 0; slot < 5; ++slot) grid->CarriedParams[slot] = block->GetParam(kCarriedParam[slot]);
    // Parameters 11 and 12 are doubles, truncated through int64_t before becoming the position
    // enums.
    grid->SetAxPos(static_cast<VIDU_CODES::ABAXISPOS>(static_cast<int64_t>(block->GetParam(11))));
    grid->SetNxPos(static_cast<VIDU_CODES::NMAXISPOS>(static_cast<int64_t>(block->GetParam(12))));
    grid->SetDimRow(static_cast<int>(block->GetParam(13)));
    grid->SetDimTotal(static_cast<int>(block->GetParam(14)));
    // ReadAxisSymbol writes no parameter 15, so the explode state is set only when the block's
    // parameter 15 is positive.
    grid->SetExplodeState(block->GetParam(15) > 0.0);
    grid->SetAxlong(letterLength);
    grid->SetNxlong(digitLength);
  });
  // Traits go in their own guarded call, so they still apply after an exception in the call above.
  kvx::GuardedCall([&] { ApplyTraits(block, grid); });
  return true;
}

bool FxSymbolParser::WriteBoundSymbol(IGeoBlock* block, KvxSymBound** entity) {
  if (block == nullptr || entity == nullptr || *entity == nullptr) return false;
  KvxSymBound* bound = *entity;
  kvx::GuardedCall([&] {
    ScopeToBase(block, bound->GetBasePoints());
    bound->SetType(block->GetExtData()->GetType());
    // Two-sided unless the type is 601 or 603.
    bound->SetTwoSide(bound->GetType() != 601 && bound->GetType() != 603);
    bound->SetSubty(block->GetExtData()->GetSubtype());
    bound->SetWidth(block->GetParam(1));
    bound->SetScale(block->GetScale());
  });
  kvx::GuardedCall([&] { ApplyTraits(block, bound); });
  return true;
}

bool FxSymbolParser::ReadBoundSymbol(KvxSymBound* entity, IGeoBlock* block) {
  if (entity == nullptr || block == nullptr) return false;
  // The result is the guard's own. Clear empties the block first, so nothing from an earlier use
  // stays in it.
  return kvx::GuardedCall([&] {
    block->Clear();
    BaseToScope(entity->GetBasePoints(), block);
    block->SetParam(1, entity->Width());
    block->SetScale(entity->GetScale());
    block->SetType(entity->GetType());
    block->SetSubtype(entity->GetSubty());
    FinishRead(entity, block);
  });
}

bool FxSymbolParser::WriteWeldSymbol(IGeoBlock* block, KvxSymWeld** entity) {
  if (block == nullptr || entity == nullptr || *entity == nullptr) return false;
  KvxSymWeld* weld = *entity;
  kvx::GuardedCall([&] {
    ScopeToBase(block, weld->GetBasePoints());
    weld->SetType(block->GetExtData()->GetType());
    weld->SetSubty(block->GetExtData()->GetSubtype());
    // The plant flag holds for types 701 through 720.
    weld->SetPlant(weld->GetType() > 700 && weld->GetType() < 721);
    weld->SetWidth(block->GetParam(1));
    // Parameter 2 is truncated to int, so 1.0 gives 1.
    weld->SetTwoSide(static_cast<int>(block->GetParam(2)));
    weld->SetEwidth(block->GetParam(3));
    weld->SetEDivide(block->GetParam(4));
    weld->SetSublineSz(block->GetParam(5));
    weld->SetSublineDv(block->GetParam(6));
    // Invisible only when parameter 7 is exactly 1.0, which is the value ReadWeldSymbol writes for
    // an invisible weld.
    weld->SetInvisible(block->GetParam(7) == 1.0);
    weld->SetScale(block->GetScale());
    // An empty comment keeps the weld's current hatch.
    if (!Comment(block).IsEmpty()) weld->SetHatch(Comment(block));
  });
  kvx::GuardedCall([&] { ApplyTraits(block, weld); });
  return true;
}

bool FxSymbolParser::ReadWeldSymbol(KvxSymWeld* entity, IGeoBlock* block) {
  if (entity == nullptr || block == nullptr) return false;
  return kvx::GuardedCall([&] {
    block->Clear();
    BaseToScope(entity->GetBasePoints(), block);
    block->SetScale(entity->GetScale());
    block->SetType(entity->GetType());
    block->SetSubtype(entity->GetSubty());
    block->SetParam(1, entity->Width());
    block->SetParam(2, entity->IsTwoSide());
    block->SetParam(3, entity->Ewidth());
    block->SetParam(4, entity->EDivide());
    block->SetParam(5, entity->SublineSz());
    block->SetParam(6, entity->SublineDv());
    block->SetParam(7, entity->IsInvisible() ? 1.0 : 0.0);
    block->GetExtData()->SetCaption(entity->HatchName());
    FinishRead(entity, block);
  });
}

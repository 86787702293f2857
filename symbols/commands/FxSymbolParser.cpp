// The parser's shared steps, and the section and break converters.
#include "commands/FxSymbolParser.h"

#include "ParserFrame.h"
#include "symbols/KvxSymBreak.h"
#include "symbols/KvxSymSection.h"

namespace kvx {
namespace quorin {

void ScopeToBase(const IGeoBlock* block, KvxBasePointMap& points) {
  ForEachScopePoint(block, [&](DWORD key, IGeoPoint* point) {
    points.emplace(key, ZcGePoint3d(point->GetX(), point->GetY(), point->GetZ()));
  });
}

void BaseToScope(const KvxBasePointMap& points, IGeoBlock* block) {
  // The key is passed both as the point's int id and as its key, and the four trailing arguments
  // are zero.
  for (const auto& entry : points)
    block->GetScopePointBlock()->AddScopePoint(static_cast<int>(entry.first), entry.first, 1, entry.second.x,
                                               entry.second.y, entry.second.z, 0, 0, 0, 0);
}

void CaptureTraits(const ZcDbEntity* entity, IGeoBlock* block) {
  GEOTYPE_DEFINITION::IGeoItemTraits* traits = block->GetTraits();
  // Index, name and RGB all come from one colour, so the block carries all three forms of it.
  ZcCmColor color = entity->color();
  traits->SetColorIndex(color.colorIndex());
  traits->SetColorName(kvx::Format("%s", color.colorName()));
  traits->SetColorRGB(color.red(), color.green(), color.blue());
  traits->SetLayerName(entity->layer());
  // One linetype, weight and scale feed the main and thin lines alike. The weight name is the
  // weight's decimal text, for example -1 gives "-1".
  CString linetype = entity->linetype();
  int weight = entity->lineWeight();
  CString weightName = kvx::Format("%d", weight);
  double linetypeScale = entity->linetypeScale();
  traits->SetMainLineTypeName(linetype);
  traits->SetMainLineWeight(weight);
  traits->SetMainLineWeightName(weightName);
  traits->SetMainLineTypeScale(linetypeScale);
  traits->SetThinLineTypeName(linetype);
  traits->SetThinLineWeight(weight);
  traits->SetThinLineTypeScale(linetypeScale);
  traits->SetThinLineWeightName(weightName);
}

void ApplyTraits(const IGeoBlock* block, ZcDbEntity* entity) {
  const GEOTYPE_DEFINITION::IGeoItemTraits* traits = block->GetTraits();
  // Setting the index an entity already reports would turn a true colour
  // into its nearest palette entry: an unchanged index keeps the colour.
  uint16_t index = static_cast<uint16_t>(traits->GetColorIndex());
  if (index != entity->colorIndex()) entity->setColorIndex(index, true);
  // Linetype, scale and weight are set from the main line only; the thin-line traits are not
  // applied here.
  entity->setLinetype(traits->GetMainLineTypeName(), true);
  entity->setLinetypeScale(traits->GetMainLineTypeScale(), true);
  entity->setLineWeight(static_cast<ZcDb::LineWeight>(traits->GetMainLineWeight()), true);
}

void SizeToParams(const SECTIONSIZE& size, IGeoBlock* block, int count) {
  // Parameter n + 1 comes from record member kSizeOfParam[n]: with count 6, parameter 1 takes
  // member 2, parameter 4 takes member 1 and parameter 5 takes member 0.
  for (int n = 0; n < count; ++n) block->SetParam(n + 1, size[kSizeOfParam[n]]);
}

SECTIONSIZE SizeFromParams(const IGeoBlock* block, int count, SECTIONSIZE size) {
  // The record is taken by value and returned, so the caller's copy stays as it was until it
  // assigns the result.
  for (int n = 0; n < count; ++n) size[kSizeOfParam[n]] = block->GetParam(n + 1);
  return size;
}

}  // namespace quorin
}  // namespace kvx

using namespace kvx::quorin;

bool FxSymbolParser::WriteSectionSymbol(IGeoBlock* block, KvxSymSection** entity) {
  // A null block, a null pointer or a null entity returns false before anything changes.
  if (block == nullptr || entity == nullptr || *entity == nullptr) return false;
  KvxSymSection* section = *entity;
  // Geometry and captions go in one guarded call and traits in another, so an exception in the
  // first still lets the traits apply; the result is true either way.
  kvx::GuardedCall([&] {
    // Six parameters carry the drawn sizes; 7 and 8 keep what the section holds.
    if (!block->IsEmpty()) section->UpdateSize(SizeFromParams(block, 6, section->GetSize()));
    ScopeToBase(block, section->GetBasePoints());
    section->SetScale(block->GetScale());
    section->SetSubty(block->GetExtData()->GetSubtype());
    // An empty caption keeps the section's current caption.
    if (!Caption(block).IsEmpty()) section->SetCaption(Caption(block));
  });
  kvx::GuardedCall([&] { ApplyTraits(block, section); });
  return true;
}

bool FxSymbolParser::ReadSectionSymbol(KvxSymSection* entity, IGeoBlock* block) {
  if (entity == nullptr || block == nullptr) return false;
  kvx::GuardedCall([&] {
    SizeToParams(entity->GetSize(), block, 6);
    BaseToScope(entity->GetBasePoints(), block);
    block->SetScale(entity->GetScale());
    block->SetSubtype(entity->GetSubty());
    block->GetExtData()->SetCaption(entity->GetCaption());
    FinishRead(entity, block);
  });
  return true;
}

bool FxSymbolParser::WriteBreakSymbol(IGeoBlock* block, KvxSymBreak** entity) {
  KvxSymBreak* brk = *entity;
  // Base points are replaced only when the block has scope points. For points of input type 1, key
  // 3 gives the width from x and key 2 the height from y, and the break is marked fixed; other
  // points set only their position.
  if (!block->GetScopePointBlock()->IsEmpty()) {
    KvxBasePointMap& points = brk->GetBasePoints();
    points.clear();
    ForEachScopePoint(block, [&](DWORD key, IGeoPoint* point) {
      points[key] = ZcGePoint3d(point->GetX(), point->GetY(), point->GetZ());
      if (point->GetInputType() != 1) return;
      if (key == 3) brk->SetWidth(point->GetX());
      if (key == 2) brk->SetHeight(point->GetY());
      brk->SetFixed(true);
    });
  }
  bool hasParams = !ParamMapEmpty(block);
  double size = block->GetParam(1), shelf = block->GetParam(2);
  // Non-positive values and an empty parameter map fall back to the defaults: a size of 0 becomes
  // 5.0 and an empty map gives shelf 3.5 and ratio 0.05. When any parameter exists, the ratio is
  // taken from parameter 3 as it stands.
  brk->SetSize(hasParams && size > 0.0 ? size : 5.0);
  brk->SetOutShelf(hasParams && shelf > 0.0 ? shelf : 3.5);
  brk->SetScale(block->GetScale());
  brk->SetSubty(block->GetExtData()->GetSubtype());
  brk->SetRatio(hasParams ? block->GetParam(3) : 0.05);
  kvx::GuardedCall([&] { ApplyTraits(block, brk); });
  return true;
}

bool FxSymbolParser::ReadBreakSymbol(KvxSymBreak* entity, IGeoBlock* block) {
  if (entity == nullptr || block == nullptr) return false;
  kvx::GuardedCall([&] {
    BaseToScope(entity->GetBasePoints(), block);
    block->SetParam(1, entity->GetSize());
    block->SetParam(2, entity->GetOutShelf());
    block->SetParam(3, entity->GetRatio());
    block->SetScale(entity->GetScale());
    // The entity's subtype fills both the block's type and its subtype.
    block->SetType(entity->GetSubty());
    block->SetSubtype(entity->GetSubty());
    FinishRead(entity, block);
  });
  return true;
}

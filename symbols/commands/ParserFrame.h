// What every converter of FxSymbolParser shares: base points and scope
// points, drawing traits, the size record and the guarded stretches.
#pragma once

#include "framework/framework.h"
#include "geometry/geometry.h"
#include "host/host.h"
#include "symbols/KvxSymFrame.h"

namespace kvx {
namespace quorin {

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoPoint;

// Calls visit(key, point) for every scope point of the block, in the scope
// point block's order.
template <class Visit>
void ForEachScopePoint(const IGeoBlock* block, Visit visit) {
  GEOTYPE_DEFINITION::IScopePointBlock* scope = block->GetScopePointBlock();
  POSITION position = scope->GetStartPosition();
  while (position != scope->GetEndPosition()) {
    DWORD key = 0;
    IGeoPoint* point = nullptr;
    scope->GetNextAssoc(position, key, point);
    if (point != nullptr) visit(key, point);
  }
}

// Calls visit(key, item) for every item of the collection, in its order.
template <class Visit>
void ForEachItem(const GEOTYPE_DEFINITION::IGeoItemCollection* items, Visit visit) {
  POSITION position = items->GetStartPosition();
  while (position != items->GetEndPosition()) {
    DWORD key = 0;
    GEOTYPE_DEFINITION::IGeoItem* item = nullptr;
    items->GetNextAssoc(position, key, item);
    if (item != nullptr) visit(key, item);
  }
}

// Scope points become base points under their keys; a key the entity holds
// already keeps its point.
void ScopeToBase(const IGeoBlock* block, KvxBasePointMap& points);
// Every base point becomes a scope point of input type 1 under its key.
void BaseToScope(const KvxBasePointMap& points, IGeoBlock* block);

// The entity's colour, layer, linetype, weight and linetype scale into the
// block's traits (main and thin line alike).
void CaptureTraits(const ZcDbEntity* entity, IGeoBlock* block);
// The last step of every read: the traits, and the block marked as one read
// from a symbol of the drawing.
inline void FinishRead(const ZcDbEntity* entity, IGeoBlock* block) {
  CaptureTraits(entity, block);
  block->SetFixed(true);
}
// Colour, linetype, linetype scale and weight of the block's traits onto the
// entity; what the host refuses stays as it was.
void ApplyTraits(const IGeoBlock* block, ZcDbEntity* entity);

// Block parameters 1 … 8 and the members of the size record they carry.
constexpr int kSizeOfParam[8] = {2, 3, 4, 1, 0, 5, 6, 7};
// Parameters 1 … count from the record.
void SizeToParams(const SECTIONSIZE& size, IGeoBlock* block, int count);
// The record with parameters 1 … count taken from the block (a missing one
// reads 0.0); the members of higher parameters keep their values in `size`.
SECTIONSIZE SizeFromParams(const IGeoBlock* block, int count, SECTIONSIZE size);

inline bool HasParam(const IGeoBlock* block, DWORD number) {
  double value = 0.0;
  return block->GetParamMap()->Lookup(number, value);
}
inline bool ParamMapEmpty(const IGeoBlock* block) { return block->GetParamMap()->IsEmpty(); }

// The block's caption and comment.
inline CString Caption(const IGeoBlock* block) { return block->GetExtData()->GetCaption(); }
inline CString Comment(const IGeoBlock* block) { return block->GetExtData()->GetComment(); }

}  // namespace quorin
}  // namespace kvx

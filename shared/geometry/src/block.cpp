/*
 * Keeps one geometry block: a parameter map keyed by number, scope points, plain points, an item
 * collection, drafting traits and ext data, each made by the constructor and owned through a
 * unique_ptr. Clear empties the sets and resets traits and ext data but keeps every part object,
 * while DeleteContents destroys the parts. CopyFrom builds on Clear and the Set* methods, and each
 * of those copies from its source rather than sharing it. The scope-extent methods walk the scope
 * points in ascending key order to measure them along X or Y, or to shift them.
 */
#include "geometry/block.h"

#include <algorithm>
#include <cmath>

#include "owned_map.h"

namespace GEOTYPE_DEFINITION {

using detail::ForEachEntry;
using EXTEND_DEFINITION::IExtData;
using EXTEND_DEFINITION::TExtData;

TGeoBlock::TGeoBlock() {
  bool made = kvx::GuardedCall([&] {
    m_params = std::make_unique<GeoParamMap>();
    m_scopePoints = std::make_unique<TScopePointBlock>();
    m_traits = std::make_unique<TGeoItemTraits>();
    m_points = std::make_unique<TGeoPointsBlock>();
    m_items = std::make_unique<TGeoItemCollection>();
    m_extData = std::make_unique<TExtData>();
    // The new ext data gets a caption; every other part starts empty or at its own defaults.
    m_extData->SetCaption("Новый блок");
  });
  // A block that could not make all its parts holds none, as after
  // DeleteContents: its part getters give null and it can still be destroyed.
  if (!made) DeleteContents();
}

TGeoBlock::~TGeoBlock() { DeleteContents(); }

// Overwrites any value already stored under number. The guarded result goes nowhere, so the caller
// learns nothing of a failure.
void TGeoBlock::SetParam(DWORD number, double value) {
  kvx::GuardedValue(false, [&] {
    m_params->SetAt(number, value);
    return true;
  });
}

double TGeoBlock::GetParam(DWORD number) const {
  // Starts at 0.0 and stays so when number is not stored, so a missing number and one set to 0.0
  // read the same.
  double value = 0.0;
  m_params->Lookup(number, value);
  return value;
}

bool TGeoBlock::CopyParamMap(const GeoParamMap* source) {
  if (source == nullptr) return false;
  // Copying from its own map does nothing, since RemoveAll below would otherwise empty the source
  // before the loop reads it.
  if (source == m_params.get()) return true;
  return kvx::GuardedValue(false, [&] {
    m_params->RemoveAll();
    for (const auto& entry : *source) m_params->SetAt(entry.first, entry.second);
    return true;
  });
}

int TGeoBlock::GetItemCount() const { return m_items->GetCount(); }

bool TGeoBlock::IsEmpty() const {
  // Only items, scope points and points count. A block that holds just parameters or changed
  // traits is still empty, and CopyFrom and SetBlock treat it that way.
  return m_items->IsEmpty() && m_scopePoints->IsEmpty() && m_points->GetCount() == 0;
}

bool TGeoBlock::AddItemCopy(const IGeoItem* source) {
  try {
    auto item = std::make_unique<TGeoItem>();
    if (!item->CopyFrom(source)) return false;
    DWORD key = item->GetId();
    // An item with id 0 gets the first unused key from count + 1 on. With items under 1, 2 and 4
    // the count is 3, key 4 is taken, and the item lands under 5. A nonzero id is used as given
    // and replaces any item already stored there.
    if (key == 0) key = m_items->NextFreeKey(static_cast<DWORD>(m_items->GetCount()) + 1);
    m_items->Adopt(key, std::move(item));
    return true;
  } catch (...) {
    return false;
  }
}

bool TGeoBlock::AddItem(DWORD type, DWORD id, const GeoPointRefMap* refs, CString text,
                        WORD flag) {
  try {
    // The id is the key; an item already stored under it is destroyed and replaced.
    m_items->Adopt(id, std::make_unique<TGeoItem>(type, id, refs, std::move(text), flag));
    return true;
  } catch (...) {
    return false;
  }
}

bool TGeoBlock::GetItemCopy(DWORD key, IGeoItem* destination) const {
  IGeoItem* item = m_items->GetItem(key);
  // False for an unknown key or a null destination; otherwise the destination's own CopyFrom
  // decides.
  if (item == nullptr || destination == nullptr) return false;
  return destination->CopyFrom(item);
}

bool TGeoBlock::DeleteContents() {
  // Resetting a pointer that is already null does nothing, so the failed constructor's call and
  // the destructor's later call do not clash.
  m_items.reset();
  m_scopePoints.reset();
  m_points.reset();
  m_traits.reset();
  m_extData.reset();
  return true;
}

bool TGeoBlock::Clear() {
  // The part objects stay and are emptied or reset; the parameter map, angle, scale, flag and
  // fixed state keep their values.
  return kvx::GuardedValue(false, [&] {
    m_items->RemoveAll();
    m_scopePoints->RemoveAll();
    m_points->RemoveAll();
    m_traits->ResetDefaults();
    m_extData->Reset();
    return true;
  });
}

// The scope-point set walks in ascending key order, so the walk is the key
// range from the smallest to the largest key, with keys not stored skipped.
// The point with the smallest key is not measured.
double TGeoBlock::GetScopeExtent(Coordinate get) const {
  // Example: scope points under keys 1, 2 and 3 with X 5, -7 and 3 give 7, because the 5 under key
  // 1 is skipped. An empty set or a single point gives 0.
  double largest = 0.0;
  bool first = true;
  ForEachEntry<IGeoPoint>(*m_scopePoints, [&](DWORD, IGeoPoint* point) {
    if (!first) largest = std::max(largest, std::fabs((point->*get)()));
    first = false;
  });
  return largest;
}

bool TGeoBlock::SetScopeExtent(double extent, Coordinate get, SetCoordinate set) {
  // An empty set is refused. A single point passes but keeps sign 0, so it does not move.
  if (m_scopePoints->GetCount() == 0) return false;
  // Among equal distances the point with the smaller key decides the side;
  // when every measured value is 0 nothing moves.
  double largest = 0.0;
  double sign = 0.0;
  bool first = true;
  ForEachEntry<IGeoPoint>(*m_scopePoints, [&](DWORD, IGeoPoint* point) {
    double value = (point->*get)();
    if (!first && std::fabs(value) > largest) {
      largest = std::fabs(value);
      sign = value > 0.0 ? 1.0 : -1.0;
    }
    first = false;
  });
  // Every point, the unmeasured first one too, moves by the same shift, so the distances between
  // points are kept. Example: X values 0, -4 and 2 under keys 1 to 3 give largest 4 and sign -1.
  // For extent 6 the shift is -2, and the values become -2, -6 and 0.
  double shift = sign * (extent - largest);
  ForEachEntry<IGeoPoint>(*m_scopePoints,
                          [&](DWORD, IGeoPoint* point) { (point->*set)((point->*get)() + shift); });
  return true;
}

bool TGeoBlock::SetScopeExtentX(double extent) {
  return SetScopeExtent(extent, &IGeoPoint::GetX, &IGeoPoint::SetX);
}

double TGeoBlock::GetScopeExtentX() const { return GetScopeExtent(&IGeoPoint::GetX); }

bool TGeoBlock::SetScopeExtentY(double extent) {
  return SetScopeExtent(extent, &IGeoPoint::GetY, &IGeoPoint::SetY);
}

double TGeoBlock::GetScopeExtentY() const { return GetScopeExtent(&IGeoPoint::GetY); }

void TGeoBlock::CopyFrom(const IGeoBlock* source) {
  if (source == nullptr || source == this) return;
  // Clear runs first so the copy does not merge with the old content. Traits go through CopyFrom
  // alone, so factor, thickness, extra value and the modified flag are not taken from the source.
  // For an empty source the method stops after the traits and copies no items, points or
  // parameters.
  kvx::GuardedCall([&] {
    Clear();
    SetAngle(source->GetAngle());
    SetScale(source->GetScale());
    SetIntValue3(source->GetIntValue3());
    SetFlag(source->GetFlag());
    SetFixed(source->IsFixed());
    SetExtData(source->GetExtData());
    m_traits->CopyFrom(source->GetTraits());
    if (source->IsEmpty()) return;
    SetItems(source->GetItemCollection());
    SetScopePoints(source->GetScopePointBlock());
    SetPoints(source->GetPointsBlock());
    CopyParamMap(source->GetParamMap());
  });
}

bool TGeoBlock::SetScopePoints(const IScopePointBlock* source) {
  // An empty source is refused and leaves the current scope points in place.
  if (source->GetCount() == 0) return false;
  if (source == m_scopePoints.get()) return true;
  return kvx::GuardedValue(false, [&] {
    // Rebuilt when DeleteContents has dropped it.
    if (!m_scopePoints) m_scopePoints = std::make_unique<TScopePointBlock>();
    return m_scopePoints->CopyFrom(source);  // empties the block first
  });
}

bool TGeoBlock::SetPoints(const IGeoPointsBlock* source) {
  // As with scope points, an empty source is refused and the current points stay untouched.
  if (source->GetCount() == 0) return false;
  return m_points->CopyFrom(source);
}

bool TGeoBlock::SetItems(const IGeoItemCollection* source) {
  if (source == m_items.get()) return true;
  return kvx::GuardedValue(false, [&] {
    m_items->RemoveAll();
    // Each item is copied through AddItem. An item whose copy fails is left out, and the method
    // still reports success.
    ForEachEntry<IGeoItem>(*source, [&](DWORD key, IGeoItem* item) { m_items->AddItem(key, item); });
    return true;
  });
}

// Copied through the interface rather than by assignment, so a traits object
// made in another deliverable copies just as well.
bool TGeoBlock::SetTraits(const IGeoItemTraits* source) {
  // After CopyFrom, the four fields it does not carry are set here, so the result matches a full
  // copy of the source.
  if (source == m_traits.get()) return true;
  return kvx::GuardedValue(false, [&] {
    m_traits->CopyFrom(source);
    m_traits->SetFactor(source->GetFactor());
    m_traits->SetThickness(source->GetThickness());
    m_traits->SetExtraValue(source->GetExtraValue());
    m_traits->MarkModified(source->IsModified());
    return true;
  });
}

bool TGeoBlock::SetExtData(const IExtData* source) {
  if (source == m_extData.get()) return true;
  // Value A keeps its old value when the source's is 0, since both Reset and CopyFrom pass it
  // through SetValueA, which refuses 0.
  return kvx::GuardedValue(false, [&] {
    m_extData->Reset();
    m_extData->CopyFrom(source);
    return true;
  });
}

bool TGeoBlock::SetTextItemsText(CString text, DWORD /*value*/) {
  // The second parameter is unused. Text is set only on items of type GEO_ITEM_TEXT. The empty
  // test also counts points, so a block with points but no items passes it and changes nothing.
  if (IsEmpty()) return false;
  return kvx::GuardedValue(false, [&] {
    ForEachEntry<IGeoItem>(*m_items, [&](DWORD, IGeoItem* item) {
      if (item->GetType() == GEO_ITEM_TEXT) item->SetText(text);
    });
    return true;
  });
}

}  // namespace GEOTYPE_DEFINITION

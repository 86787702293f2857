/*
 * Stores geometry points in two keyed containers and copies points between interface objects.
 * TGeoPointsBlock holds plain points (coordinates, link, direction) and TScopePointBlock holds
 * scope points, which add an id, input type, alt, arr and subs-to value; both keep them in
 * m_points under a DWORD key through the detail map helpers. Both blocks support lookup, moving,
 * copying out to an IGeoPoint and walking by POSITION through GetNextAssoc. Whole-block CopyFrom
 * clears the target and rebuilds it from the source's entries under the same keys. The scope block
 * also measures per-axis extents, and AddScopeLinks sums offsets along a chain of scope-point
 * links.
 */
#include "geometry/points.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <set>

#include "owned_map.h"

namespace GEOTYPE_DEFINITION {

using detail::DeleteAll;
using detail::FindOwned;
using detail::ForEachEntry;
using detail::StoreOwned;

// Takes coordinates, link, direction and id through the IGeoPoint getters, so the source may be
// any point type; it always reports true.
bool TGeoPoint::CopyFrom(const IGeoPoint* source) {
  SetXYZ(source->GetX(), source->GetY(), source->GetZ());
  SetLink(source->GetLink());
  SetDirection(source->GetDirection());
  SetId(source->GetId());
  return true;
}

// Delegates to the destination's CopyFrom, so the destination's type decides what is read; a
// TScopePoint destination also pulls input type, alt, arr and subs-to from this point.
bool TGeoPoint::CopyTo(IGeoPoint* destination) const { return destination->CopyFrom(this); }

// Copies every scope field, including input type, alt, arr and subs-to; only a null source is
// refused.
bool TScopePoint::CopyFrom(const IGeoPoint* source) {
  if (source == nullptr) return false;
  SetInputType(source->GetInputType());
  SetXYZ(source->GetX(), source->GetY(), source->GetZ());
  SetLink(source->GetLink());
  SetId(source->GetId());
  SetAlt(source->GetAlt());
  SetArr(source->GetArr());
  SetDirection(source->GetDirection());
  SetSubsTo(source->GetSubsTo());
  return true;
}

// Writes only input type, coordinates, link and id; direction, alt, arr and subs-to of the
// destination are left as they were.
bool TScopePoint::CopyTo(IGeoPoint* destination) const {
  if (destination == nullptr) return false;
  destination->SetInputType(GetInputType());
  destination->SetXYZ(GetX(), GetY(), GetZ());
  destination->SetLink(GetLink());
  destination->SetId(GetId());
  return true;
}

// ---- points block

TGeoPointsBlock::~TGeoPointsBlock() { RemoveAll(); }

// The search for a key starts at count + 1, so a block holding 2 points starts looking at 3.
DWORD TGeoPointsBlock::AddPoint(WORD link, WORD direction, double x, double y, double z) {
  DWORD key = detail::NextFreeKey(m_points, static_cast<DWORD>(GetCount()) + 1);
  // A stored point's key is returned; 0 tells the caller that storing did not complete.
  return SetPoint(key, link, direction, x, y, z) ? key : 0;
}

// A copied point keeps its direction: a catalog object's geometry crosses
// libraries as copies, and a node that lost its direction scope point would be
// drawn turned the wrong way. The record id stays behind, since it names a row
// of the database the source was read from.
bool TGeoPointsBlock::SetPointCopy(DWORD key, const IGeoPoint* source) {
  // The copy goes through SetPoint, so a new TGeoPoint is built and the source object is not kept.
  return SetPoint(key, source->GetLink(), source->GetDirection(), source->GetX(), source->GetY(),
                  source->GetZ());
}

bool TGeoPointsBlock::SetPoint(DWORD key, WORD link, WORD direction, double x, double y,
                               double z) {
  // The lambda reports true once StoreOwned returns; kvx::GuardedValue gets false as its other
  // outcome.
  return kvx::GuardedValue(false, [&] {
    StoreOwned(m_points, key, std::make_unique<TGeoPoint>(x, y, z, link, direction));
    return true;
  });
}

// The lookup happens before the null check on destination, and both a missing key and a null
// destination give false without touching anything.
bool TGeoPointsBlock::GetPointCopy(DWORD key, IGeoPoint* destination) const {
  TGeoPoint* point = FindOwned(m_points, key);
  if (point == nullptr || destination == nullptr) return false;
  // Only coordinates and link reach the destination; direction and id stay as they were.
  destination->SetXYZ(point->GetX(), point->GetY(), point->GetZ());
  destination->SetLink(point->GetLink());
  return true;
}

// Returns the stored object itself, not a copy, so changes through it change the block; nullptr
// for a missing key.
IGeoPoint* TGeoPointsBlock::GetPoint(DWORD key) const { return FindOwned(m_points, key); }

// Always reports true.
bool TGeoPointsBlock::RemoveAll() {
  DeleteAll(m_points);
  return true;
}

// A null position returns at once and leaves key and point unchanged; the map yields a TGeoPoint*,
// which is then widened into the IGeoPoint* out-parameter.
void TGeoPointsBlock::GetNextAssoc(POSITION& position, DWORD& key, IGeoPoint*& point) const {
  if (position == nullptr) return;
  TGeoPoint* found = nullptr;
  m_points.GetNextAssoc(position, key, found);
  point = found;
}

// An empty source returns false before anything is cleared, so the block keeps its points. The
// count check comes before the self check, so copying an empty block onto itself also gives false.
bool TGeoPointsBlock::CopyFrom(const IGeoPointsBlock* source) {
  if (source->GetCount() == 0) return false;
  // Self-copy must return before RemoveAll, which would otherwise empty the source it is about to
  // read.
  if (source == this) return true;
  return kvx::GuardedValue(false, [&] {
    RemoveAll();
    // Keys are carried over unchanged; each point is rebuilt from coordinates, link and direction,
    // so the source's id is not carried.
    ForEachEntry<IGeoPoint>(*source, [&](DWORD key, IGeoPoint* point) {
      StoreOwned(m_points, key,
                 std::make_unique<TGeoPoint>(point->GetX(), point->GetY(), point->GetZ(),
                                             point->GetLink(), point->GetDirection()));
    });
    return true;
  });
}

// False for a missing key; otherwise only the coordinates change, and link and direction stay.
bool TGeoPointsBlock::MovePoint(DWORD key, double x, double y, double z) {
  TGeoPoint* point = FindOwned(m_points, key);
  if (point == nullptr) return false;
  point->SetXYZ(x, y, z);
  return true;
}

// ---- scope-point block

TScopePointBlock::~TScopePointBlock() { RemoveAll(); }

TScopePoint* TScopePointBlock::Find(DWORD key) const { return FindOwned(m_points, key); }

// The point is stored under key exactly as given, with no free-key search, and its direction is
// not set from the arguments. The guarded result is discarded, so the caller gets no success flag.
void TScopePointBlock::AddScopePoint(int id, DWORD key, int inputType, double x, double y,
                                     double z, WORD link, WORD arr, int alt, int subsTo) {
  kvx::GuardedValue(false, [&] {
    auto point = std::make_unique<TScopePoint>();
    point->SetId(id);
    point->SetInputType(inputType);
    point->SetXYZ(x, y, z);
    point->SetLink(link);
    point->SetArr(arr);
    point->SetAlt(alt);
    point->SetSubsTo(subsTo);
    StoreOwned(m_points, key, std::move(point));
    return true;
  });
}

// begin() is taken as the smallest key; an empty block and a block whose only key is 0 both give
// 0.
DWORD TScopePointBlock::GetMinKey() const {
  return m_points.IsEmpty() ? 0 : m_points.begin()->first;
}

// The last element is taken as the largest key; 0 when empty.
DWORD TScopePointBlock::GetMaxKey() const {
  return m_points.IsEmpty() ? 0 : std::prev(m_points.end())->first;
}

// Same walk as the points block: a null position leaves key and point untouched.
void TScopePointBlock::GetNextAssoc(POSITION& position, DWORD& key, IGeoPoint*& point) const {
  if (position == nullptr) return;
  TScopePoint* found = nullptr;
  m_points.GetNextAssoc(position, key, found);
  point = found;
}

// 0 for a missing key, which reads the same as a stored id of 0.
int TScopePointBlock::GetScopePointId(DWORD key) const {
  TScopePoint* point = Find(key);
  return point ? point->GetId() : 0;
}

// Goes through TScopePoint::CopyTo, so only input type, coordinates, link and id reach the
// destination; false for a missing key or a null destination.
bool TScopePointBlock::GetScopePointCopy(DWORD key, IGeoPoint* destination) const {
  TScopePoint* point = Find(key);
  return point != nullptr && point->CopyTo(destination);
}

IGeoPoint* TScopePointBlock::GetScopePoint(DWORD key) const { return Find(key); }

bool TScopePointBlock::MoveScopePoint(DWORD key, double x, double y, double z) {
  TScopePoint* point = Find(key);
  if (point == nullptr) return false;
  point->SetXYZ(x, y, z);
  return true;
}

// Both bounds start at 0, so zero always lies inside the range: values 0, -4, 2 give 2 + 4 = 6,
// values 3 and 5 give 5 rather than 2, and an empty block gives 0.
double TScopePointBlock::Span(double (IGeoPoint::*coordinate)() const) const {
  double above = 0.0;
  double below = 0.0;
  for (const auto& entry : m_points) {
    double value = (entry.second->*coordinate)();
    if (value > above) above = value;
    if (value < below) below = value;
  }
  return above + std::fabs(below);
}

// Height measures Y, width X and thickness Z through the same Span walk.
double TScopePointBlock::GetHeight() const { return Span(&IGeoPoint::GetY); }
double TScopePointBlock::GetWidth() const { return Span(&IGeoPoint::GetX); }
double TScopePointBlock::GetThickness() const { return Span(&IGeoPoint::GetZ); }

// False for a missing key; no point is created.
bool TScopePointBlock::SetInputType(DWORD key, int type) {
  TScopePoint* point = Find(key);
  if (point == nullptr) return false;
  point->SetInputType(type);
  return true;
}

// 0 for a missing key, the same as a stored type of 0.
int TScopePointBlock::GetInputType(DWORD key) const {
  TScopePoint* point = Find(key);
  return point ? point->GetInputType() : 0;
}

void TScopePointBlock::RemoveAll() { DeleteAll(m_points); }

// Copying onto itself keeps everything and reports whether there is content. Unlike
// TGeoPointsBlock::CopyFrom, the target is cleared before the source is checked, so a null or
// empty source leaves this block empty and returns false.
bool TScopePointBlock::CopyFrom(const IScopePointBlock* source) {
  if (source == this) return !IsEmpty();
  RemoveAll();
  if (source == nullptr || source->IsEmpty()) return false;
  return kvx::GuardedValue(false, [&] {
    ForEachEntry<IGeoPoint>(*source, [&](DWORD key, IGeoPoint* point) {
      auto copy = std::make_unique<TScopePoint>();
      // Each copy takes every scope field through TScopePoint::CopyFrom and is stored under the
      // source's key.
      copy->CopyFrom(point);
      StoreOwned(m_points, key, std::move(copy));
    });
    return true;
  });
}

// Adds the X and Y of every point along the link chain to x and y, which are added to, not reset.
// Links 0 and 1 end the walk, as do a missing key and a key already visited or equal to self.
// Example: self 5 and link 3, with point 3 at (2,1) linking to 4 and point 4 at (1,1) linking back
// to 3, adds 3 to x and 2 to y, then stops at the repeated 3.
void AddScopeLinks(const IScopePointBlock* points, DWORD link, double& x, double& y, DWORD self) {
  std::set<DWORD> seen{self};
  while (link > 1 && seen.insert(link).second) {
    IGeoPoint* point = points->GetScopePoint(link);
    if (point == nullptr) return;
    x += point->GetX();
    y += point->GetY();
    link = point->GetLink();
  }
}

}  // namespace GEOTYPE_DEFINITION


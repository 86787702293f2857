// Checks shared by the symbol tests: questions about recorded primitives
// (which polylines, circles and texts a symbol drew, whatever the order), and
// filing round trips.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "symbol_fixture.h"

namespace kvx::symtest {

inline bool Near(const ZcGePoint3d& a, const ZcGePoint3d& b, double tol = 1e-6) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// The polylines of exactly `count` points.
inline std::vector<GiPrimitive> PolylinesOf(const std::vector<GiPrimitive>& prims, size_t count) {
  std::vector<GiPrimitive> out;
  for (const GiPrimitive& p : prims)
    if (p.kind == GiPrimitiveKind::kPolyline && p.points.size() == count) out.push_back(p);
  return out;
}

inline std::vector<GiPrimitive> OfKind(const std::vector<GiPrimitive>& prims, GiPrimitiveKind kind) {
  std::vector<GiPrimitive> out;
  for (const GiPrimitive& p : prims)
    if (p.kind == kind) out.push_back(p);
  return out;
}

// A two-point polyline from a to b (in that direction), or null.
inline const GiPrimitive* FindLine(const std::vector<GiPrimitive>& prims, const ZcGePoint3d& a, const ZcGePoint3d& b,
                                   double tol = 1e-6) {
  for (const GiPrimitive& p : prims)
    if (p.kind == GiPrimitiveKind::kPolyline && p.points.size() == 2 && Near(p.points[0], a, tol) &&
        Near(p.points[1], b, tol))
      return &p;
  return nullptr;
}

// A closed polyline through exactly these corners, starting with the first.
inline bool HasLoop(const std::vector<GiPrimitive>& prims, const std::vector<ZcGePoint3d>& corners,
                    double tol = 1e-6) {
  for (const GiPrimitive& p : PolylinesOf(prims, corners.size() + 1)) {
    bool same = Near(p.points.back(), corners.front(), tol);
    for (size_t i = 0; same && i < corners.size(); ++i) same = Near(p.points[i], corners[i], tol);
    if (same) return true;
  }
  return false;
}

// The circle centred at `center`, or null.
inline const GiPrimitive* FindCircle(const std::vector<GiPrimitive>& prims, const ZcGePoint3d& center,
                                     double tol = 1e-6) {
  for (const GiPrimitive& p : prims)
    if (p.kind == GiPrimitiveKind::kCircle && Near(p.center, center, tol)) return &p;
  return nullptr;
}

// How many texts read `text`.
inline int CountTexts(const std::vector<GiPrimitive>& prims, const std::string& text) {
  int n = 0;
  for (const GiPrimitive& p : prims)
    if (p.kind == GiPrimitiveKind::kText && p.text == text) ++n;
  return n;
}

// The items an entity files after the host's common entity data.
inline std::vector<kvx::host::FilerItem> OwnItems(const ZcDbEntity* entity) {
  kvx::host::ItemFiler all, common;
  entity->dwgOutFields(&all);
  entity->ZcDbEntity::dwgOutFields(&common);
  return {all.items().begin() + common.items().size(), all.items().end()};
}

inline void ExpectSameItems(const std::vector<kvx::host::FilerItem>& a, const std::vector<kvx::host::FilerItem>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].type, b[i].type);
    EXPECT_EQ(a[i].integer, b[i].integer);
    EXPECT_EQ(a[i].text, b[i].text);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a[i].real[k], b[i].real[k]);
  }
}

// Where a stream files its count of three base points (a count followed by a
// point); 0 when it has none.
inline size_t PointCountAt(const std::vector<kvx::host::FilerItem>& items) {
  using kvx::host::FilerItemType;
  for (size_t i = 0; i + 1 < items.size(); ++i)
    if ((items[i].type == FilerItemType::kInt32 || items[i].type == FilerItemType::kUInt32) &&
        items[i].integer == 3 && items[i + 1].type == FilerItemType::kPoint3d)
      return i;
  return 0;
}

// Writes an object out, into a fresh one of its class, and out again: the two
// streams must be the same.
template <class T>
void ExpectStableFiling(const T& original) {
  kvx::host::ItemFiler first, second;
  original.dwgOutFields(&first);
  first.rewind();
  T read;
  ASSERT_EQ(read.dwgInFields(&first), Zcad::eOk);
  read.dwgOutFields(&second);
  ExpectSameItems(first.items(), second.items());
}

// A stream cut short leaves the entity as it was; a filed scale of 0 reads as
// 1. The scale is the item `scaleItem` after the entity's common items.
template <class T>
void ExpectSafeReads(const T& original, size_t scaleItem) {
  kvx::host::ItemFiler filer;
  original.ZcDbEntity::dwgOutFields(&filer);
  scaleItem += filer.items().size();
  filer.clear();
  original.dwgOutFields(&filer);
  std::vector<kvx::host::FilerItem> items = filer.items();
  T target(original);
  target.SetScale(7.0);
  const size_t points = target.GetBasePoints().size();
  for (size_t cut : {size_t{1}, items.size() / 2, items.size() - 1}) {
    SCOPED_TRACE(cut);
    filer.resetFilerStatus();
    filer.setItems(std::vector<kvx::host::FilerItem>(items.begin(), items.begin() + cut));
    EXPECT_NE(target.dwgInFields(&filer), Zcad::eOk);
    EXPECT_EQ(target.GetScale(), 7.0);
    EXPECT_EQ(target.GetBasePoints().size(), points);
  }
  for (double filed : {0.0, -3.0}) {
    items[scaleItem].real[0] = filed;
    filer.resetFilerStatus();
    filer.setItems(items);
    ASSERT_EQ(target.dwgInFields(&filer), Zcad::eOk);
    EXPECT_EQ(target.GetScale(), 1.0);
  }
}

}  // namespace kvx::symtest

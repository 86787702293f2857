/*
 * GoogleTest cases for TGeoItem copying and text length, LookupPointRef, and TGeoItemCollection
 * adding, replacing and walking. Refs builds a point-reference map from pairs, and Entries
 * flattens one in map order so that two maps can be compared as vectors.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/items.h"

using namespace GEOTYPE_DEFINITION;

namespace {
GeoPointRefMap Refs(std::initializer_list<std::pair<DWORD, DWORD>> entries) {
  GeoPointRefMap refs;
  for (const auto& e : entries) refs.SetAt(e.first, e.second);
  return refs;
}

std::vector<std::pair<DWORD, DWORD>> Entries(const GeoPointRefMap& refs) {
  return std::vector<std::pair<DWORD, DWORD>>(refs.begin(), refs.end());
}
}  // namespace

// CopyFrom replaces the target's own reference (3 to 1) with the source's map and takes type, id,
// text, length, flag, color and text style. Factor and thickness keep the target's values, 1.0 by
// default and 1.5.
TEST(GeoItem, CopyFromTakesEverythingButTheTraitsOwnFields) {
  GeoPointRefMap sourceRefs = Refs({{1, 4}, {2, 9}});
  TGeoItem source(GEO_ITEM_TEXT, 12, &sourceRefs, "Ось А", 3);
  source.SetTextLength(40);
  source.GetTraits()->SetColorIndex(5);
  source.GetTraits()->SetTextStyleName("Standard");
  source.GetTraits()->SetFactor(2.0);
  source.GetTraits()->SetThickness(7.0);

  TGeoItem item;
  item.GetPointRefs()->SetAt(3, 1);
  item.GetTraits()->SetThickness(1.5);
  ASSERT_TRUE(item.CopyFrom(&source));

  EXPECT_EQ(item.GetType(), 7u);
  EXPECT_EQ(item.GetId(), 12u);
  EXPECT_EQ(item.GetText(), "Ось А");
  EXPECT_EQ(item.GetTextLength(), 40);
  EXPECT_EQ(item.GetFlag(), 3);
  EXPECT_EQ(Entries(*item.GetPointRefs()), Entries(sourceRefs));
  EXPECT_EQ(item.GetTraits()->GetColorIndex(), 5);
  EXPECT_EQ(item.GetTraits()->GetTextStyleName(), "Standard");
  EXPECT_EQ(item.GetTraits()->GetFactor(), 1.0);
  EXPECT_EQ(item.GetTraits()->GetThickness(), 1.5);
}

// Null is refused; copying onto itself succeeds and leaves type, id and references as they were.
TEST(GeoItem, CopyFromNullOrSelfChangesNothing) {
  GeoPointRefMap refs = Refs({{1, 4}});
  TGeoItem item(GEO_ITEM_LINE, 2, &refs, "x", 0);
  EXPECT_FALSE(item.CopyFrom(nullptr));
  EXPECT_TRUE(item.CopyFrom(&item));
  EXPECT_EQ(item.GetType(), 3u);
  EXPECT_EQ(item.GetId(), 2u);
  EXPECT_EQ(Entries(*item.GetPointRefs()), Entries(refs));
}

// The value constructor counts characters, not bytes; SetText keeps the length.
TEST(GeoItem, TextLength) {
  TGeoItem item(GEO_ITEM_TEXT, 1, nullptr, "0123456789", 0);
  EXPECT_EQ(item.GetTextLength(), 10);
  // "Отметка" counts 7 characters. SetText leaves the stored length alone, and a default item
  // starts with length, type, id and flag all 0.
  EXPECT_EQ(TGeoItem(GEO_ITEM_TEXT, 1, nullptr, "Отметка", 0).GetTextLength(), 7);
  item.SetText("abc");
  EXPECT_EQ(item.GetTextLength(), 10);
  TGeoItem plain;
  plain.SetText("0123456789");
  EXPECT_EQ(plain.GetTextLength(), 0);
  EXPECT_EQ(plain.GetType(), 0u);
  EXPECT_EQ(plain.GetId(), 0u);
  EXPECT_EQ(plain.GetFlag(), 0);
}

// A missing key and a null map both give 0.
TEST(GeoItem, LookupPointRef) {
  GeoPointRefMap refs = Refs({{1, 4}, {2, 9}});
  EXPECT_EQ(LookupPointRef(&refs, 2), 9u);
  EXPECT_EQ(LookupPointRef(&refs, 3), 0u);
  EXPECT_EQ(LookupPointRef(nullptr, 1), 0u);
}

// On an empty collection the start position already equals the end, and GetNextAssoc still sets
// key to 0 and item to null.
TEST(GeoItemCollection, EmptyCollection) {
  TGeoItemCollection items;
  EXPECT_TRUE(items.IsEmpty());
  EXPECT_EQ(items.GetStartPosition(), items.GetEndPosition());
  EXPECT_EQ(items.GetItem(1), nullptr);
  POSITION pos = items.GetStartPosition();
  DWORD key = 77;
  // The pointer is only a non-null marker, never dereferenced, so the test can see it overwritten
  // with null.
  IGeoItem* item = reinterpret_cast<IGeoItem*>(&key);
  items.GetNextAssoc(pos, key, item);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(item, nullptr);
}

// The stored item is a separate object. A second add under key 3 replaces it and keeps the
// source's id, 2, not the key; a null source adds nothing.
TEST(GeoItemCollection, AddItemCopiesAndReplaces) {
  TGeoItemCollection items;
  TGeoItem first(GEO_ITEM_LINE, 1, nullptr, "first", 0);
  TGeoItem second(GEO_ITEM_ARC, 2, nullptr, "second", 0);
  items.AddItem(3, &first);
  IGeoItem* stored = items.GetItem(3);
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, &first);
  items.AddItem(3, &second);
  EXPECT_EQ(items.GetCount(), 1);
  EXPECT_EQ(items.GetItem(3)->GetText(), "second");
  EXPECT_EQ(items.GetItem(3)->GetId(), 2u);  // keeps the source's id
  items.AddItem(4, nullptr);
  EXPECT_EQ(items.GetCount(), 1);
}

TEST(GeoItemCollection, WalkVisitsEveryKeyOnceInAscendingOrder) {
  TGeoItemCollection items;
  TGeoItem item;
  // The same item is added under five unsorted keys; the walk must still return each key once, in
  // ascending order.
  for (DWORD key : {20u, 3u, 11u, 1u, 7u}) items.AddItem(key, &item);
  std::vector<DWORD> keys;
  DWORD key = 0;
  IGeoItem* found = nullptr;
  for (POSITION pos = items.GetStartPosition(); pos != items.GetEndPosition();) {
    items.GetNextAssoc(pos, key, found);
    ASSERT_NE(found, nullptr);
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<DWORD>{1, 3, 7, 11, 20}));
  items.RemoveAll();
  EXPECT_TRUE(items.IsEmpty());
}

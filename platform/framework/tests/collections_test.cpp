/*
 * Checks the CMap and CArray containers: a map walk visits keys in ascending order with values
 * overwritten in place, lookups and removals report misses, and an array grows, inserts, removes
 * past its end and throws on bad indexes.
 */
#include <gtest/gtest.h>

#include "framework/collections.h"

TEST(CMap, WalksInAscendingKeyOrder) {
  CMap<int, int, CString, const CString&> map;
  map.SetAt(5, "e");
  map.SetAt(1, "a");
  map[3] = "c";
  // Setting an existing key replaces its value, so the walk reads "A", not "a".
  map.SetAt(1, "A");
  std::vector<int> keys;
  std::string values;
  POSITION pos = map.GetStartPosition();
  while (pos != nullptr) {
    int key;
    CString value;
    map.GetNextAssoc(pos, key, value);
    keys.push_back(key);
    values += value.str();
  }
  EXPECT_EQ(keys, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(values, "Ace");
  CString v;
  EXPECT_TRUE(map.Lookup(3, v));
  EXPECT_FALSE(map.Lookup(4, v));
  EXPECT_TRUE(map.RemoveKey(3));
  EXPECT_FALSE(map.RemoveKey(3));
  EXPECT_EQ(map.GetCount(), 2);
}

TEST(CMap, EmptyMapHasNoStartPosition) {
  CMapStringToString map;
  EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(CArray, GrowsInsertsAndGuardsIndexes) {
  CStringArray a;
  a.Add("x");
  a.Add(CString("z"));
  a.InsertAt(1, CString("y"));
  ASSERT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a[1], "y");
  // Index 4 lies past the size 3, so the array grows to 5 and the gap at index 3 holds an empty
  // string.
  a.SetAtGrow(4, CString("w"));
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_EQ(a[3], "");
  // A count of 10 reaches past the 5 elements and removes them all.
  a.RemoveAt(0, 10);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_THROW(a.GetAt(0), std::out_of_range);
  EXPECT_THROW(a.GetAt(-1), std::out_of_range);
}

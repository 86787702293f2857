/*
 * Tests the catalog records through use. It checks the keyed field-header list and its field list,
 * header copies that skip an empty value, and object records whose view is set only when both kind
 * and name are given. It also covers deep-copied trees, point records whose expressions default to
 * "0", and the index map's insertion order, overwrites and copies.
 */
#include <gtest/gtest.h>

#include "catalog/records.h"

namespace {

// The header text is "H" followed by the field, so field "x4" gets the header "Hx4".
TFxFieldHeader Header(const char* field, const char* value, DWORD id) {
  TFxFieldHeader h;
  h.SetFieldHeader(field, CString("H") + field);
  h.SetValue(value);
  h.SetId(id);
  return h;
}

}  // namespace

TEST(FieldHeaderList, KeysFollowInsertionAndTheFieldListJoinsThem) {
  TFxFieldHeaderList list;
  EXPECT_EQ(list.GetFieldList(), "");
  TFxFieldHeader x1 = Header("x1", "5", 11);
  EXPECT_EQ(list.Add(&x1), 0);
  EXPECT_EQ(list.GetFieldList(), " x1");
  TFxFieldHeader x2 = Header("x2", "", 12);
  // Duplicates are allowed: the two copies of x2 take keys 1 and 2, so x4 gets key 3.
  for (int i = 0; i < 2; ++i) list.Add(&x2);
  TFxFieldHeader x4 = Header("x4", "", 14);
  EXPECT_EQ(list.Add(&x4), 3);
  EXPECT_EQ(list.GetFirstIndex(), 0);
  EXPECT_EQ(list.GetLastIndex(), 3);
  EXPECT_EQ(list.GetFieldList(), " x1, x2, x2, x4");

  list.SetValueAt(3, "7");
  TFxFieldHeader out;
  list.GetAt(3, &out);
  EXPECT_EQ(out.GetValue(), "7");
  EXPECT_EQ(out.GetId(), 14u);
  EXPECT_EQ(out.GetHeader(), "Hx4");
  EXPECT_EQ(list.GetFieldAt(1), "x2");
}

TEST(FieldHeader, AnEmptySourceValueKeepsTheTargets) {
  TFxFieldHeader target = Header("a", "12", 1);
  TFxFieldHeader empty = Header("b", "", 2);
  empty.SetPbp(3);
  empty.SetPcr(4);
  empty.SetNumericValue(1.5);
  target.CopyFrom(&empty);
  EXPECT_EQ(target.GetValue(), "12");
  EXPECT_EQ(target.GetField(), "b");
  EXPECT_EQ(target.GetId(), 2u);
  EXPECT_EQ(target.GetPbp(), 3);
  EXPECT_EQ(target.GetPcr(), 4);
  EXPECT_EQ(target.GetNumericValue(), 1.5);
  TFxFieldHeader seven = Header("c", "7", 3);
  target.CopyFrom(&seven);
  EXPECT_EQ(target.GetValue(), "7");
}

TEST(ObjectRecord, DefaultsAndViews) {
  TFxObjectRecordList list;
  // Kind 0 with a name, and kind 3 with a null name, both skip the view, so records 0 and 1 keep
  // the defaults checked below.
  list.Add(5, L"Швеллер", 0, L"План");
  list.Add(6, L"Уголок", 3, nullptr);
  list.Add(7, L"Двутавр", 2, L"Вид сбоку");
  TFxObjectRecord out;
  ASSERT_NE(out.pGeometry, nullptr);
  EXPECT_EQ(out.GetViewKind(), 0);
  EXPECT_EQ(out.GetViewName(), "UNDEFINED");
  for (int i = 0; i < 2; ++i) {
    TFxObjectRecord r;
    list.GetAt(i, &r);
    EXPECT_EQ(r.GetViewKind(), 0) << i;
    EXPECT_EQ(r.GetViewName(), "UNDEFINED") << i;
  }
  // SetViewW wrote kind 2 into the stored record's own geometry block.
  EXPECT_EQ(list.records[2]->pGeometry->GetIntValue3(), 2);
  list.GetAt(2, &out);
  EXPECT_EQ(out.GetId(), 7);
  EXPECT_EQ(out.GetName(), "Двутавр");
  EXPECT_EQ(out.GetViewKind(), 2);
  EXPECT_EQ(out.GetViewName(), "Вид сбоку");
  EXPECT_EQ(out.pGeometry->GetIntValue3(), 0);  // the block is the record's own
}

TEST(TreeRecord, CopiesCarryExactlyTheirOwnDescendants) {
  TFxTreeRecord a, a1, b, b1, root;
  a.SetName("A");
  a1.SetName("A1");
  b.SetName("B");
  b1.SetName("B1");
  a.AddChild(&a1);
  b.AddChild(&b1);
  root.SetId(3);
  root.SetKind(9);
  root.AddChild(&a);
  EXPECT_EQ(root.AddChild(&b), 1);

  TFxTreeRecord copy;
  copy.CopyFrom(&root);
  ASSERT_EQ(copy.GetChildCount(), 2);
  EXPECT_EQ(copy.children[0]->GetName(), "A");
  ASSERT_EQ(copy.children[0]->GetChildCount(), 1);
  EXPECT_EQ(copy.children[0]->children[0]->GetName(), "A1");
  EXPECT_EQ(copy.children[1]->children[0]->GetName(), "B1");
  EXPECT_FALSE(copy.children[0]->children[0]->HasChildren());
  EXPECT_EQ(copy.FormatKind(), "9");

  copy.CopyFrom(&root);  // without ClearChildren the children add up
  EXPECT_EQ(copy.GetChildCount(), 4);

  TFxTreeRecordList list;
  EXPECT_EQ(list.Add(&root), 0);
  TFxTreeRecord out;
  out.SetName("untouched");
  // A fresh empty list leaves out as it was.
  TFxTreeRecordList().GetAt(0, &out);
  EXPECT_EQ(out.GetName(), "untouched");
  list.GetAt(0, &out);
  EXPECT_EQ(out.GetId(), 3);
  EXPECT_EQ(out.GetChildCount(), 2);
}

TEST(PointRecord, ExpressionsDefaultToZeroAndTheListDropsTextFiveAndDirection) {
  TFxPointRecord p;
  // A new point reads "0" for the expression texts and "" for text 5, and setting text 2 to ""
  // also reads back "0".
  EXPECT_EQ(p.GetText3(), "0");
  EXPECT_EQ(p.GetText5(), "");
  p.SetText2("");
  EXPECT_EQ(p.GetText2(), "0");
  p.SetText4("B/2");
  p.SetText5("a296t");
  p.SetOrder(4);
  p.SetXYZ(1.5, -2, 3);
  p.SetLink(7);
  p.SetDirection(2);

  TFxPointRecordList list;
  EXPECT_EQ(list.Add(&p), 0);
  TFxPointRecord out;
  list.GetAt(0, &out);
  EXPECT_EQ(out.GetX(), 1.5);
  EXPECT_EQ(out.GetY(), -2.0);
  EXPECT_EQ(out.GetZ(), 3.0);
  EXPECT_EQ(out.GetLink(), 7);
  EXPECT_EQ(out.GetText4(), "B/2");
  EXPECT_EQ(out.GetText5(), "");
  // Text 5 and the direction do not survive the trip through the list.
  EXPECT_EQ(out.GetDirection(), 0);
  EXPECT_EQ(out.FormatOrder(), "4");
  EXPECT_EQ(out.FormatLink(), "7");
  EXPECT_EQ(out.FormatX(), "1.500000");
  EXPECT_EQ(out.FormatY(), "-2.000000");
}

TEST(IndexMap, WalksInTheOrderKeysWereFirstSet) {
  TFxIndexMap map;
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  map.SetAt(5, 50);
  map.SetAt(1, 10);
  map.SetAt(3, 30);
  map.SetAt(5, 55);  // overwritten in place
  std::vector<std::pair<DWORD, DWORD>> walked;
  for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
    DWORD key = 0, value = 0;
    map.GetNextAssoc(pos, key, value);
    walked.emplace_back(key, value);
  }
  // Key 5 keeps its first place although its value was replaced.
  EXPECT_EQ(walked, (std::vector<std::pair<DWORD, DWORD>>{{5, 55}, {1, 10}, {3, 30}}));
  DWORD value = 0;
  EXPECT_TRUE(map.Lookup(3, value));
  EXPECT_EQ(value, 30u);
  EXPECT_FALSE(map.Lookup(4, value));
  EXPECT_EQ(map.GetCount(), 3);
  // A copy finds its own keys; the emptied original forgets them and
  // starts a new order.
  TFxIndexMap copy = map;
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_FALSE(map.Lookup(5, value));
  map.SetAt(3, 33);
  map.SetAt(5, 56);
  // After RemoveAll the order starts again from the first key set, while the copy keeps its own
  // entries.
  EXPECT_EQ(map.entries, (std::vector<std::pair<DWORD, DWORD>>{{3, 33}, {5, 56}}));
  EXPECT_TRUE(copy.Lookup(5, value));
  EXPECT_EQ(value, 55u);
  EXPECT_EQ(copy.GetCount(), 3);
}

TEST(IndexMap, ManyKeysEachFoundWithTheValueLastSet) {
  // Keys as a geometry writer sets them: every node of a long view, then a
  // second pass over every other one.
  TFxIndexMap map;
  constexpr DWORD kKeys = 20000;
  // 20000 distinct multiples of 7; the second pass overwrites the even keys with key + 20000, so
  // the count stays 20000.
  for (DWORD key = 1; key <= kKeys; ++key) map.SetAt(key * 7, key);
  for (DWORD key = 2; key <= kKeys; key += 2) map.SetAt(key * 7, key + kKeys);
  ASSERT_EQ(map.GetCount(), static_cast<int>(kKeys));
  for (DWORD key = 1; key <= kKeys; ++key) {
    DWORD value = 0;
    ASSERT_TRUE(map.Lookup(key * 7, value)) << key;
    EXPECT_EQ(value, key % 2 == 0 ? key + kKeys : key) << key;
    // Because of insertion order, entry key-1 holds key*7, for example entry 0 holds 7.
    EXPECT_EQ(map.entries[key - 1].first, key * 7) << key;
  }
  DWORD value = 0;
  // 8 is not a multiple of 7, so it was never set.
  EXPECT_FALSE(map.Lookup(8, value));
}

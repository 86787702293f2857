/*
 * These tests check the host's two filers. ItemFiler stores each written value as one typed item
 * and reads items back in order after rewind. A read of the wrong type, of a block of another
 * size, or past the end returns an error, and every later read returns that same error and zeroes
 * its output. DxfGroupFiler stores group codes with their values. Objects' own
 * dwgOutFields/dwgInFields and dxfOutFields/dxfInFields drive both filers, so the tests cover what
 * objects write and how they take edited streams.
 */
#include <cstring>

#include "host_fixture.h"

namespace {

using kvx::host::FilerItemType;
using kvx::host::ItemFiler;

TEST(ItemFiler, KeepsTypedItemsInOrderAndReadsThemBack) {
  ItemFiler filer;
  filer.writeItem(1.5);
  filer.writeItem(int16_t{-2});
  filer.writeItem(uint16_t{3});
  filer.writeItem(int32_t{-4});
  filer.writeItem(uint32_t{5});
  filer.writeItem(true);
  filer.writeItem(ZcGePoint3d(1, 2, 3));
  filer.writeItem(ZcGePoint2d(4, 5));
  filer.writeItem("Отметка");
  const char bytes[] = {1, 0, 2};
  filer.writeBytes(bytes, sizeof(bytes));
  // Each write call adds one item, so there are ten: the string is item 8 and the three bytes are
  // a single item, 9.
  ASSERT_EQ(filer.items().size(), 10u);
  EXPECT_EQ(filer.items()[8].type, FilerItemType::kString);
  EXPECT_STREQ(kvx::host::FilerItemTypeName(filer.items()[6].type), "point3d");

  // Reads must follow in the same order and types as the writes, starting again from the first
  // item.
  filer.rewind();
  double d = 0;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  bool b = false;
  ZcGePoint3d p3;
  ZcGePoint2d p2;
  ZcString s;
  char back[3] = {};
  filer.readItem(&d);
  filer.readItem(&i16);
  filer.readItem(&u16);
  filer.readItem(&i32);
  filer.readItem(&u32);
  filer.readItem(&b);
  filer.readItem(&p3);
  filer.readItem(&p2);
  filer.readItem(&s);
  // The buffer's size must equal the written block's size, 3 here, or the read fails.
  EXPECT_EQ(filer.readBytes(back, sizeof(back)), Zcad::eOk);
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(i16, -2);
  EXPECT_EQ(u16, 3);
  EXPECT_EQ(i32, -4);
  EXPECT_EQ(u32, 5u);
  EXPECT_TRUE(b);
  ExpectPoint(p3, 1, 2, 3);
  EXPECT_EQ(p2, ZcGePoint2d(4, 5));
  EXPECT_EQ(s, "Отметка");
  EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
  // This holds once all ten items are read.
  EXPECT_TRUE(filer.atEnd());
}

TEST(ItemFiler, ReadingPastTheEndOrTheWrongTypeSetsAStickyError) {
  struct Case {
    const char* what;
    void (*write)(ItemFiler&);
    // Each case leaves either nothing or a non-int32 item in front of a double.
    Zcad::ErrorStatus expected;
  } const cases[] = {
      {"past the end", [](ItemFiler&) {}, Zcad::eEndOfFile},
      {"another type", [](ItemFiler& f) { f.writeUInt32(7); f.writeDouble(2.0); }, Zcad::eFilerError},
      {"a narrower integer", [](ItemFiler& f) { f.writeInt16(7); f.writeDouble(2.0); }, Zcad::eFilerError},
  };
  for (const Case& c : cases) {
    ItemFiler filer;
    c.write(filer);
    int32_t value = 99;
    // A uint32 or an int16 is refused even though its value would fit in int32, and the output is
    // zeroed.
    EXPECT_EQ(filer.readInt32(&value), c.expected) << c.what;
    EXPECT_EQ(value, 0) << c.what;
    double d = 5.0;
    // The second item is a double, yet this read returns the first read's error and zeroes d.
    EXPECT_EQ(filer.readDouble(&d), c.expected) << c.what;  // the first error stays
    EXPECT_EQ(d, 0.0) << c.what;
  }
  ItemFiler filer;
  filer.writeBytes("abcd", 4);
  char buffer[3] = {'x', 'x', 'x'};
  EXPECT_EQ(filer.readBytes(buffer, 3), Zcad::eFilerError);  // a block of another size
  // On the size mismatch the first byte is set to 0, not left as 'x'.
  EXPECT_EQ(buffer[0], 0);
}

// A stream that a hostile file could hand to an object: huge or negative
// counts end at the filer's error, and the object keeps what it had.
TEST(ItemFiler, HostileCountsInAnObjectsStreamAreRefused) {
  ZcDb2dPolyline source;
  source.appendVertex(new ZcDb2dVertex(ZcGePoint3d(1, 1, 0)));
  ItemFiler filer;
  source.dwgOutFields(&filer);
  const std::vector<kvx::host::FilerItem>& items = filer.items();
  size_t countAt = 0;  // the vertex count: the only 32-bit item that holds 1
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].type == FilerItemType::kInt32 && items[i].integer == 1) countAt = i;
  ASSERT_GT(countAt, 0u);
  // 0x7FFFFFFF asks for far more vertices than the stream holds; -5 is negative.
  for (int32_t count : {0x7FFFFFFF, -5}) {
    std::vector<kvx::host::FilerItem> changed = items;
    changed[countAt].integer = count;
    ItemFiler hostile;
    hostile.setItems(changed);
    ZcDb2dPolyline target;
    target.appendVertex(new ZcDb2dVertex(ZcGePoint3d(9, 9, 0)));
    Zcad::ErrorStatus es = target.dwgInFields(&hostile);
    // A negative count reads no vertex, succeeds and leaves none. The huge count runs out of
    // items, returns eEndOfFile, and the target keeps its one vertex.
    if (count < 0) {
      EXPECT_EQ(es, Zcad::eOk);  // no vertex is read
      EXPECT_EQ(target.numVertices(), 0);
    } else {
      EXPECT_EQ(es, Zcad::eEndOfFile);
      EXPECT_EQ(target.numVertices(), 1);  // nothing replaced
    }
  }
}

TEST(DxfFiler, EntityWritesItsCommonGroupsAndReadsThemBack) {
  ZcDbDatabase db;
  // This is reset at the end, so later tests see no pointer to this stack database.
  zcdbHostApplicationServices()->setWorkingDatabase(&db);
  ZcDbLine line;
  line.setColorIndex(1);
  line.setLinetype("Continuous");
  line.setLineWeight(ZcDb::kLnWt035);
  line.setLinetypeScale(2.0);
  kvx::host::DxfGroupFiler out(&db);
  ASSERT_EQ(line.dxfOutFields(&out), Zcad::eOk);
  out.writeItem(100, "KvxSymSection");  // a custom class's marker after the common data
  std::vector<int> codes;
  for (const auto& g : out.groups()) codes.push_back(g.code);
  // 100 is the subclass marker, then layer 8, linetype 6, color 62, lineweight 370, linetype scale
  // 48, then the appended 100.
  EXPECT_EQ(codes, (std::vector<int>{100, 8, 6, 62, 370, 48, 100}));

  ZcDbLine read;
  out.rewind();
  // Reading stops before the appended 100 group.
  ASSERT_EQ(read.dxfInFields(&out), Zcad::eOk);
  EXPECT_EQ(read.colorIndex(), 1);
  EXPECT_EQ(read.linetype(), "Continuous");
  EXPECT_EQ(read.lineWeight(), ZcDb::kLnWt035);
  EXPECT_EQ(read.linetypeScale(), 2.0);
  kvx::host::DxfGroup next;
  ASSERT_EQ(out.readGroup(next), Zcad::eOk);  // the next class's marker is left for it
  EXPECT_EQ(next.text, "KvxSymSection");
  // The kind decides how a group's value is stored: code 10 is a point, 1071 a 32-bit integer.
  EXPECT_EQ(kvx::host::DxfKindOfGroupCode(10), kvx::host::DxfValueKind::kPoint);
  EXPECT_EQ(kvx::host::DxfKindOfGroupCode(1071), kvx::host::DxfValueKind::kInt32);
  zcdbHostApplicationServices()->setWorkingDatabase(nullptr);
}

}  // namespace

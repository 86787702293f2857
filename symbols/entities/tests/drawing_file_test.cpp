// A symbol as a drawing file holds it, with the symbol module loaded: its
// filed texts keep the bytes the file spelt them by.
#include <string>

#include "symbol_fixture.h"
#include "symbols/KvxSymSection.h"

namespace {

using namespace kvx::symtest;

class SymbolFile : public SymbolDrawing {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    KvxSymSection::rxInit();
  }

  static std::string Save(ZcDbDatabase& drawing) {
    std::string text, error;
    EXPECT_EQ(kvx::host::WriteDxf(&drawing, text, &error), Zcad::eOk) << error;
    return text;
  }
};

// A section symbol whose caption holds a byte code page 1251 leaves
// undefined (0x98 after its "Б") in a drawing of that code page: a save
// with the module loaded writes the byte again, of the symbol untouched,
// moved, and saved once more (the graphics it stores for programs without
// the module show the byte as U+FFFD).
TEST_F(SymbolFile, ASectionsCaptionKeepsAByteThatIsNoCharacterOfTheCodePage) {
  auto* section = new KvxSymSection;
  SECTIONSIZE size;
  for (int i = 0; i < 8; ++i) size[i] = 1.0 + i;
  section->UpdateSize(size);
  section->SetSubty(101);
  section->SetCaption("Б");
  SetPoints(section->GetBasePoints(), {{0, 0, 0}, {40, 0, 0}, {40, 10, 0}});
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
  ZcDbObjectId id;
  ASSERT_EQ(space->appendZcDbEntity(id, section), Zcad::eOk);
  section->close();
  space->close();
  std::string text = Save(db);
  ASSERT_NE(text.find("$DWGCODEPAGE\n  3\nANSI_1251\n"), std::string::npos);
  const size_t caption = text.find("\n  1\n\xC1\n");
  ASSERT_NE(caption, std::string::npos);
  text.insert(caption + 6, "\x98");

  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> read = kvx::host::ReadDxf(text, report);
  ASSERT_NE(read, nullptr) << report.error;
  ZcDbObjectId twin;
  ASSERT_EQ(read->getZcDbObjectId(twin, false, id.handle()), Zcad::eOk);
  KvxSymSection* asRead = nullptr;
  ASSERT_EQ(zcdbOpenObject(asRead, twin, ZcDb::kForRead), Zcad::eOk);  // (the module's class, no proxy)
  asRead->close();
  const std::string plain = Save(*read);
  EXPECT_NE(plain.find("\n  1\n\xC1\x98\n"), std::string::npos);
  EXPECT_EQ(plain.find("\\U+FFFD"), std::string::npos);
  ZcDbEntity* entity = nullptr;
  ASSERT_EQ(zcdbOpenObject(entity, twin, ZcDb::kForWrite), Zcad::eOk);
  EXPECT_EQ(entity->transformBy(ZcGeMatrix3d::translation(ZcGeVector3d(5, 5, 0))), Zcad::eOk);
  entity->close();
  const std::string moved = Save(*read);
  EXPECT_NE(moved.find("\n  1\n\xC1\x98\n"), std::string::npos);
  EXPECT_NE(moved.find("1104FDFF0000"), std::string::npos);  // "Б" and U+FFFD in UTF-16, the graphics' text
  EXPECT_EQ(moved.find("\\U+FFFD"), std::string::npos);
  std::unique_ptr<ZcDbDatabase> again = kvx::host::ReadDxf(moved, report);
  ASSERT_NE(again, nullptr) << report.error;
  EXPECT_EQ(Save(*again), moved);
}

}  // namespace

// The host-service adapters against the host stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "geospace/HostServices.h"
#include "session_fixture.h"

namespace {

using namespace GEOSPACE;

size_t LayerCount(ZcDbDatabase* db) {
  ZcDbLayerTable* table = nullptr;
  EXPECT_EQ(db->getLayerTable(table, ZcDb::kForRead), Zcad::eOk);
  size_t count = table->records().size();
  table->close();
  return count;
}

TEST_F(HostSession, LayerAdapterFindsOrAddsOneLayer) {
  FxGeoLayerAdapter adapter;
  EXPECT_TRUE(adapter.GetLayerId(nullptr, "A").isNull());
  EXPECT_FALSE(adapter.HasLayer(nullptr, "0"));
  EXPECT_FALSE(adapter.HasLayer(Db(), ""));
  EXPECT_TRUE(adapter.HasLayer(Db(), "0"));

  size_t before = LayerCount(Db());
  ZcDbObjectId zero = adapter.GetLayerId(Db(), "0");
  EXPECT_FALSE(zero.isNull());
  EXPECT_EQ(LayerCount(Db()), before);

  ZcDbObjectId added = adapter.GetLayerId(Db(), "Сечения");
  ASSERT_FALSE(added.isNull());
  EXPECT_EQ(LayerCount(Db()), before + 1);
  EXPECT_EQ(adapter.GetLayerId(Db(), "сечения"), added);  // names compare without case
  EXPECT_EQ(LayerCount(Db()), before + 1);
  ZcDbLayerTableRecord* record = nullptr;
  ASSERT_EQ(zcdbOpenObject(record, added, ZcDb::kForRead), Zcad::eOk);
  EXPECT_FALSE(record->isOff() || record->isFrozen() || record->isLocked() || record->VPDFLT());
  record->close();

  // A name the table refuses adds nothing and gives the null id.
  EXPECT_TRUE(adapter.GetLayerId(Db(), "a<b").isNull());
  EXPECT_EQ(LayerCount(Db()), before + 1);
}

TEST_F(HostSession, DrawingSpaceFindsErasedLinetypesOfTheWorkingDrawing) {
  ZcDbLinetypeTable* table = nullptr;
  ASSERT_EQ(Db()->getLinetypeTable(table, ZcDb::kForWrite), Zcad::eOk);
  auto* record = new ZcDbLinetypeTableRecord;
  record->setName("OSEVAYA");
  ZcDbObjectId added;
  ASSERT_EQ(table->add(added, record), Zcad::eOk);
  record->erase();
  record->close();
  table->close();

  ZcDbDatabase other;
  TDrawingSpace space;
  EXPECT_EQ(space.SetDatabase(&other), &space);
  EXPECT_EQ(space.GetDatabase(), &other);
  ZcDbObjectId id;
  EXPECT_EQ(space.GetLinetypeId("OSEVAYA", id), Zcad::eOk);
  EXPECT_EQ(id, added);
  EXPECT_NE(space.GetLinetypeId("NOSUCH", id), Zcad::eOk);
  EXPECT_TRUE(space.GetTextStyleId("Standard").isNull());

  FxApplicationService service;
  EXPECT_EQ(service.GetWorkingDatabase(), Db());
  EXPECT_EQ(service.GetMainWindow(), zdsw_zcadMainWnd());
  EXPECT_NE(service.GetMainWindow(), nullptr);
  for (DWORD value : {0u, 7u}) {
    EXPECT_FALSE(service.GetFlag1(value));
    EXPECT_FALSE(service.GetFlag2(value));
    EXPECT_TRUE(service.GetFlag4(value));
    EXPECT_EQ(service.GetValue5(value), 0);
  }
}

// The module that defines level marks hands in how to read them; here a
// circle stands for a level mark and its centre's Y for the level.
bool ReadCircleAsMark(ZcDbEntity* entity, double& level) {
  auto* circle = ZcDbCircle::cast(entity);
  if (circle == nullptr) return false;
  level = circle->center().y;
  return true;
}

TEST_F(HostSession, ZeroLevelPickAsksUntilOneLevelMarkOrCancel) {
  Append(new ZcDbCircle(ZcGePoint3d(0, 12.5, 0), ZcGeVector3d::kZAxis, 2.0));
  Append(new ZcDbLine(ZcGePoint3d(100, 0, 0), ZcGePoint3d(110, 0, 0)));

  FxQuorin quorin;
  // Without a reader nothing is a level mark: the circle is refused too.
  Type({"0,14.5", "", "^C"});
  EXPECT_EQ(quorin.PickZeroLevel(), 0.0);
  EXPECT_TRUE(InOrder(Transcript(), {"Выбранный объект не является отметкой уровня!"}));

  SetLevelMarkReader(&ReadCircleAsMark);
  const size_t before = Transcript().size();
  // A line, then both objects, then the mark.
  Type({"105,0", "", "W", "-5,-5", "120,30", "", "0,14.5", ""});
  EXPECT_DOUBLE_EQ(quorin.PickZeroLevel(), 12.5);
  EXPECT_TRUE(InOrder(Transcript().substr(before),
                      {"Укажите отметку с нулевым уровнем >", "Выбранный объект не является отметкой уровня!",
                       "Укажите отметку с нулевым уровнем >", "Выбрано более одного объекта!",
                       "Укажите отметку с нулевым уровнем >"}));
  Type({"^C"});
  EXPECT_EQ(quorin.PickZeroLevel(), 0.0);
  Type({"500,500", ""});  // nothing selected
  EXPECT_EQ(quorin.PickZeroLevel(), 0.0);
  EXPECT_EQ(quorin.GetZeroLevel(), 0.0);
  SetLevelMarkReader(nullptr);
}

// The foundation stands below the modules: nothing in shared/ reaches up
// into the symbols, neither a header nor a build rule.
TEST(SharedFoundation, ReachesNothingOfTheSymbols) {
  const std::filesystem::path shared = std::filesystem::path(KVX_SOURCE_DIR) / "shared";
  ASSERT_TRUE(std::filesystem::is_directory(shared));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(shared)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // Written apart, so that this file does not name them itself.
    for (const char* above : {"symbols" "/", "kvx_" "symbol", "kvx_" "quorin", "symbol_dialogs" "/", "kvx_" "tamsel"})
      EXPECT_EQ(text.str().find(above), std::string::npos) << entry.path() << " names " << above;
  }
}

}  // namespace

// The shipped databases: the starter catalog of arm.db is whole, and every
// object in it can be found and has its command in gbases.db.
#include <filesystem>
#include <memory>

#include "fixture.h"

namespace {

class ShippedCatalog : public CatalogTest {
 protected:
  ShippedCatalog() {
    const char* build = std::getenv("KVX_BUILD_DIR");
    std::string data = std::string(build ? build : ".") + "/data/";
    for (const char* name : {"gbases", "arm", "user"}) {
      std::filesystem::copy_file(data + name + ".db", m_dir.File(std::string("shipped-") + name + ".db"));
    }
    SetModule("GBASES", m_shippedGbases);
    SetModule("ARM", m_shippedArm);
    SetModule("USDB", m_shippedUser);
  }
  std::string m_shippedGbases = m_dir.File("shipped-gbases.db");
  std::string m_shippedArm = m_dir.File("shipped-arm.db");
  std::string m_shippedUser = m_dir.File("shipped-user.db");
};

// Stores a node of one line as a new object of the group; its id.
int StoreNode(const char* key, int group) {
  GEOTYPE_DEFINITION::TGeoBlock block;
  block.GetExtData()->SetCaption("Узел");
  block.SetIntValue3(1);
  block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  block.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, nullptr, "", 0);
  return InsertGeoBlock(key, group, &block);
}

}  // namespace

TEST_F(ShippedCatalog, EveryRowOfTheGeometryRefersToRowsThatExist) {
  const char* orphans[] = {
      "SELECT count(*) FROM a220 WHERE a0 NOT IN (SELECT a0 FROM a210)",
      "SELECT count(*) FROM a220 WHERE b0 <> 1000000 AND b0 NOT IN (SELECT ia FROM a718)",
      "SELECT count(*) FROM a718 WHERE ip <> 0 AND ip NOT IN (SELECT ia FROM a718)",
      "SELECT count(*) FROM a192 WHERE a0 NOT IN (SELECT a0 FROM a210)",
      "SELECT count(*) FROM a5720 WHERE s0 NOT IN (SELECT s0 FROM a192) OR kg0 NOT IN (SELECT kg0 FROM k720)",
      "SELECT count(*) FROM a1916 WHERE sp01 NOT IN (SELECT o0 FROM a5720) OR ki0 NOT IN (SELECT ki0 FROM k199)",
      "SELECT count(*) FROM a0716 WHERE pp01 NOT IN (SELECT o0 FROM a5720) OR sp0 NOT IN (SELECT sp0 FROM a1916)",
      "SELECT count(*) FROM a0920 WHERE it01 NOT IN (SELECT o0 FROM a5720) OR kt0 NOT IN (SELECT kt0 FROM k920)",
      "SELECT count(*) FROM a2907 WHERE r0 NOT IN (SELECT it0 FROM a0920) OR r1 NOT IN (SELECT pp0 FROM a0716)",
      "SELECT count(*) FROM a0920e WHERE it0 NOT IN (SELECT it0 FROM a0920 WHERE kt0 = 7)",
      "SELECT count(*) FROM a0920 WHERE kt0 = 7 AND it0 NOT IN (SELECT it0 FROM a0922e)",
      "SELECT count(*) FROM a196 WHERE p1 NOT IN (SELECT a0 FROM a210)",
      "SELECT count(*) FROM a296t WHERE r0 NOT IN (SELECT s0 FROM a192) OR r1 NOT IN (SELECT p0 FROM a196)",
      "SELECT count(*) FROM a296d WHERE r0 NOT IN (SELECT o0 FROM a5720) OR r1 NOT IN (SELECT p0 FROM a196)",
      "SELECT count(*) FROM a222 WHERE r1 NOT IN (SELECT kt0 FROM k212)",
      // every view of every size has one insertion point, and the nodes of
      // an item are tied to scope points of the same view
      "SELECT count(*) FROM a5720 w WHERE (SELECT count(*) FROM a1916 WHERE sp01 = w.o0 AND ki0 = 2) <> 1",
      "SELECT count(*) FROM a0716 n JOIN a1916 s ON s.sp0 = n.sp0 WHERE s.sp01 <> n.pp01 OR s.spx <> n.spxo",
      // every object has sizes, and every size a front view
      "SELECT count(*) FROM a210 WHERE a0 NOT IN (SELECT a0 FROM a192)",
      "SELECT count(*) FROM a192 WHERE s0 NOT IN (SELECT s0 FROM a5720 WHERE kg0 = 1)",
      // the scope points of every view have an extent, which the preview fits
      "SELECT count(*) FROM (SELECT sp01 FROM a1916 GROUP BY sp01 HAVING max(sp1) = min(sp1) AND max(sp2) = min(sp2))",
  };
  for (const char* sql : orphans) EXPECT_EQ(Rows(m_shippedArm, sql), "0") << sql;
  EXPECT_EQ(Rows(m_shippedArm, "SELECT a1 FROM a210 WHERE a0 = 134"), "Формат A4");
  EXPECT_EQ(Rows(m_shippedArm, "SELECT a1 FROM a192 WHERE a0 = 134 ORDER BY a01 LIMIT 2"), "A4; A4×3");
  // The view kinds in the order of the explorer's projection buttons and of
  // a catalog block's view kind; building objects have front, top and left.
  EXPECT_EQ(Rows(m_shippedArm, "SELECT kg0, kg1 FROM k720 ORDER BY kg0"),
            "1|Вид спереди; 2|Вид сзади; 3|Вид сверху; 4|Вид снизу; 5|Вид слева; 6|Вид справа");
  EXPECT_EQ(Rows(m_shippedArm, "SELECT kg0 FROM a5720 JOIN a192 USING (s0) WHERE a0 = 200 AND a01 = 1 ORDER BY o0"),
            "1; 3; 5");
  EXPECT_EQ(Rows(m_shippedArm, "SELECT count(*) FROM k199 WHERE ki0 BETWEEN 0 AND 5"), "6");
  EXPECT_EQ(Rows(m_shippedArm, "SELECT count(*) FROM k920 WHERE kt0 BETWEEN 0 AND 9"), "10");
}

TEST_F(ShippedCatalog, EveryObjectCanBeFoundAndHasItsCommand) {
  TFxObjectRecordList objects;
  GetGeoObjects("ARM", &objects, 0);
  ASSERT_GE(objects.GetCount(), 10);
  TFxObjectRecord object;
  for (int i = 0; i < objects.GetCount(); ++i) {
    objects.GetAt(i, &object);
    TCmdDefinition definition;
    ICmdPattern* pattern = &definition;
    EXPECT_TRUE(GetCommandDefine("GBASES", "", object.GetId(), &pattern)) << object.GetId();
    EXPECT_EQ(definition.GetLibraryKey(), "RNM.DLL");
    EXPECT_EQ(definition.GetType(), 4u);
    EXPECT_NE(GetGroupByObject("ARM", object.GetId()), 0) << object.GetId();
    CListCtrl found;
    MakeList(found);
    LoadTemplateItems("ARM", &found, object.GetName());
    EXPECT_GE(found.GetItemCount(), 1) << object.GetName().str();
  }
  objects.Clear();

  CListCtrl frames;
  MakeList(frames);
  FillObjectsList("ARM", &frames, 239);
  EXPECT_EQ(Items(frames), "Формат A4=134, Формат A3=135, Формат A2=136, Формат A1=137, Формат A0=138");
  FillObjectsList("ARM", &frames, FavoritesGroupId);
  EXPECT_EQ(frames.GetItemCount(), 2);

  for (const char* name : {"kxExplorer", "kxImport", "kxFormat", "kxSettings", "kxTitleBlock", "kxDrawingList"}) {
    TCmdDefinition definition;
    ICmdPattern* pattern = &definition;
    EXPECT_TRUE(GetCommandDefine("GBASES", name, 0, &pattern)) << name;
    EXPECT_FALSE(definition.GetFunction().IsEmpty()) << name;
  }
  TCmdDefinition userImport;
  ICmdPattern* pattern = &userImport;
  EXPECT_TRUE(GetCommandDefine("USDB", "", 0x0FFFFFFF, &pattern));
  EXPECT_EQ(userImport.GetLibraryKey(), "OBJIN.DLL");
  EXPECT_EQ(userImport.GetFunction(), "UImport");
  EXPECT_EQ(userImport.GetType(), 5u);
  EXPECT_EQ(Boxes(), 0u);
}

// Every object of the starter catalog can be drawn: each size has views, the
// first view listed reads as a block with its insertion point, and the
// parameter grid fills; a block read from it stores again in the user base.
TEST_F(ShippedCatalog, EveryObjectReadsAsABlockAndStoresAgain) {
  TFxObjectRecordList objects;
  GetGeoObjects("ARM", &objects, 0);
  TFxObjectRecord object;
  std::unique_ptr<GEOTYPE_DEFINITION::TGeoBlock> beam;
  for (int i = 0; i < objects.GetCount(); ++i) {
    objects.GetAt(i, &object);
    const int id = object.GetId();
    CComboBoxEx sizes;
    MakeCombo(sizes);
    TFxIndexMap* orders = FillSubObjectList("ARM", &sizes, id);
    ASSERT_NE(orders, nullptr);
    ASSERT_GT(sizes.GetCount(), 0) << id;
    const int size = static_cast<int>(sizes.GetItemData(0));
    FreeGeometryIndexes(orders);
    TFxIndexMap* views = FillIndexesGeoViews("ARM", id, size);
    ASSERT_NE(views, nullptr);
    ASSERT_FALSE(views->IsEmpty()) << id;
    EXPECT_EQ(views->entries.front().first, 1u) << id;  // the front view first
    const int view = static_cast<int>(views->entries.front().second);
    FreeGeometryIndexes(views);
    GEOTYPE_DEFINITION::TGeoBlock* block = GetGeometryBlock("ARM", view, size, id);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->IsEmpty()) << id;
    EXPECT_EQ(block->GetType(), static_cast<DWORD>(id));
    EXPECT_EQ(block->GetScopePointBlock()->GetInputType(1), 2) << id;
    EXPECT_FALSE(block->GetTraits()->GetLayerName().IsEmpty()) << id;
    if (id == 200) {
      beam = std::make_unique<GEOTYPE_DEFINITION::TGeoBlock>();
      beam->CopyFrom(block);
      beam->SetIntValue3(1);
      CListCtrl grid;
      MakeList(grid);
      FillAttributesFields("ARM", &grid, id, size);
      EXPECT_EQ(grid.GetItemText(1, 0), "Высота h, мм");
      EXPECT_EQ(grid.GetItemText(1, 1), "100");
      FillDynamicAttributes("ARM", &grid, id, view);
      EXPECT_EQ(grid.GetItemText(grid.GetItemCount() - 1, 1), "6000.000000");
    }
    FreeGeoBlock(block);
  }
  objects.Clear();
  EXPECT_TRUE(UpdateEnumeration());  // the catalog is numbered already
  EXPECT_EQ(Rows(m_shippedArm, "SELECT count(*) FROM a1916 s WHERE spx <> (SELECT count(*) FROM a1916 t"
                               " WHERE t.sp01 = s.sp01 AND t.sp0 <= s.sp0)"),
            "0");

  // The beam into the user base, as a new object of group 1 with its command there.
  ASSERT_TRUE(beam);
  beam->SetType(0);
  beam->SetSubtype(0);
  beam->GetExtData()->SetCaption("Мой двутавр");
  EXPECT_EQ(InsertGeoBlock("USDB", 1, beam.get()), 1);
  EXPECT_EQ(Rows(m_shippedUser, "SELECT a1 FROM a210"), "Мой двутавр");
  EXPECT_EQ(Rows(m_shippedUser, "SELECT c1, c4, c7 FROM c000 WHERE c4 = 1"), "obj1|1|4");
  EXPECT_EQ(Rows(m_shippedUser, "SELECT count(*) FROM a0920"), Rows(m_shippedArm, "SELECT count(*) FROM a0920 WHERE it01 = "
                                                                                  "(SELECT min(o0) FROM a5720 WHERE s0 ="
                                                                                  " (SELECT min(s0) FROM a192 WHERE a0 = 200))"));
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// "ARM" named in turn a second objects base, made from the shipped one and
// holding its sheet frames (objects up to 138), while gbases.db serves both:
// objects stored there take ids that no command row names, and every row of
// the shipped commands stays, so the shipped base's title block keeps its
// own command when "ARM" names that base again.
TEST_F(ShippedCatalog, ASecondObjectsBaseLeavesTheCommandsOfTheShippedOneAlone) {
  const std::string second = m_dir.File("second-arm.db");
  std::filesystem::copy_file(m_shippedArm, second);
  Seed(second, "DELETE FROM a220 WHERE a0 > 138; DELETE FROM a210 WHERE a0 > 138;");
  SetModule("ARM", second);
  const std::string shipped = Rows(m_shippedGbases, "SELECT * FROM c000 ORDER BY c0");
  for (int stored : {212, 213}) EXPECT_EQ(StoreNode("ARM", 239), stored);
  EXPECT_EQ(Rows(second, "SELECT a0 FROM a210 WHERE a0 > 138"), "212; 213");
  EXPECT_EQ(Rows(m_shippedGbases, "SELECT * FROM c000 ORDER BY c0"),
            shipped + "; 312|obj212|obj212|RNM.DLL|212|ObjectCreate|Создание объекта #212|4"
                      "; 313|obj213|obj213|RNM.DLL|213|ObjectCreate|Создание объекта #213|4");

  SetModule("ARM", m_shippedArm);
  const struct {
    const char* name;
    int object;
  } titleBlock[] = {{"kxTitleBlock", 0}, {"obj140", 0}, {"", 140}};
  for (const auto& request : titleBlock) {
    TCmdDefinition definition;
    ICmdPattern* pattern = &definition;
    EXPECT_TRUE(GetCommandDefine("GBASES", request.name, request.object, &pattern)) << request.name;
    EXPECT_EQ(definition.GetFunction(), "FormatCreate") << request.name;
    EXPECT_EQ(definition.GetObjectId(), 140u) << request.name;
  }
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// "ARM" names a whole copy of the shipped objects base while gbases.db serves
// both. Deleting there a sheet frame, the title block and a beam, whose ids
// the shipped rows name, leaves every row of gbases.db: the shipped base
// keeps their commands. Deleting an object stored there takes back the row
// its store wrote, and only a row of that form, letter for letter: one that
// another program changed stays, as does one whose id an object of
// gbases.db itself bears. The user base takes its own rows back alike.
TEST_F(ShippedCatalog, DeletingAnObjectTakesBackOnlyTheCommandRowItsStoreWrote) {
  const std::string second = m_dir.File("second-arm.db");
  std::filesystem::copy_file(m_shippedArm, second);
  SetModule("ARM", second);
  const std::string shipped = Rows(m_shippedGbases, "SELECT * FROM c000 ORDER BY c0");
  const char* changed[] = {"c1 = 'OBJ' || c4", "c2 = 'kxMine'",      "c3 = 'rnm.dll'",
                           "c5 = 'objectcreate'", "c6 = 'Моя балка'", "c7 = 5"};
  const int count = static_cast<int>(std::size(changed)) + 2;
  for (int i = 0; i < count; ++i) ASSERT_EQ(StoreNode("ARM", 239), 212 + i);
  const std::string all = "SELECT * FROM c000 ORDER BY c0";
  std::string stored = Rows(m_shippedGbases, "SELECT * FROM c000 WHERE c0 > 311 ORDER BY c0");
  ASSERT_EQ(Rows(m_shippedGbases, all), shipped + "; " + stored);

  for (int object : {134, 140, 200}) EXPECT_TRUE(DeleteObjectDb("ARM", object)) << object;
  EXPECT_EQ(Rows(second, "SELECT count(*) FROM a210 WHERE a0 IN (134, 140, 200)"), "0");
  EXPECT_EQ(Rows(m_shippedGbases, all), shipped + "; " + stored);

  EXPECT_TRUE(DeleteObjectDb("ARM", 212));
  stored = Rows(m_shippedGbases, "SELECT * FROM c000 WHERE c0 > 312 ORDER BY c0");
  EXPECT_EQ(Rows(m_shippedGbases, all), shipped + "; " + stored);

  int object = 213;
  for (const char* change : changed) {
    Seed(m_shippedGbases, std::string("UPDATE c000 SET ") + change + " WHERE c4 = " + std::to_string(object));
    const std::string before = Rows(m_shippedGbases, all);
    EXPECT_TRUE(DeleteObjectDb("ARM", object)) << change;
    EXPECT_EQ(Rows(m_shippedGbases, all), before) << change;
    ++object;
  }
  Seed(m_shippedGbases, "INSERT INTO a210 (a0, a1) VALUES (" + std::to_string(object) + ", 'своя')");
  const std::string before = Rows(m_shippedGbases, all);
  EXPECT_TRUE(DeleteObjectDb("ARM", object));
  EXPECT_EQ(Rows(m_shippedGbases, all), before);
  EXPECT_EQ(Rows(second, "SELECT count(*) FROM a210 WHERE a0 > 211"), "0");

  const std::string user = Rows(m_shippedUser, all);
  ASSERT_EQ(StoreNode("USDB", 1), 1);
  EXPECT_TRUE(DeleteObjectDb("USDB", 1));
  EXPECT_EQ(Rows(m_shippedUser, all), user);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

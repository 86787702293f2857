// The object properties dialog through the library's exports, on the seeded
// catalog: a new object built from the size, view, scale and layer chosen,
// the scale button, an edited block and its options, the variable
// parameter, objects of the user base, and the small exports.
#include <algorithm>

#include "fixture.h"
#include "geometry/block.h"
#include "geometry/collection.h"

namespace {

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoPoint;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlockCollection;

using GeometryFn = TGeoBlockCollection* (*)(HWND, GEOSPACE::IDrawingSpace*, IGeoBlock*);

class ObjectAttributesTest : public FerlinTest {
 protected:
  ObjectAttributesTest() {
    m_create = Export<GeometryFn>("ObjectCreate");
    m_edit = Export<GeometryFn>("ObjectEdit");
    m_free = Export<void (*)(TGeoBlockCollection*)>("ModuleFreeGeoBlock");
    m_slot = Export<TGeoBlockCollection**>("gCollection");
  }
  ~ObjectAttributesTest() override { Free(); }

  template <typename T>
  T Export(const char* name) {
    return m_library ? reinterpret_cast<T>(dlsym(m_library, name)) : nullptr;
  }
  // Runs ObjectCreate on the block with the queued answers; the result is
  // kept in m_result until the next call.
  TGeoBlockCollection* Create(IGeoBlock* block) {
    Free();
    m_result = m_create(nullptr, nullptr, block);
    return m_result;
  }
  void Free() {
    if (m_result) m_free(m_result);
    m_result = nullptr;
  }
  TGeoBlock* Only() {
    if (m_result == nullptr || m_result->m_blocks.GetCount() != 1) return nullptr;
    return m_result->GetCurrentBlock();
  }
  DWORD Size(const char* name) {
    return static_cast<DWORD>(std::stoul(Rows(m_arm, std::string("select s0 from a192 where a0 = 200 and a1 = '") +
                                                           name + "'")));
  }
  // A placed I-beam as the reader gives it back: the nine scope points of
  // its extent, 1000 long and 100 high (point 7 the lower right corner).
  std::unique_ptr<TGeoBlock> PlacedBeam(std::initializer_list<DWORD> leaveOut = {}) {
    auto block = std::make_unique<TGeoBlock>();
    block->SetType(200);
    block->SetSubtype(Size("№10"));
    block->SetIntValue3(1);
    block->SetScale(0.5);
    block->GetTraits()->SetLayerName("Балки");
    const double corners[9][2] = {{0, 0},     {0, 50},   {0, 100}, {500, 100}, {1000, 100},
                                  {1000, 50}, {1000, 0}, {500, 0}, {500, 50}};
    for (DWORD key = 1; key <= 9; ++key) {
      if (std::find(leaveOut.begin(), leaveOut.end(), key) != leaveOut.end()) continue;
      block->GetScopePointBlock()->AddScopePoint(0, key, key == 1 ? 2 : 1, corners[key - 1][0],
                                                 corners[key - 1][1], 3.0, 0, 0, 0, 0);
    }
    return block;
  }

  GeometryFn m_create = nullptr;
  GeometryFn m_edit = nullptr;
  void (*m_free)(TGeoBlockCollection*) = nullptr;
  TGeoBlockCollection** m_slot = nullptr;
  TGeoBlockCollection* m_result = nullptr;
};

TEST_F(ObjectAttributesTest, TheScaleButtonShowsTheStoredScaleAsARatio) {
  ASSERT_NE(m_create, nullptr);
  ASSERT_NE(m_slot, nullptr);
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"0.01", "1 : 100"}, {"2.5", "2.5 : 1"}, {"0.4", "1 : 2.5"}, {"4", "4 : 1"},
               {"1", "1 : 1"},      {"", "1 : 1"},       {"-2", "1 : 1"},    {"0", "1 : 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    FxSettings().SetString(FxSettings::kParamsKey, "Scl", c.stored, false);
    m_ui.ClearLog();
    Answer({"dlg show", "dlg cancel"});
    TGeoBlock block;
    block.SetType(200);
    // Cancel: no collection, and none left in the slot.
    EXPECT_EQ(Create(&block), nullptr);
    EXPECT_EQ(*m_slot, nullptr);
    EXPECT_TRUE(Shows(std::string("#27005 button \"") + c.shown + "\"")) << Transcript();
  }
}

TEST_F(ObjectAttributesTest, ANewObjectIsBuiltFromTheChosenScaleSizeViewAndLayer) {
  // The scale first: changing size and view later keeps it.
  Answer({"dlg click 27005", "dlg select 27028 \"2.5\"", "dlg ok", "dlg select 27093 \"№20\"", "dlg click 27071",
          "dlg set 27097 \"Металлоконструкции\"",
          // the left and bottom dimensions, apart from the object; the vertical centre line
          "dlg click 27006", "dlg check 27150", "dlg check 27153", "dlg uncheck 27154", "dlg ok", "dlg click 27013",
          "dlg show", "dlg ok"});
  TGeoBlock block;
  block.SetType(200);
  ASSERT_NE(Create(&block), nullptr);
  EXPECT_EQ(*m_slot, m_result);
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  EXPECT_TRUE(Shows("#27005 button \"1 : 2.5\"")) << Transcript();
  TGeoBlock* built = Only();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetType(), 200u);
  EXPECT_EQ(built->GetSubtype(), Size("№20"));
  EXPECT_EQ(built->GetIntValue3(), 5);  // the section is the left view
  EXPECT_DOUBLE_EQ(built->GetScale(), 0.4);
  EXPECT_EQ(std::string(built->GetTraits()->GetLayerName()), "Металлоконструкции");
  // The section of №20: one outline, its insertion point at the bottom middle.
  EXPECT_EQ(built->GetItemCount(), 1);
  EXPECT_EQ(built->GetScopePointBlock()->GetInputType(1), 2);
  EXPECT_EQ(built->GetExtData()->GetValueB(), 3u);  // the group "Двутавры"
  // The options a new object starts with, as changed.
  const struct {
    DWORD number;
    double value;
  } options[] = {{1001, 1}, {1002, 0}, {1003, 0}, {1004, 1}, {1005, 0}, {1100, 0}, {1110, 1}};
  for (const auto& o : options) EXPECT_EQ(built->GetParam(o.number), o.value) << o.number;
  EXPECT_GT(built->GetParam(1006), 0.0);
  EXPECT_GT(built->GetParam(1007), 0.0);
}

TEST_F(ObjectAttributesTest, ASizeOpensOnTheFirstViewTheCatalogListsForIt) {
  // A size whose views are listed top first, then front.
  kvx::testing::RunScript(m_arm, "INSERT INTO a192 (s0, a0, a01, a1) VALUES (999, 200, 99, '№99'); "
                                 "INSERT INTO a5720 (o0, s0, kg0) VALUES (9001, 999, 3), (9002, 999, 1);");
  Answer({"dlg select 27093 \"№99\"", "dlg show", "dlg cancel"});
  TGeoBlock block;
  block.SetType(200);
  Create(&block);
  EXPECT_TRUE(Shows("#27069 button \"В\" pushed")) << Transcript();
  EXPECT_TRUE(Shows("#27067 button \"Ф\"\n")) << Transcript();
  EXPECT_TRUE(Shows("#27068 button \"З\" [disabled]")) << Transcript();
}

// OK that would place nothing says why and keeps the dialog open.
TEST_F(ObjectAttributesTest, OkWithNothingToPlaceSaysWhyAndKeepsTheDialogOpen) {
  const struct {
    const char* name;
    const char* catalog;
    DWORD object;
    const char* box;
  } cases[] = {
      {"an object without views",
       "INSERT INTO a210 (a0, a1, a2, a3, a4) VALUES (300, 'Балка', '', '', ''); INSERT INTO a220 (a0, b0) VALUES (300, 3);"
       "INSERT INTO a192 (s0, a0, a01, a1) VALUES (999, 300, 1, 'Б1');",
       300, "У объекта нет изображения для вставки в чертеж"},
      {"an empty objects base", "DELETE FROM a220; DELETE FROM a210;", 200, "Объект не выбран"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.ClearLog();
    kvx::testing::RunScript(m_arm, c.catalog);
    Answer({"dlg ok", "dlg show", "dlg cancel"});
    TGeoBlock block;
    block.SetType(c.object);
    EXPECT_EQ(Create(&block), nullptr);
    // The last box: the fixture has no drafting-traits library, which the dialog tells first.
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), c.box);
    EXPECT_TRUE(Shows("dialog 27101")) << Transcript();
  }
}

TEST_F(ObjectAttributesTest, TheExplorerBesideTheDialogChoosesAnotherObject) {
  Answer({"dlg click 27089", "dlg select 27020 \"Металлические конструкции/Швеллеры/Швеллер\"",
          "dlg select 27093 \"16У\"", "dlg show", "dlg ok"});
  TGeoBlock block;
  block.SetType(200);
  ASSERT_NE(Create(&block), nullptr);
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  EXPECT_TRUE(Shows("#27091 list \"Швеллер\"")) << Transcript();
  TGeoBlock* built = Only();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->GetType(), 201u);
  EXPECT_EQ(built->GetSubtype(),
            static_cast<DWORD>(std::stoul(Rows(m_arm, "select s0 from a192 where a0 = 201 and a1 = '16У'"))));
  EXPECT_EQ(built->GetIntValue3(), 1);  // the first view listed
  EXPECT_EQ(built->GetItemCount(), 3);
}

TEST_F(ObjectAttributesTest, AnEditedBlockKeepsItsGeometryAndOptions) {
  auto placed = PlacedBeam();
  const struct {
    DWORD number;
    double value;
  } options[] = {{1001, 1}, {1002, 0}, {1003, 1}, {1004, 0}, {1005, 0}, {1006, 35}, {1007, 8}, {1100, 1}};
  for (const auto& o : options) placed->SetParam(o.number, o.value);
  Answer({"dlg show", "dlg ok"});
  ASSERT_NE(Create(placed.get()), nullptr);
  TGeoBlock* edited = Only();
  ASSERT_NE(edited, nullptr);
  for (const auto& o : options) EXPECT_EQ(edited->GetParam(o.number), o.value) << o.number;
  EXPECT_EQ(edited->GetParam(1110), 0.0);  // missing: its default
  // Not rebuilt from the catalog: the frame as it came, size, view, scale, layer.
  EXPECT_EQ(edited->GetItemCount(), 0);
  EXPECT_EQ(edited->GetScopePointBlock()->GetCount(), 9);
  EXPECT_EQ(edited->GetSubtype(), Size("№10"));
  EXPECT_EQ(edited->GetIntValue3(), 1);
  EXPECT_DOUBLE_EQ(edited->GetScale(), 0.5);
  EXPECT_EQ(std::string(edited->GetTraits()->GetLayerName()), "Балки");
  EXPECT_TRUE(Shows("#27005 button \"1 : 2\"")) << Transcript();
  // The edit shows the object's size and, for the variable length, point 7's x.
  EXPECT_TRUE(Shows("\"№10\"")) << Transcript();
  EXPECT_TRUE(Shows("\"Длина L, мм\" | \"1000.000000\"")) << Transcript();

  // A new size rebuilds the block from the catalog, the options still kept.
  Answer({"dlg select 27093 \"№30\"", "dlg ok"});
  ASSERT_NE(Create(placed.get()), nullptr);
  edited = Only();
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->GetSubtype(), Size("№30"));
  EXPECT_EQ(edited->GetItemCount(), 3);  // the front view: outline and flange edges
  for (const auto& o : options) EXPECT_EQ(edited->GetParam(o.number), o.value) << o.number;
}

TEST_F(ObjectAttributesTest, AVariableParameterMovesTheFrameOfTheEditedBlock) {
  const std::initializer_list<const char*> edit = {"dlg click 27094 \"Длина L, мм\"", "dlg set 27136 \"\"",
                                                   "dlg type 27136 \"1200\"", "dlg focus 27093", "dlg show", "dlg ok"};
  auto placed = PlacedBeam();
  // The value counts when the focus leaves the editor, and on Enter, which
  // keeps the dialog open.
  const std::initializer_list<const char*> enter = {"dlg click 27094 \"Длина L, мм\"", "dlg set 27136 \"1200\"",
                                                    "dlg key 27136 return", "dlg show", "dlg ok"};
  TGeoBlock* edited = nullptr;
  for (const auto& answers : {edit, enter}) {
    m_ui.ClearLog();
    Answer(answers);
    ASSERT_NE(Create(placed.get()), nullptr);
    EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
    edited = Only();
    ASSERT_NE(edited, nullptr);
    EXPECT_TRUE(Shows("\"Длина L, мм\" | \"1200\"")) << Transcript();
    const struct {
      DWORD key;
      double x, y;
    } expected[] = {{7, 1200, 0}, {4, 600, 100}, {8, 600, 0}, {9, 600, 50}, {1, 0, 0}, {5, 1000, 100}, {6, 1000, 50}};
    for (const auto& e : expected) {
      const IGeoPoint* point = edited->GetScopePointBlock()->GetScopePoint(e.key);
      ASSERT_NE(point, nullptr) << e.key;
      EXPECT_EQ(point->GetX(), e.x) << e.key;
      EXPECT_EQ(point->GetY(), e.y) << e.key;
      EXPECT_EQ(point->GetZ(), 3.0) << e.key;
    }
  }

  // Without one of the points it moves, the value moves nothing.
  for (DWORD missing : {4u, 7u, 8u, 9u}) {
    SCOPED_TRACE(missing);
    m_ui.ClearLog();
    auto partial = PlacedBeam({missing});
    Answer(edit);
    ASSERT_NE(Create(partial.get()), nullptr);
    edited = Only();
    ASSERT_NE(edited, nullptr);
    for (DWORD key : {4u, 7u, 8u, 9u}) {
      const IGeoPoint* point = edited->GetScopePointBlock()->GetScopePoint(key);
      if (key == missing) {
        EXPECT_EQ(point, nullptr);
        continue;
      }
      ASSERT_NE(point, nullptr);
      EXPECT_EQ(point->GetX(), key == 7 ? 1000 : 500) << key;
    }
    EXPECT_FALSE(Shows("| \"1200\"")) << Transcript();
  }

  // A row of a fixed parameter opens no editor.
  m_ui.ClearLog();
  Answer({"dlg click 27094 \"Высота h, мм\"", "dlg set 27136 \"5\"", "dlg ok"});
  ASSERT_NE(Create(placed.get()), nullptr);
  EXPECT_EQ(m_ui.Errors().size(), 1u);
}

TEST_F(ObjectAttributesTest, EveryBlockOfAUserBaseObjectTravelsWithTheOffset) {
  // The user base gets the objects base's objects (its own group rows stay).
  kvx::testing::RunScript(m_user, "ATTACH '" + m_arm +
                                      "' AS arm; "
                                      "INSERT INTO a210 SELECT * FROM arm.a210; INSERT INTO a220 SELECT * FROM arm.a220; "
                                      "INSERT INTO a222 SELECT * FROM arm.a222; INSERT INTO a192 SELECT * FROM arm.a192; "
                                      "INSERT INTO a5720 SELECT * FROM arm.a5720; INSERT INTO a1916 SELECT * FROM arm.a1916; "
                                      "INSERT INTO a0920 SELECT * FROM arm.a0920; INSERT INTO a0716 SELECT * FROM arm.a0716; "
                                      "INSERT INTO a2907 SELECT * FROM arm.a2907; INSERT INTO a196 SELECT * FROM arm.a196; "
                                      "INSERT INTO a622 SELECT * FROM arm.a622; INSERT INTO a296t SELECT * FROM arm.a296t; "
                                      "INSERT INTO a296d SELECT * FROM arm.a296d;");
  // A second block added in the collection window, which becomes the current one.
  Answer({"dlg click 27104", "dlg click 27107", "dlg ok"});
  TGeoBlock block;
  block.SetType(200 + UserDbIdOffset);
  ASSERT_NE(Create(&block), nullptr);
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  ASSERT_EQ(m_result->m_blocks.GetCount(), 2);
  for (const auto& entry : m_result->m_blocks) {
    EXPECT_EQ(entry.second->GetType(), 200 + UserDbIdOffset) << entry.first;
    EXPECT_FALSE(entry.second->IsEmpty()) << entry.first;
  }

  // A block added and removed again.
  Answer({"dlg click 27104", "dlg click 27107", "dlg click 27108", "dlg ok"});
  ASSERT_NE(Create(&block), nullptr);
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  ASSERT_EQ(m_result->m_blocks.GetCount(), 1);
  EXPECT_EQ(m_result->GetCurrentBlock()->GetType(), 200 + UserDbIdOffset);
}

TEST_F(ObjectAttributesTest, TheLayerBookSetsTheLayerAndStoresItAsTheObjectsDefault) {
  Answer({"dlg click 27096", "dlg select 27110 \"Железобетон\"", "dlg check 27155", "dlg ok", "dlg show", "dlg ok"});
  TGeoBlock block;
  block.SetType(200);
  ASSERT_NE(Create(&block), nullptr);
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  ASSERT_NE(Only(), nullptr);
  EXPECT_EQ(std::string(Only()->GetTraits()->GetLayerName()), "Железобетон");
  EXPECT_TRUE(Shows("#27097 combo \"Железобетон\"")) << Transcript();
  EXPECT_EQ(Rows(m_arm, "select r1 from a222 where r0 = 200"), "4");
}

TEST_F(ObjectAttributesTest, TheSmallExportsAnswerAsTheCatalogModuleExpects) {
  ASSERT_NE(m_edit, nullptr);
  // An empty block: the question, and an empty collection whatever the answer.
  for (const char* answer : {"msg ok", "msg cancel"}) {
    m_ui.ClearLog();
    Answer({answer});
    TGeoBlock empty;
    TGeoBlockCollection* got = m_edit(nullptr, nullptr, &empty);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->IsEmpty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Укажите объек , подлежащий изменению"});
    m_free(got);
  }
  // A block: a copy under id 1, no question.
  m_ui.ClearLog();
  auto placed = PlacedBeam();
  TGeoBlockCollection* copy = m_edit(nullptr, nullptr, placed.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->m_blocks.GetCount(), 1);
  EXPECT_EQ(copy->GetCurrentBlock()->GetScopePointBlock()->GetCount(), 9);
  EXPECT_EQ(copy->GetCurrentId(), 0u + 1);
  EXPECT_TRUE(BoxTexts().empty());
  m_free(copy);
  m_free(nullptr);

  auto remove = Export<bool (*)(HWND)>("ObjectRemove");
  ASSERT_NE(remove, nullptr);
  Answer({"msg ok"});
  EXPECT_TRUE(remove(nullptr));
  Answer({"msg cancel"});
  EXPECT_FALSE(remove(nullptr));

  // The scale: the block's scale seeds the dialog; a new ratio comes back.
  auto scale = Export<double (*)(HWND, GEOSPACE::IDrawingSpace*, IGeoBlock*)>("ObjectScale");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale, Export<decltype(scale)>("GlobalScale"));
  Answer({"dlg select 27028 \"4\"", "dlg ok"});
  EXPECT_DOUBLE_EQ(scale(nullptr, nullptr, placed.get()), 0.25);
  Answer({"dlg cancel"});
  EXPECT_DOUBLE_EQ(scale(nullptr, nullptr, placed.get()), 0.5);
}

}  // namespace

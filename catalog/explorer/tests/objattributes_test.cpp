// The object properties dialog through the library's exports, on the seeded
// catalog: a new object built from the size, view, scale and layer chosen,
// the scale button, an edited block and its options, the variable
// parameter, objects of the user base, and the small exports.
#include <algorithm>
#include <cmath>

#include "fixture.h"
#include "framework/quoting.h"
#include "host/files/dxffile.h"
#include "host/runtime/hostio.h"
#include "geometry/block.h"
#include "geometry/collection.h"
#include "named_layers.h"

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
  // Runs ObjectCreate on the block (in the space's drawing) with the queued
  // answers; the result is kept in m_result until the next call.
  TGeoBlockCollection* Create(IGeoBlock* block, GEOSPACE::IDrawingSpace* space = nullptr) {
    Free();
    m_result = m_create(nullptr, space, block);
    return m_result;
  }
  // The first lines of the boxes that refused a layer name.
  std::vector<std::string> LayerRefusals() const {
    std::vector<std::string> refusals;
    for (const std::string& text : BoxTexts())
      if (text.rfind("Недопустимое имя слоя", 0) == 0) refusals.push_back(text.substr(0, text.find('\n')));
    return refusals;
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

  // The user base gets the objects base's objects (its own group rows stay).
  void CopyObjectsIntoTheUserBase() {
    kvx::testing::RunScript(
        m_user, "ATTACH '" + m_arm +
                    "' AS arm; "
                    "INSERT INTO a210 SELECT * FROM arm.a210; INSERT INTO a220 SELECT * FROM arm.a220; "
                    "INSERT INTO a222 SELECT * FROM arm.a222; INSERT INTO a192 SELECT * FROM arm.a192; "
                    "INSERT INTO a5720 SELECT * FROM arm.a5720; INSERT INTO a1916 SELECT * FROM arm.a1916; "
                    "INSERT INTO a0920 SELECT * FROM arm.a0920; INSERT INTO a0716 SELECT * FROM arm.a0716; "
                    "INSERT INTO a2907 SELECT * FROM arm.a2907; INSERT INTO a196 SELECT * FROM arm.a196; "
                    "INSERT INTO a622 SELECT * FROM arm.a622; INSERT INTO a296t SELECT * FROM arm.a296t; "
                    "INSERT INTO a296d SELECT * FROM arm.a296d;");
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
    bool told;  // no scale the dialogs take (a hand edit): missing, and told
  } cases[] = {{"0.01", "1 : 100", false},         {"2.5", "2.5 : 1", false},         {"0.4", "1 : 2.5", false},
               {"4", "4 : 1", false},              {"1", "1 : 1", false},             {"", "1 : 1", false},
               {"0", "1 : 1", false},              {"0.000001", "1 : 1000000", false}, {"1000000", "1000000 : 1", false},
               {"-2", "1 : 1", true},              {"1e39", "1 : 1", true},            {"2000000", "1 : 1", true},
               {"1e-320", "1 : 1", true},          {"inf", "1 : 1", true},             {"abc", "1 : 1", true}};
  std::string printed;
  kvx::host::PrintSink before = kvx::host::SetPrintSink([&](const std::string& text) { printed += text; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    FxSettings().SetString(FxSettings::kParamsKey, "Scl", c.stored, false);
    m_ui.ClearLog();
    printed.clear();
    Answer({"dlg show", "dlg cancel"});
    TGeoBlock block;
    block.SetType(200);
    // Cancel: no collection, and none left in the slot.
    EXPECT_EQ(Create(&block), nullptr);
    EXPECT_EQ(*m_slot, nullptr);
    EXPECT_TRUE(Shows(std::string("#27005 button \"") + c.shown + "\"")) << Transcript();
    EXPECT_EQ(printed.find("Значение «Scl» в настройках") != std::string::npos, c.told) << printed;
  }
  kvx::host::SetPrintSink(std::move(before));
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

TEST_F(ObjectAttributesTest, ANewObjectStartsWithTheDefaultOptions) {
  Answer({"dlg ok"});
  TGeoBlock block;
  block.SetType(200);
  ASSERT_NE(Create(&block), nullptr);
  TGeoBlock* built = Only();
  ASSERT_NE(built, nullptr);
  const struct {
    DWORD number;
    double value;
  } options[] = {{1001, 0}, {1002, 0}, {1003, 0}, {1004, 0}, {1005, 1}, {1100, 0}, {1110, 0}};
  for (const auto& o : options) EXPECT_EQ(built->GetParam(o.number), o.value) << o.number;
  // The distance and the extension come from the drafting traits.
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

  // Seven views enable the buttons of the six kinds the walk meets before
  // the seventh kind; more than seven enable none.
  kvx::testing::RunScript(m_arm, "INSERT INTO k720 (kg0, kg1) VALUES (7, 'Вид 7'), (8, 'Вид 8'); "
                                 "INSERT INTO a192 (s0, a0, a01, a1) VALUES (997, 200, 97, '№97'), (998, 200, 98, '№98'); "
                                 "INSERT INTO a5720 (o0, s0, kg0) VALUES (9701, 997, 1), (9702, 997, 2), (9703, 997, 3), "
                                 "(9704, 997, 4), (9705, 997, 5), (9706, 997, 6), (9707, 997, 7), "
                                 "(9801, 998, 1), (9802, 998, 2), (9803, 998, 3), (9804, 998, 4), (9805, 998, 5), "
                                 "(9806, 998, 6), (9807, 998, 7), (9808, 998, 8);");
  for (const auto& [size, enabled] : std::vector<std::pair<const char*, bool>>{{"№97", true}, {"№98", false}}) {
    SCOPED_TRACE(size);
    m_ui.ClearLog();
    Answer({(std::string("dlg select 27093 \"") + size + "\"").c_str(), "dlg show", "dlg cancel"});
    Create(&block);
    for (const char* button : {"#27068 button \"З\"", "#27072 button \"П\""}) {
      EXPECT_EQ(Shows(std::string(button) + " [disabled]"), !enabled) << button << Transcript();
    }
  }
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
      // (an object that is not in the catalog does not open the dialog at all)
      {"an empty objects base", "DELETE FROM a220; DELETE FROM a210;", 0, "Объект не выбран"},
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

TEST_F(ObjectAttributesTest, TheBaseOfTheChosenObjectTravelsWithItWhateverPageWasClickedLast) {
  // The user base's channel, in its group "Мои объекты".
  CopyObjectsIntoTheUserBase();
  kvx::testing::RunScript(m_user, "INSERT INTO a220 (a0, b0) VALUES (201, 1);");
  const struct {
    const char* name;
    std::vector<const char*> lines;
    DWORD type;
  } cases[] = {
      {"the objects base's I-beam, then the user base's page",
       {"dlg click 27089", "dlg click 27000 \"Типовые решения\"", "dlg ok"}, 200},
      {"an object of the user base, then the objects base's page",
       {"dlg click 27089", "dlg click 27000 \"Типовые решения\"", "dlg select 27131 \"Мои объекты/Швеллер\"",
        "dlg click 27000 \"База элементов\"", "dlg ok"},
       201 + UserDbIdOffset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.ClearLog();
    for (const char* line : c.lines) m_ui.QueueLine(line);
    TGeoBlock block;
    block.SetType(200);
    ASSERT_NE(Create(&block), nullptr);
    EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->GetType(), c.type);
  }
}

// On a drawing whose layers bear the names other programs write, a layer
// chosen is the object's as the drawing holds it, and a placed object on
// such a layer is confirmed on it; a typed new layer of the same form is
// refused and the dialog stays open.
TEST_F(ObjectAttributesTest, ALayerOfTheDrawingIsTakenAsReadAndATypedNewOneOfItsFormIsRefused) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> drawing = kvx::host::ReadDxf(kvx::host::testing::DrawingWithLayersAsRead(), report);
  ASSERT_NE(drawing, nullptr) << report.error;
  GEOSPACE::TDrawingSpace space;
  space.SetDatabase(drawing.get());
  for (const auto& form : kvx::host::testing::LayerNamesAsRead()) {
    SCOPED_TRACE(form.what);
    m_ui.ClearLog();
    for (const std::string& line : {std::string("dlg select 27093 \"№20\""), "dlg set 27097 \"" + form.typed + "\"",
                                    std::string("dlg ok"), "dlg select 27097 \"" + form.name + "\"",
                                    std::string("dlg ok")})
      m_ui.QueueLine(line);
    TGeoBlock block;
    block.SetType(200);
    ASSERT_NE(Create(&block, &space), nullptr);
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(std::string(Only()->GetTraits()->GetLayerName()), form.name);
    // (The drafting-traits library this fixture leaves unnamed says so: not
    // what is looked at here.)
    EXPECT_EQ(LayerRefusals(), std::vector<std::string>{"Недопустимое имя слоя " + kvx::QuotedValue(form.typed) + "."});

    m_ui.ClearLog();
    auto placed = PlacedBeam();
    placed->GetTraits()->SetLayerName(form.name.c_str());
    Answer({"dlg ok"});
    ASSERT_NE(Create(placed.get(), &space), nullptr);
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(std::string(Only()->GetTraits()->GetLayerName()), form.name);
    EXPECT_EQ(LayerRefusals(), std::vector<std::string>{});
  }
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

  // A new size rebuilds the block from the catalog, the options and the
  // placed object's layer still kept; so does the same size chosen again.
  for (const char* size : {"№30", "№10"}) {
    SCOPED_TRACE(size);
    m_ui.ClearLog();
    Answer({(std::string("dlg select 27093 \"") + size + "\"").c_str(), "dlg show", "dlg ok"});
    ASSERT_NE(Create(placed.get()), nullptr);
    edited = Only();
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetSubtype(), Size(size));
    EXPECT_EQ(edited->GetItemCount(), 3);  // the front view: outline and flange edges
    for (const auto& o : options) EXPECT_EQ(edited->GetParam(o.number), o.value) << o.number;
    EXPECT_EQ(std::string(edited->GetTraits()->GetLayerName()), "Балки");
    EXPECT_TRUE(Shows("#27097 combo \"Балки\"")) << Transcript();
  }

  // A distance or an extension that is not above 0 is written back as 20 and 5.
  placed->SetParam(1006, 0.0);
  placed->SetParam(1007, -1.0);
  Answer({"dlg select 27093 \"№30\"", "dlg ok"});
  ASSERT_NE(Create(placed.get()), nullptr);
  ASSERT_NE(Only(), nullptr);
  EXPECT_EQ(Only()->GetParam(1006), 20.0);
  EXPECT_EQ(Only()->GetParam(1007), 5.0);
}

TEST_F(ObjectAttributesTest, TheLayerChosenForANewObjectStaysThroughSizeAndViewChanges) {
  Answer({"dlg set 27097 \"Балки\"", "dlg select 27093 \"№20\"", "dlg click 27071", "dlg ok"});
  TGeoBlock block;
  block.SetType(200);
  ASSERT_NE(Create(&block), nullptr);
  ASSERT_NE(Only(), nullptr);
  EXPECT_EQ(std::string(Only()->GetTraits()->GetLayerName()), "Балки");
  // Until the user chooses one, the object goes on the catalog's layer.
  Answer({"dlg select 27093 \"№20\"", "dlg ok"});
  ASSERT_NE(Create(&block), nullptr);
  ASSERT_NE(Only(), nullptr);
  EXPECT_EQ(std::string(Only()->GetTraits()->GetLayerName()), "Металлоконструкции");
}

// A layer name the host cannot give a layer would put the object on layer
// "0": OK says which characters a layer name cannot hold and the dialog stays
// open, for a new object and an edited one, until the name is corrected.
TEST_F(ObjectAttributesTest, ALayerNameTheHostCannotHaveIsRefusedUntilCorrected) {
  const char* const refused[] = {"a=b", "x' OR '1'='1", "a;b", "Балки "};
  auto placed = PlacedBeam();
  TGeoBlock fresh;
  fresh.SetType(200);
  for (IGeoBlock* block : {static_cast<IGeoBlock*>(&fresh), static_cast<IGeoBlock*>(placed.get())}) {
    // Through OK and through Enter in the layer field.
    for (const char* press : {"dlg ok", "dlg key 27097 return"}) {
      SCOPED_TRACE(std::string(block == &fresh ? "new / " : "edited / ") + press);
      m_ui.ClearLog();
      if (block == &fresh) Answer({"dlg select 27093 \"№20\""});
      for (const char* name : refused) {
        m_ui.QueueLine(std::string("dlg set 27097 \"") + name + "\"");
        m_ui.QueueLine(press);
      }
      Answer({"dlg set 27097 \"Балки 2-го этажа\"", press});
      ASSERT_NE(Create(block), nullptr);
      ASSERT_NE(Only(), nullptr);
      EXPECT_EQ(std::string(Only()->GetTraits()->GetLayerName()), "Балки 2-го этажа");
      std::vector<std::string> boxes = BoxTexts();
      boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                 [](const std::string& box) { return box.find("имя слоя") == std::string::npos; }),
                  boxes.end());
      ASSERT_EQ(boxes.size(), std::size(refused));
      for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_NE(boxes[i].find(std::string("\"") + refused[i] + "\""), std::string::npos) << boxes[i];
        EXPECT_NE(boxes[i].find("< > / \\ \" : ; ? | , = `"), std::string::npos) << boxes[i];
      }
    }
  }
}

TEST_F(ObjectAttributesTest, AVariableLengthMovesTheEndOfANewOrAnEditedBeam) {
  const std::initializer_list<const char*> edit = {"dlg click 27094 \"Длина L, мм\"", "dlg set 27136 \"\"",
                                                   "dlg type 27136 \"1200\"", "dlg focus 27093", "dlg show", "dlg ok"};
  // The value counts when the focus leaves the editor, and on Enter, which
  // keeps the dialog open.
  const std::initializer_list<const char*> enter = {"dlg click 27094 \"Длина L, мм\"", "dlg set 27136 \"1200\"",
                                                    "dlg key 27136 return", "dlg show", "dlg ok"};
  auto placed = PlacedBeam();
  TGeoBlock fresh;
  fresh.SetType(200);
  TGeoBlock* edited = nullptr;
  // A new beam (№10, the front view), and the placed one, whose points read
  // from the drawing all follow its base: the length goes to the catalog's
  // front view of its size, whose end follows point 7.
  for (IGeoBlock* block : {static_cast<IGeoBlock*>(&fresh), static_cast<IGeoBlock*>(placed.get())}) {
    for (const auto& answers : {edit, enter}) {
      SCOPED_TRACE(block == &fresh ? "new" : "edited");
      m_ui.ClearLog();
      Answer(answers);
      ASSERT_NE(Create(block), nullptr);
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
      edited = Only();
      ASSERT_NE(edited, nullptr);
      EXPECT_TRUE(Shows("\"Длина L, мм\" | \"1200\"")) << Transcript();
      const struct {
        DWORD key;
        double x, y;
      } expected[] = {{7, 1200, 0}, {4, 600, 100}, {8, 600, 0}, {9, 600, 50}, {1, 0, 0}, {6, 6000, 50}};
      for (const auto& e : expected) {
        const IGeoPoint* point = edited->GetScopePointBlock()->GetScopePoint(e.key);
        ASSERT_NE(point, nullptr) << e.key;
        EXPECT_EQ(point->GetX(), e.x) << e.key;
        EXPECT_EQ(point->GetY(), e.y) << e.key;
      }
      // The outline and the flange edges, their four end nodes on point 7.
      EXPECT_EQ(edited->GetItemCount(), 3);
      int atTheEnd = 0;
      IGeoPoint* node = nullptr;
      DWORD key = 0;
      GEOTYPE_DEFINITION::IGeoPointsBlock* nodes = edited->GetPointsBlock();
      for (POSITION p = nodes->GetStartPosition(); p != nodes->GetEndPosition();) {
        nodes->GetNextAssoc(p, key, node);
        atTheEnd += node->GetLink() == 7;
      }
      EXPECT_EQ(atTheEnd, 4);
      EXPECT_EQ(std::string(edited->GetTraits()->GetLayerName()),
                block == &fresh ? "Металлоконструкции" : "Балки");
      EXPECT_DOUBLE_EQ(edited->GetScale(), block == &fresh ? 1.0 : 0.5);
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

// Every value typed as a length: a positive number within the bounds of
// the settings' number fields moves the end of the beam and is shown as
// typed; anything else is refused with the fields' message and moves
// nothing, and the dialog stays open.
TEST_F(ObjectAttributesTest, ALengthThatIsNoDrawableNumberIsRefusedAndMovesNothing) {
  const std::string range = "Введите число от 1.175494e-38 до 3.402823e+38.";
  const std::string many(100 * 1024, '9');
  const struct {
    std::string typed;
    std::string box;  // "" : taken
    double end;       // point 7 when taken
  } cases[] = {
      {"", "Введите число.", 0},           {"0", range, 0},
      {"-0", range, 0},                    {"-5", range, 0},
      {"1e308", range, 0},                 {"1e-320", range, 0},
      {"nan", "Введите число.", 0},        {"inf", range, 0},
      {"1,5", "Введите число.", 0},        {"1\\t5", "Введите число.", 0},
      {many, range, 0},                    {"abc", "Введите число.", 0},
      {"2147483648", "", 2147483648.0},    {"9223372036854775808", "", 9223372036854775808.0},
      {"1.5", "", 1.5},
  };
  TGeoBlock fresh;
  fresh.SetType(200);
  Answer({"dlg ok"});
  ASSERT_NE(Create(&fresh), nullptr);
  ASSERT_NE(Only(), nullptr);
  const double before = Only()->GetScopePointBlock()->GetScopePoint(7)->GetX();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 20));
    m_ui.ClearLog();
    const std::string set = "dlg set 27136 \"" + c.typed + "\"";
    Answer({"dlg click 27094 \"Длина L, мм\"", set.c_str(), "dlg key 27136 return", "dlg show", "dlg ok"});
    ASSERT_NE(Create(&fresh), nullptr);
    ASSERT_NE(Only(), nullptr);
    EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
    const double end = Only()->GetScopePointBlock()->GetScopePoint(7)->GetX();
    if (c.box.empty()) {
      EXPECT_TRUE(BoxTexts().empty() || BoxTexts().back().find("Введите") == std::string::npos) << BoxTexts().back();
      EXPECT_EQ(end, c.end);
      EXPECT_TRUE(Shows("\"Длина L, мм\" | \"" + c.typed + "\"")) << Transcript();
    } else {
      ASSERT_FALSE(BoxTexts().empty());
      EXPECT_EQ(BoxTexts().back(), c.box);
      EXPECT_EQ(end, before);
      EXPECT_TRUE(std::isfinite(Only()->GetScopePointBlock()->GetScopePoint(4)->GetX()));
    }
  }
}

TEST_F(ObjectAttributesTest, EveryBlockOfAUserBaseObjectTravelsWithTheOffset) {
  CopyObjectsIntoTheUserBase();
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

// An object that the catalog does not hold, new or placed, of either base,
// is said to be missing; no other object opens in its place and nothing comes
// back to be placed.
TEST_F(ObjectAttributesTest, AnObjectThatIsNotInTheCatalogIsNamedAndNothingIsPlaced) {
  ASSERT_NE(m_create, nullptr);
  auto placed = PlacedBeam();
  placed->SetType(99999);
  placed->GetExtData()->SetValueB(3);  // the group "Двутавры", which does not hold it
  TGeoBlock missing, missingOfTheUserBase;
  missing.SetType(99999);
  missingOfTheUserBase.SetType(0xFFFFFF + 99999);
  const std::string said = "Объекта 99999 нет в каталоге";
  auto times = [&] {
    const std::vector<std::string> texts = BoxTexts();
    return std::count(texts.begin(), texts.end(), said);
  };
  for (IGeoBlock* block : {static_cast<IGeoBlock*>(&missing), static_cast<IGeoBlock*>(placed.get()),
                           static_cast<IGeoBlock*>(&missingOfTheUserBase)}) {
    m_ui.ClearLog();
    EXPECT_EQ(Create(block), nullptr);
    EXPECT_EQ(times(), 1) << Transcript();
  }
  // The dialog never waits for an OK: the one typed for it goes to the next
  // dialog, where an object of the catalog opens as before.
  m_ui.ClearLog();
  Answer({"dlg ok"});
  EXPECT_EQ(Create(&missing), nullptr);
  EXPECT_EQ(times(), 1);
  m_ui.ClearLog();
  TGeoBlock beam;
  beam.SetType(200);
  ASSERT_NE(Create(&beam), nullptr);
  EXPECT_EQ(Only()->GetType(), 200u);
  EXPECT_EQ(times(), 0);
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

// Sheet formats, title blocks and text documents through the library's
// exports with the seeded catalog: the default frame and its multiples, the
// groups of title blocks and documents, an inscription typed into a title
// block, the text table's OK in the middle of an edit, and the form view's
// drawing of blocks it cannot fit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "catalog/FxCatalogClient.h"
#include "docviewer.h"
#include "explorer/format_exports.h"
#include "fixture.h"
#include "format.h"
#include "framework/quoting.h"
#include "host/files/dxffile.h"
#include "host/runtime/hostio.h"
#include "named_layers.h"
#include "placed_objects.h"
#include "titleblock.h"

namespace {

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::IGeoPoint;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlockCollection;

using GeometryExport = TGeoBlockCollection* (*)(HWND, GEOSPACE::IDrawingSpace*, IGeoBlock*);

// The numbers of an SVG element's attributes, in the order named.
std::vector<double> SvgNumbers(const std::string& element, std::initializer_list<const char*> names) {
  std::vector<double> out;
  for (const char* name : names) {
    const size_t at = element.find(std::string(" ") + name + "=\"");
    out.push_back(at == std::string::npos ? NAN : std::atof(element.c_str() + at + std::strlen(name) + 3));
  }
  return out;
}

// The elements of a picture that start so and hold the marker, in order.
std::vector<std::string> SvgElements(const std::string& svg, const std::string& start, const std::string& marker) {
  std::vector<std::string> found;
  for (size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
    const std::string element = svg.substr(at, svg.find('\n', at) - at);
    if (element.find(marker) != std::string::npos) found.push_back(element);
  }
  return found;
}

// The empty fields of a form's picture, its light-blue boxes in the form's
// order: x, y, width and height each.
std::vector<std::vector<double>> FieldBoxes(const std::string& svg) {
  std::vector<std::vector<double>> boxes;
  for (const std::string& box : SvgElements(svg, "<rect ", "fill=\"#d7d7ff\""))
    boxes.push_back(SvgNumbers(box, {"x", "y", "width", "height"}));
  return boxes;
}

CPoint Middle(const std::vector<double>& box) {
  return CPoint(static_cast<int>(box[0] + box[2] / 2), static_cast<int>(box[1] + box[3] / 2));
}

class FormatTest : public FerlinTest {
 protected:
  GeometryExport Export(const char* name) const {
    return m_library ? reinterpret_cast<GeometryExport>(dlsym(m_library, name)) : nullptr;
  }
  void Free(TGeoBlockCollection* blocks) const {
    auto free = reinterpret_cast<void (*)(TGeoBlockCollection*)>(dlsym(m_library, "ModuleFreeGeoBlock"));
    ASSERT_NE(free, nullptr);
    free(blocks);
  }
  // FormatCreate on a block of that object (0: none); the one block it returns, copied.
  bool Create(DWORD objectId, TGeoBlock& out) {
    TGeoBlock given;
    given.SetType(objectId);
    return Create(given, out);
  }
  // FormatCreate on that block (a placed object read back, when it holds
  // geometry), in the space's drawing.
  bool Create(TGeoBlock& given, TGeoBlock& out, GEOSPACE::IDrawingSpace* space = nullptr) {
    GeometryExport create = Export("FormatCreate");
    EXPECT_NE(create, nullptr);
    if (create == nullptr) return false;
    TGeoBlockCollection* blocks = create(nullptr, space, &given);
    EXPECT_NE(blocks, nullptr);
    if (blocks == nullptr) return false;
    const bool one = blocks->m_blocks.GetCount() == 1;
    if (one) out.CopyFrom(blocks->GetCurrentBlock());
    Free(blocks);
    return one;
  }
  static double ScopeX(IGeoBlock* block, DWORD key) {
    IGeoPoint* point = block->GetScopePointBlock()->GetScopePoint(key);
    return point != nullptr ? point->GetX() : NAN;
  }
};

TEST_F(FormatTest, WithoutAnObjectTheDialogLoadsTheDefaultFrameA4) {
  Answer({"dlg show", "dlg ok"});
  TGeoBlock frame;
  ASSERT_TRUE(Create(0, frame));
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  EXPECT_TRUE(Shows("dialog 27037 \"Формат чертежа\"")) << Transcript();
  EXPECT_TRUE(Shows("#27034 label \"Кратность\"")) << Transcript();
  EXPECT_TRUE(Shows("#27039 picture button \"Штамп\" [disabled]")) << Transcript();
  EXPECT_EQ(frame.GetType(), 134u);
  EXPECT_EQ(std::to_string(frame.GetSubtype()), Rows(m_arm, "select s0 from a192 where a0 = 134 and a01 = 1"));
  EXPECT_EQ(frame.GetExtData()->GetValueA(), kPlacedObjectMarker);
  EXPECT_EQ(frame.GetExtData()->GetValueB(), kFrameGroup);
  // The A4 sheet: the frame's lower-right corner 5 from the right edge.
  EXPECT_EQ(ScopeX(&frame, 2), 205.0);
  EXPECT_EQ(frame.GetItemCount(), 2);
  // "Scl" is not set: no scale text, the block's scale reads 1.
  EXPECT_TRUE(Shows("#27040 button \"\"")) << Transcript();
  EXPECT_EQ(frame.GetScale(), 1.0);
}

// The stored default scale frames a new sheet; one no dialog takes (a hand
// edit of "Scl") is missing: the sheet stands at 1 : 1.
TEST_F(FormatTest, ANewSheetTakesOnlyAStoredScaleTheDialogsTake) {
  const struct {
    const char* stored;
    const char* shown;
    double scale;
  } cases[] = {{"2.5", "2.5 : 1", 2.5},         {"0.000001", "1 : 1000000", 1e-6}, {"1e39", "", 1.0},
               {"2000000", "", 1.0},            {"1e-320", "", 1.0},               {"nan", "", 1.0}};
  std::string printed;
  kvx::host::PrintSink before = kvx::host::SetPrintSink([&](const std::string& text) { printed += text; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    FxSettings().SetString(FxSettings::kParamsKey, "Scl", c.stored, false);
    m_ui.ClearLog();
    printed.clear();
    Answer({"dlg show", "dlg ok"});
    TGeoBlock frame;
    ASSERT_TRUE(Create(0, frame));
    EXPECT_TRUE(Shows(std::string("#27040 button \"") + c.shown + "\"")) << Transcript();
    EXPECT_EQ(frame.GetScale(), c.scale);
    // Told when it is not taken.
    EXPECT_EQ(printed.empty(), *c.shown != '\0') << printed;
  }
  kvx::host::SetPrintSink(std::move(before));
}

TEST_F(FormatTest, MultiplesOfTheDefaultFrameAndOfA3WidenTheSheet) {
  const struct {
    const char* object;  // list entry, null for the default frame
    const char* size;
    double frameRight;  // scope point 2: the frame's lower-right corner
  } cases[] = {{nullptr, "A4×3", 630 - 5},         {nullptr, "A4×9", 1892 - 5},
               {"Формат A3", "A3", 420 - 5},      {"Формат A3", "A3×3", 891 - 5},
               {"Формат A3", "A3×7", 2080 - 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    m_ui.ClearLog();
    if (c.object != nullptr) m_ui.QueueLine(std::string("dlg select 27057 \"") + c.object + "\"");
    m_ui.QueueLine(std::string("dlg select 27035 \"") + c.size + "\"");
    m_ui.QueueLine("dlg ok");
    TGeoBlock frame;
    ASSERT_TRUE(Create(0, frame));
    EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
    EXPECT_EQ(frame.GetType(), c.object != nullptr ? 135u : 134u);
    EXPECT_EQ(std::to_string(frame.GetSubtype()),
              Rows(m_arm, std::string("select s0 from a192 where a1 = '") + c.size + "'"));
    EXPECT_EQ(ScopeX(&frame, 2), c.frameRight);
    // The name is the list entry the user chose, none without a choice.
    EXPECT_EQ(std::string(frame.GetExtData()->GetCaption().GetString()), c.object != nullptr ? c.object : "");
  }
}

// OK on an empty list of formats, or on a format without a view, would
// place nothing: the dialog says why and stays open.
TEST_F(FormatTest, OkWithNothingToPlaceSaysWhyAndKeepsTheDialogOpen) {
  const struct {
    const char* catalog;
    const char* box;
  } cases[] = {{"DELETE FROM a5720 WHERE s0 IN (SELECT s0 FROM a192 WHERE a0 = 134)",
                "У объекта нет изображения для вставки в чертеж"},
               {"DELETE FROM a220 WHERE b0 = 239", "Объект не выбран"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.catalog);
    m_ui.ClearLog();
    kvx::testing::RunScript(m_arm, c.catalog);
    Answer({"dlg ok", "dlg show", "dlg cancel"});
    TGeoBlock none;
    EXPECT_FALSE(Create(0, none));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_TRUE(Shows("dialog 27037")) << Transcript();
  }
}

// Through OK and through Enter in the layer field.
TEST_F(FormatTest, ALayerNameTheHostCannotHaveIsRefusedUntilCorrected) {
  for (const char* press : {"dlg ok", "dlg key 27123 return"}) {
    SCOPED_TRACE(press);
    m_ui.ClearLog();
    Answer({"dlg set 27123 \"Формат;A4\"", press, "dlg show", "dlg set 27123 \"Рамка листа\"", press});
    TGeoBlock frame;
    ASSERT_TRUE(Create(0, frame));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("Недопустимое имя слоя \"Формат;A4\""), std::string::npos) << BoxTexts()[0];
    EXPECT_TRUE(Shows("dialog 27037")) << Transcript();
    EXPECT_EQ(std::string(frame.GetTraits()->GetLayerName()), "Рамка листа");
  }
}

// On a drawing whose layers bear the names other programs write, a layer
// chosen is the frame's as the drawing holds it, and a placed frame on such
// a layer is confirmed on it; a typed new layer of the same form is refused
// and the dialog stays open.
TEST_F(FormatTest, ALayerOfTheDrawingIsTakenAsReadAndATypedNewOneOfItsFormIsRefused) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> drawing = kvx::host::ReadDxf(kvx::host::testing::DrawingWithLayersAsRead(), report);
  ASSERT_NE(drawing, nullptr) << report.error;
  GEOSPACE::TDrawingSpace space;
  space.SetDatabase(drawing.get());
  for (const auto& form : kvx::host::testing::LayerNamesAsRead()) {
    SCOPED_TRACE(form.what);
    m_ui.ClearLog();
    for (const std::string& line : {"dlg set 27123 \"" + form.typed + "\"", std::string("dlg ok"),
                                    "dlg select 27123 \"" + form.name + "\"", std::string("dlg ok")})
      m_ui.QueueLine(line);
    TGeoBlock given, frame;
    ASSERT_TRUE(Create(given, frame, &space));
    EXPECT_EQ(std::string(frame.GetTraits()->GetLayerName()), form.name);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0].find("Недопустимое имя слоя " + kvx::QuotedValue(form.typed) + "."), 0u) << BoxTexts()[0];

    m_ui.ClearLog();
    TGeoBlock placed, again;
    placed.CopyFrom(LoadForm(134, 1).get());
    placed.GetTraits()->SetLayerName(form.name.c_str());
    Answer({"dlg ok"});
    ASSERT_TRUE(Create(placed, again, &space));
    EXPECT_EQ(std::string(again.GetTraits()->GetLayerName()), form.name);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  }
}

TEST_F(FormatTest, TheScaleChosenInTheFormatDialogGoesOnTheButtonAndIntoTheBlock) {
  Answer({"dlg click 27040", "dlg select 27028 \"100\"", "dlg ok", "dlg show", "dlg ok"});
  TGeoBlock frame;
  ASSERT_TRUE(Create(0, frame));
  EXPECT_TRUE(Shows("#27040 button \"1 : 100\"")) << Transcript();
  EXPECT_DOUBLE_EQ(frame.GetScale(), 0.01);

  // The title block's own dialog, opened from here, keeps the sheet's scale.
  m_ui.ClearLog();
  Answer({"dlg click 27040", "dlg select 27026 \"2.5\"", "dlg ok", "dlg click 27039", "dlg show", "dlg ok", "dlg ok"});
  TGeoBlock title;
  ASSERT_TRUE(Create(140, title));
  EXPECT_TRUE(Shows("#27140 button \"2.5 : 1\" [disabled]")) << Transcript();
  EXPECT_DOUBLE_EQ(title.GetScale(), 2.5);
}

TEST_F(FormatTest, ChoosingTheTitleBlockGroupLoadsItsFirstTitleBlock) {
  Answer({"dlg select 27032 \"Штамп\"", "dlg show", "dlg ok"});
  TGeoBlock title;
  ASSERT_TRUE(Create(0, title));
  EXPECT_TRUE(Shows("dialog 27037 \"Штампы\"")) << Transcript();
  EXPECT_EQ(title.GetType(), 140u);
  EXPECT_EQ(title.GetExtData()->GetValueB(), kTitleBlockGroup);
}

// The list of the group marks the object the dialog works on, whether it
// makes a new one or opens a placed one (in its second variant where it has
// one), for every frame, title block and document of the catalog.
TEST_F(FormatTest, TheListMarksTheObjectsOwnRow) {
  const std::string objects = Rows(m_arm, "select a0 from a220 where b0 in (239, 240, 241) order by a0");
  ASSERT_FALSE(objects.empty());
  for (size_t at = 0; at < objects.size();) {
    const size_t end = std::min(objects.find("; ", at), objects.size());
    const int object = std::stoi(objects.substr(at, end - at));
    at = end + 2;
    const std::string name = Rows(m_arm, "select a1 from a210 where a0 = " + std::to_string(object));
    const int variants = std::stoi(Rows(m_arm, "select count(*) from a192 where a0 = " + std::to_string(object)));
    for (bool placed : {false, true}) {
      SCOPED_TRACE(name + (placed ? ", placed" : ", new"));
      m_ui.ClearLog();
      Answer({"dlg show", "dlg ok"});
      TGeoBlock given, out;
      if (placed)
        given.CopyFrom(LoadForm(object, std::min(variants, 2)).get());
      else
        given.SetType(static_cast<DWORD>(object));
      ASSERT_TRUE(Create(given, out));
      EXPECT_EQ(out.GetType(), static_cast<DWORD>(object));
      // The rows marked in the picture: the object's own alone.
      std::vector<std::string> marked;
      std::istringstream shown(Transcript());
      for (std::string line; std::getline(shown, line);)
        if (line.find(" row ") != std::string::npos && line.find("[selected]") != std::string::npos)
          marked.push_back(line.substr(line.find('"') + 1, line.find('"', line.find('"') + 1) - line.find('"') - 1));
      EXPECT_EQ(marked, std::vector<std::string>{name}) << Transcript();
    }
  }
}

TEST_F(FormatTest, FormatChangeGivesBackTheChoiceOnOkAndTheBlockOtherwise) {
  GeometryExport change = Export("FormatChange");
  ASSERT_NE(change, nullptr);
  TGeoBlock empty;
  TGeoBlockCollection* blocks = change(nullptr, nullptr, &empty);
  ASSERT_NE(blocks, nullptr);
  EXPECT_TRUE(blocks->IsEmpty());
  Free(blocks);

  // A3 chosen in the dialog on an A4 frame: cancelled, the A4 comes back.
  std::unique_ptr<TGeoBlock> a4 = LoadForm(134, 1);
  const struct {
    const char* answer;
    DWORD object;
    double frameRight;
  } cases[] = {{"dlg cancel", 134, 205.0}, {"dlg ok", 135, 415.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer({"dlg select 27057 \"Формат A3\"", c.answer});
    blocks = change(nullptr, nullptr, a4.get());
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(blocks->m_blocks.GetCount(), 1);
    EXPECT_EQ(blocks->GetCurrentBlock()->GetType(), c.object);
    EXPECT_EQ(ScopeX(blocks->GetCurrentBlock(), 2), c.frameRight);
    // The caller's block is left as it was.
    EXPECT_EQ(ScopeX(a4.get(), 2), 205.0);
    Free(blocks);
  }
}

TEST_F(FormatTest, TitleBlocksAndDocumentsOpenOnTheirGroupsAndCancelGivesNothing) {
  Answer({"dlg show", "dlg cancel"});
  TGeoBlock none;
  EXPECT_FALSE(Create(140, none));
  EXPECT_TRUE(Shows("dialog 27037 \"Штампы\"")) << Transcript();
  EXPECT_TRUE(Shows("#27034 label \"Подтип\"")) << Transcript();
  EXPECT_TRUE(Shows("#27039 picture button \"Редактировать надпись\"\n")) << Transcript();

  m_ui.ClearLog();
  Answer({"dlg show", "dlg select 27035 \"20 строк\"", "dlg click 27039", "dlg show", "dlg ok", "dlg ok"});
  TGeoBlock document;
  ASSERT_TRUE(Create(150, document));
  EXPECT_TRUE(Shows("dialog 27037 \"Создание текстового документа\"")) << Transcript();
  EXPECT_TRUE(Shows("#27039 picture button \"Редактировать документ\"\n")) << Transcript();
  // The viewer takes the caption of the block it shows.
  EXPECT_TRUE(Shows("dialog 27172 \" Ведомость рабочих чертежей ГОСТ Р 21.101-2020, форма 2\"")) << Transcript();
  EXPECT_EQ(document.GetType(), 150u);
  EXPECT_EQ(document.GetExtData()->GetValueB(), kDocumentGroup);
  EXPECT_EQ(std::to_string(document.GetSubtype()), Rows(m_arm, "select s0 from a192 where a0 = 150 and a01 = 2"));
}

TEST_F(FormatTest, AnInscriptionTypedIntoTheTitleBlockGoesIntoTheReturnedBlock) {
  std::unique_ptr<TGeoBlock> form = LoadForm(140, 1);
  const DWORD designation = TextAt(form.get(), -115, 45.5);
  const DWORD organisation = TextAt(form.get(), -48, 6);
  ASSERT_NE(designation, 0u);
  ASSERT_NE(organisation, 0u);
  ASSERT_EQ(TextOf(form.get(), designation), "");
  const CPoint first = ClickPoint(27164, 27132, form.get(), designation);
  const CPoint second = ClickPoint(27164, 27132, form.get(), organisation);

  // Enter in the middle of an edit leaves the dialog open; clicking the
  // next field commits the first; an arrow key ends the second edit.
  Answer({Click(27132, first).c_str(), "dlg type 32779 \"КЖ-01\"", "dlg key 32779 return",
          Click(27132, second).c_str(), "dlg type 32779 \"ООО Проект\"", "dlg key 32779 down", "dlg ok"});
  GeometryExport record = Export("FormatRecord");
  ASSERT_NE(record, nullptr);
  TGeoBlockCollection* blocks = record(nullptr, nullptr, form.get());
  ASSERT_NE(blocks, nullptr);
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  ASSERT_EQ(blocks->m_blocks.GetCount(), 1);
  IGeoBlock* edited = blocks->GetCurrentBlock();
  EXPECT_EQ(TextOf(edited, designation), "КЖ-01");
  EXPECT_EQ(TextOf(edited, organisation), "ООО Проект");
  // The caller's block is left as it was.
  EXPECT_EQ(TextOf(form.get(), designation), "");
  Free(blocks);

  // Cancel in the middle of an edit keeps nothing and loses nothing.
  m_ui.ClearLog();
  Answer({Click(27132, first).c_str(), "dlg type 32779 \"X\"", "dlg cancel"});
  EXPECT_EQ(record(nullptr, nullptr, form.get()), nullptr);
  // No form: nothing is shown.
  TGeoBlock empty;
  EXPECT_EQ(record(nullptr, nullptr, &empty), nullptr);
  EXPECT_EQ(record(nullptr, nullptr, nullptr), nullptr);
}

// What the picture of the form (the console user's only way to find a
// field) shows agrees with where the form finds clicks: a click at the
// middle of every field as drawn opens that field's editor, and a typed text
// is drawn inside its field. On form 6, the title block of the next sheets,
// every text of which is made an empty field first.
TEST_F(FormatTest, ThePictureOfAFormShowsItsFieldsWhereAClickFindsThem) {
  std::unique_ptr<TGeoBlock> form = LoadForm(141, 1);
  std::vector<DWORD> texts;
  ForEachFormItem(form.get(), [&](IGeoItem* item) {
    if (item->GetType() != GEOTYPE_DEFINITION::GEO_ITEM_TEXT) return;
    texts.push_back(item->GetId());
    item->SetText("");
  });
  ASSERT_GE(texts.size(), 2u);
  CDialog host(27164);
  ASSERT_TRUE(host.Create(27164));
  host.ShowWindow(SW_SHOW);
  CFxStampView view;
  ASSERT_TRUE(view.SubclassDlgItem(27132, &host));
  view.SetBlock(form.get());
  CRect client;
  view.GetClientRect(&client);
  const auto picture = [&] {
    return kvx::DrawLogToSvg(kvx::PaintWindow(view.m_hWnd), client.Width(), client.Height());
  };
  // The fields as drawn: the light-blue boxes, one per text in the form's order.
  const std::vector<std::vector<double>> boxes = FieldBoxes(picture());
  ASSERT_EQ(boxes.size(), texts.size()) << picture();
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    Perform(host, Click(27132, Middle(boxes[i])));
    ASSERT_TRUE(view.IsEditing());
    EXPECT_EQ(view.GetEditor()->m_nItemId, texts[i]);
    view.EndEdit();
  }

  // Typed texts stand in their fields: left-aligned at the field's left
  // edge, the baseline between the field's lower and upper edges.
  for (DWORD id : texts) form->GetItemCollection()->GetItem(id)->SetText("Лист");
  const std::vector<std::string> drawn = SvgElements(picture(), "<text ", ">Лист<");
  ASSERT_EQ(drawn.size(), texts.size());
  const std::map<DWORD, CRect> fields = view.TextRects();
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(drawn[i]);
    // y counted upwards from the bottom: `bottom` the lower edge, `top` the upper one.
    const CRect& field = fields.at(texts[i]);
    const std::vector<double> at = SvgNumbers(drawn[i], {"x", "y"});
    EXPECT_NEAR(at[0], field.left, 1.0);
    const double baseline = client.Height() - at[1];
    EXPECT_GE(baseline, field.bottom - 1);
    EXPECT_LE(baseline, field.top + 1);
  }
  view.SetBlock(nullptr);
  host.DestroyWindow();
}

TEST_F(FormatTest, TextTableOkDuringACellEditKeepsTheEditedText) {
  std::unique_ptr<TGeoBlock> form = LoadForm(150, 1);
  const DWORD cell = TextAt(form.get(), 16, -15 - 8 + 2.5);  // row 1, "Наименование"
  ASSERT_NE(cell, 0u);
  const CPoint at = ClickPoint(27170, 27133, form.get(), cell);
  GeometryExport document = Export("TxtDocument");
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document(nullptr, nullptr, nullptr), nullptr);
  // Enter confirms the dialog at once; so does OK.
  for (const char* confirm : {"dlg key 32779 return", "dlg ok"}) {
    SCOPED_TRACE(confirm);
    m_ui.ClearLog();
    Answer({Click(27133, at).c_str(), "dlg type 32779 \"Общие данные\"", confirm});
    TGeoBlockCollection* blocks = document(nullptr, nullptr, form.get());
    ASSERT_NE(blocks, nullptr);
    EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
    EXPECT_EQ(TextOf(blocks->GetCurrentBlock(), cell), "Общие данные");
    Free(blocks);
  }
}

// A form view in a dialog of the title-block template, painted by hand.
class FormViewTest : public FerlinTest {
 protected:
  FormViewTest() {
    EXPECT_TRUE(m_host.Create(27164));
    EXPECT_TRUE(m_view.SubclassDlgItem(27132, &m_host));
  }
  ~FormViewTest() override {
    m_view.SetBlock(nullptr);
    m_host.DestroyWindow();
  }
  static DWORD AddPoint(TGeoBlock& block, double x, double y) {
    return block.GetPointsBlock()->AddPoint(1, 0, x, y, 0);
  }
  static void AddItem(TGeoBlock& block, DWORD type, DWORD id, std::initializer_list<DWORD> points, const char* text) {
    GEOTYPE_DEFINITION::GeoPointRefMap refs;
    DWORD index = 1;
    for (DWORD key : points) refs.SetAt(index++, key);
    block.AddItem(type, id, &refs, text, 0);
  }
  std::string Paint() {
    std::string all;
    for (const std::string& line : kvx::PaintWindow(m_view.m_hWnd)) all += line + "\n";
    return all;
  }
  CDialog m_host{27164};
  CFxStampView m_view;
};

TEST_F(FormViewTest, ABlockWithoutExtentDrawsNoFormAndTellsNothingWhilePainting) {
  // One scope point and texts on one line: no height to fit.
  TGeoBlock flat;
  flat.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  const DWORD p = AddPoint(flat, 0, 0);
  AddItem(flat, GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, {p, p}, "");
  m_view.SetBlock(&flat);
  const std::string picture = Paint();
  EXPECT_EQ(picture.find("Polyline"), std::string::npos) << picture;
  EXPECT_TRUE(m_view.TextRects().empty());
  EXPECT_TRUE(m_ui.Boxes().empty());

  // An arc is no form item: told once when the block is set, never by a paint.
  TGeoBlock form;
  form.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  const DWORD a = AddPoint(form, 0, 0), b = AddPoint(form, 100, 0), c = AddPoint(form, 100, 40);
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_POLYLINE, 1, {a, b, c}, "");
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_ARC, 2, {a, b, c}, "");
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_TEXT, 3, {b}, "");
  m_view.SetBlock(&form);
  ASSERT_EQ(m_ui.Boxes().size(), 1u);
  EXPECT_EQ(m_ui.Boxes()[0].text, "Не определен тип геометрического объекта");
  EXPECT_EQ(m_ui.Boxes()[0].caption, "Ошибка в геометрии");
  const std::string drawn = Paint() + Paint();
  EXPECT_EQ(m_ui.Boxes().size(), 1u);
  EXPECT_NE(drawn.find("Polyline"), std::string::npos) << drawn;
  // The empty text is a field one character narrower on the left.
  EXPECT_EQ(m_view.TextRects().size(), 1u);
}

TEST_F(FormViewTest, TheEditorGrowsWithItsTextAndAnArrowKeyCommitsIt) {
  TGeoBlock form;
  form.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  const DWORD a = AddPoint(form, 0, 0), b = AddPoint(form, 100, 40), at = AddPoint(form, 10, 10);
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, {a, b}, "");
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_TEXT, 2, {at}, "");
  m_view.SetBlock(&form);
  CPoint click;
  ASSERT_TRUE(m_view.TextPoint(2, click));
  m_view.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(click.x, click.y));
  ASSERT_TRUE(m_view.IsEditing());
  CEditCell* editor = m_view.GetEditor();
  ASSERT_TRUE(editor != nullptr && editor->IsOpen());
  const TEXTMETRIC metrics = kvx::FontMetrics(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
  for (char ch : std::string("Page")) editor->SendMessage(WM_CHAR, static_cast<unsigned char>(ch));
  CString typed;
  editor->GetWindowText(typed);
  ASSERT_EQ(typed, "Page");
  CRect area;
  editor->GetWindowRect(&area);
  EXPECT_EQ(area.Width(), 4 * metrics.tmAveCharWidth + 2 * metrics.tmMaxCharWidth);
  // Escape alone is the edit's own key; an arrow ends the edit and keeps the text.
  editor->SendMessage(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_TRUE(m_view.IsEditing());
  editor->SendMessage(WM_KEYDOWN, VK_DOWN);
  EXPECT_FALSE(m_view.IsEditing());
  EXPECT_EQ(form.GetItemCollection()->GetItem(2)->GetText(), "Page");
  EXPECT_EQ(editor->m_nLastKey, VK_DOWN);
}

TEST(DocumentViewer, PagesTakeTheFormsExtentAtTheDocumentScale) {
  const struct {
    double width, height;
    LONG cx, cy;
  } cases[] = {{10000, 4000, 450, 180}, {185, 95, 8, 4}, {0, 4000, 0, 180}};
  for (const auto& c : cases) {
    TGeoBlock form;
    form.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
    GEOTYPE_DEFINITION::GeoPointRefMap refs;
    refs.SetAt(1, form.GetPointsBlock()->AddPoint(1, 0, 0, -c.height, 0));
    refs.SetAt(2, form.GetPointsBlock()->AddPoint(1, 0, c.width, 0, 0));
    form.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, &refs, "", 0);
    const CSize page = CFxScrollDocView::PageSize(&form);
    EXPECT_EQ(page.cx, c.cx) << c.width;
    EXPECT_EQ(page.cy, c.cy) << c.height;
  }
}

TEST_F(FormViewTest, TextRectanglesFollowTheAlignmentBothSides) {
  // A form 100 x 40 wide: texts of 4 characters left, right and centred.
  TGeoBlock form;
  form.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  const DWORD a = AddPoint(form, 0, 0), b = AddPoint(form, 100, 40), left = AddPoint(form, 10, 10),
              mid = AddPoint(form, 50, 20);
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, {a, b}, "");
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_TEXT, 2, {left}, "ABCD");
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_TEXT, 3, {left}, "ABCD");
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_TEXT, 4, {left, mid}, "ABCD");
  form.GetItemCollection()->GetItem(3)->GetTraits()->SetTextHorizontalMode(2);
  form.GetItemCollection()->GetItem(4)->GetTraits()->SetTextHorizontalMode(1);
  m_view.SetBlock(&form);
  const auto rects = m_view.TextRects();
  ASSERT_EQ(rects.size(), 3u);
  const CRect plain = rects.at(2), right = rects.at(3), centred = rects.at(4);
  // Left and right alignment start at the insertion point and are as wide as the text.
  EXPECT_EQ(right.left, plain.left);
  EXPECT_EQ(right.right, plain.right);
  EXPECT_GT(plain.right - plain.left, 0);
  // Centred on the alignment point.
  // The form is 1000 x 400 logical units (0.1 of a drawing unit each),
  // fitted into the control; characters of texts 2.5 high are 11 units wide.
  CRect client;
  m_view.GetClientRect(&client);
  const double s = std::min(client.Width() / 1000.0, client.Height() / 400.0);
  EXPECT_NEAR(plain.right - plain.left, 44 * s, 1);
  EXPECT_NEAR(plain.left, 100 * s, 1);
  EXPECT_NEAR((centred.left + centred.right) / 2.0, 500 * s, 1);
  EXPECT_EQ(centred.right - centred.left, plain.right - plain.left);

  // A reserved length from a damaged row is held to 4096 characters.
  AddItem(form, GEOTYPE_DEFINITION::GEO_ITEM_TEXT, 5, {left}, "");
  form.GetItemCollection()->GetItem(5)->SetTextLength(2000000000);
  m_view.SetBlock(&form);
  const auto wide = m_view.TextRects();
  ASSERT_EQ(wide.size(), 4u);
  EXPECT_GT(wide.at(5).right, wide.at(5).left);
  EXPECT_LE(wide.at(5).right, client.Width());
  // 4096 characters of 11 units from x = 100 (0.1 units) make the form
  // 100 + 45056 units wide, fitted into the control.
  EXPECT_NEAR(wide.at(5).right, (100 + 4096 * 11) * client.Width() / (100.0 + 4096 * 11), 1);
}

}  // namespace

namespace {

void ExpectBox(const ZcDbExtents& box, double left, double bottom, double right, double top) {
  EXPECT_NEAR(box.minPoint().x, left, 1e-6);
  EXPECT_NEAR(box.minPoint().y, bottom, 1e-6);
  EXPECT_NEAR(box.maxPoint().x, right, 1e-6);
  EXPECT_NEAR(box.maxPoint().y, top, 1e-6);
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The sheet through the host: "kxCom" from the catalog module, the format
// dialog of Ferlin, placement by Belvik; saved, opened and saved again.
TEST_F(FormatTest, AnA3FrameWithItsTitleBlockAndADocumentArePlacedSavedAndReadBack) {
  const std::string root = m_root.Path();
  const std::string build = std::filesystem::path(KVX_FERLIN_LIBRARY).parent_path().parent_path().string();
  ASSERT_EQ(std::system((std::string(KVX_SOURCE_DIR) + "/scripts/install-dev-config.sh " + build + " " + root +
                         " >/dev/null")
                            .c_str()),
            0);
  std::unique_ptr<TGeoBlock> form = LoadForm(140, 1);
  const DWORD designation = TextAt(form.get(), -115, 45.5);
  ASSERT_NE(designation, 0u);
  const CPoint at = ClickPoint(27164, 27132, form.get(), designation);

  std::string output;
  const std::string first = root + "/sheet.dxf", second = root + "/sheet-again.dxf";
  const std::string scriptPath = root + "/sheet.scr";
  const std::string script = "kxCom\nkxFormat\ndlg select 27057 \"Формат A3\"\ndlg ok\n420,-20\n"
                             "kxCom\nkxTitleBlock\ndlg click 27039\n" + Click(27132, at) +
                             "\ndlg type 32779 \"КЖ-01\"\ndlg key 32779 down\ndlg ok\ndlg ok\n835,-15\n"
                             "kxCom\nkxDrawingList\ndlg ok\n645,262\n"
                             // the next sheets' title block at 1 : 5, hanging from (1000, 0)
                             "kxCom\nkxTitleBlockNext\ndlg click 27040\ndlg select 27028 \"5\"\ndlg ok\ndlg ok\n"
                             "1000,0\n";
  kvx::test::TestRoot::WriteFile(scriptPath, script);
  ASSERT_EQ(kvx::test::RunHostScript(m_root, scriptPath, "--save " + first, &output), 0) << output;
  // A double-click on a title block opens it again; OK keeps what was typed,
  // where it was, at the scale it was placed at.
  kvx::test::TestRoot::WriteFile(scriptPath, "dblclick 835,-15\ndlg ok\ndblclick 1000,0\ndlg ok\n");
  ASSERT_EQ(kvx::test::RunHostScript(m_root, scriptPath, "--open " + first + " --save " + second, &output), 0)
      << output;
  for (const std::string& drawing : {first, second}) {
    SCOPED_TRACE(drawing);
    auto placed = kvx::test::ReadPlacedObjects(drawing);
    ASSERT_EQ(placed.size(), 4u);
    // An edited object is placed again after the others: found by its object.
    const auto object = [&](double id) {
      for (const auto& p : placed)
        if (p.xdata.size() >= 2 && p.xdata[1] == id) return p;
      ADD_FAILURE() << "no object " << id;
      return placed[0];
    };
    const auto frame = object(135), stamp = object(140), document = object(150);
    EXPECT_EQ(frame.position, ZcGePoint3d(420, -20, 0));
    EXPECT_EQ(frame.polylines, 2);
    // The catalog's layer of the sheet formats.
    EXPECT_EQ(frame.layer, "Оформление");
    EXPECT_EQ(stamp.position, ZcGePoint3d(835, -15, 0));
    // 185 × 55 to the left of and above its lower-right corner, in the frame.
    ExpectBox(stamp.extents, 650, -15, 835, 40);
    const auto next = object(141);
    EXPECT_EQ(next.position, ZcGePoint3d(1000, 0, 0));
    ASSERT_GE(next.xdata.size(), 5u);
    EXPECT_DOUBLE_EQ(next.xdata[4], 0.2);
    ExpectBox(next.extents, 1000 - 185 * 0.2, 0, 1000, 15 * 0.2);
    EXPECT_TRUE(Has(stamp.texts, "КЖ-01"));
    EXPECT_TRUE(Has(stamp.texts, "Разраб."));
    EXPECT_TRUE(Has(document.texts, "Наименование"));
  }
}

// A placed title block opened again by double-click: every field of its
// form, empty or filled, is drawn where it was drawn when the block was new,
// and a click at the middle of each field box opens that field's editor. OK
// keeps every text where it stood, the typed ones in their fields. Form 6 at
// 1 : 5 and form 3 at 1 : 1, each placed with one field filled in.
TEST_F(FormatTest, AnEditedTitleBlockKeepsEveryFieldWhereAClickOpensIt) {
  const struct {
    const char* command;
    int object;
    double fieldX, fieldY;  // the field filled in when placed
    const char* filled;
    const char* scale;  // "5": 1 : 5
    const char* at;
    double x, y;
  } cases[] = {
      {"kxTitleBlockNext", 141, -7, 2, "7", "5", "1000,0", 1000, 0},
      {"kxTitleBlock", 140, -115, 45.5, "КЖ-01", nullptr, "835,-15", 835, -15},
  };
  ASSERT_EQ(kvx::test::InstallDevConfig(std::filesystem::path(KVX_FERLIN_LIBRARY).parent_path().parent_path(),
                                        m_root.Path()),
            0);
  const std::string root = m_root.Path(), scriptPath = root + "/form.scr";
  const std::string first = root + "/placed.dxf", second = root + "/edited.dxf";
  // Placed, each form's picture shown before its field is filled in.
  std::string script;
  for (const auto& c : cases) {
    std::unique_ptr<TGeoBlock> form = LoadForm(c.object, 1);
    const DWORD field = TextAt(form.get(), c.fieldX, c.fieldY);
    ASSERT_NE(field, 0u);
    script += std::string("kxCom\n") + c.command + "\n";
    if (c.scale != nullptr) script += std::string("dlg click 27040\ndlg select 27028 \"") + c.scale + "\"\ndlg ok\n";
    script += "dlg click 27039\ndlg show\n" + Click(27132, ClickPoint(27164, 27132, form.get(), field)) +
              "\ndlg type 32779 \"" + c.filled + "\"\ndlg key 32779 down\ndlg ok\ndlg ok\n" + c.at + "\n";
  }
  kvx::test::TestRoot::WriteFile(scriptPath, script);
  std::string output;
  ASSERT_EQ(kvx::test::RunHostScript(m_root, scriptPath, "--save " + first + " --svg " + root + "/new.svg", &output),
            0)
      << output;
  const auto placedObject = [](const std::string& drawing, int object) {
    for (const auto& p : kvx::test::ReadPlacedObjects(drawing))
      if (p.xdata.size() >= 2 && p.xdata[1] == object) return p;
    ADD_FAILURE() << "no object " << object << " in " << drawing;
    return kvx::test::PlacedObject();
  };

  // Edited: the picture first, then a click at the middle of every field
  // box of the new form; a text typed into each empty field but the last.
  script.clear();
  std::vector<std::vector<std::vector<double>>> emptyBoxes;  // of the fields left empty when placed
  std::vector<std::vector<std::string>> expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto boxes =
        FieldBoxes(kvx::test::TestRoot::ReadFile(root + "/new-27164-27132-" + std::to_string(i + 1) + ".svg"));
    // The fields, in the form's order as the definition holds its texts.
    const kvx::test::PlacedObject placed = placedObject(first, c.object);
    std::vector<size_t> fields;
    for (size_t t = 0; t < placed.texts.size(); ++t)
      if (placed.texts[t].empty() || placed.texts[t] == c.filled) fields.push_back(t);
    ASSERT_EQ(fields.size(), boxes.size()) << c.command;
    expected.push_back(placed.texts);
    emptyBoxes.emplace_back();
    script += std::string("dblclick ") + c.at + "\ndlg click 27039\ndlg show\n";
    for (size_t f = 0; f < fields.size(); ++f) {
      if (placed.texts[fields[f]].empty()) emptyBoxes.back().push_back(boxes[f]);
      script += Click(27132, Middle(boxes[f])) + "\n";
      if (placed.texts[fields[f]].empty() && f + 1 < fields.size()) {
        const std::string typed = "Ф" + std::to_string(f + 1);
        script += "dlg type 32779 \"" + typed + "\"\n";
        expected.back()[fields[f]] = typed;
      }
      script += "dlg key 32779 down\n";
    }
    script += "dlg ok\ndlg ok\n";
  }
  kvx::test::TestRoot::WriteFile(scriptPath, script);
  ASSERT_EQ(kvx::test::RunHostScript(m_root, scriptPath,
                                     "--open " + first + " --save " + second + " --svg " + root + "/edit.svg", &output),
            0)
      << output;

  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.command);
    // The edited form draws its empty fields as the new one did: every box
    // but the filled field's, at the same place and size.
    const auto editBoxes =
        FieldBoxes(kvx::test::TestRoot::ReadFile(root + "/edit-27164-27132-" + std::to_string(i + 1) + ".svg"));
    ASSERT_EQ(editBoxes.size(), emptyBoxes[i].size());
    for (size_t b = 0; b < editBoxes.size(); ++b)
      for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(editBoxes[b][k], emptyBoxes[i][b][k], 0.05) << b << " " << k;

    // Read back whole: every text where it stood, what was typed in its field.
    const kvx::test::PlacedObject before = placedObject(first, c.object), after = placedObject(second, c.object);
    EXPECT_EQ(after.position, ZcGePoint3d(c.x, c.y, 0));
    EXPECT_EQ(after.texts, expected[i]);
    ASSERT_EQ(after.textPlaces.size(), before.textPlaces.size());
    for (size_t t = 0; t < before.textPlaces.size(); ++t) {
      EXPECT_NEAR(after.textPlaces[t].x, before.textPlaces[t].x, 1e-9) << before.texts[t];
      EXPECT_NEAR(after.textPlaces[t].y, before.textPlaces[t].y, 1e-9) << before.texts[t];
    }
    EXPECT_EQ(after.polylines, before.polylines);
    ExpectBox(after.extents, before.extents.minPoint().x, before.extents.minPoint().y, before.extents.maxPoint().x,
              before.extents.maxPoint().y);
  }
}

// Every multiple format of the sheet frames as the table of ГОСТ 2.301-68
// gives it, placed through the host and read back from the saved drawing:
// the sheet is the long side across and the base format's short side up,
// the frame's lower-right corner 5 in from the sheet's.
TEST_F(FormatTest, EveryMultipleFormatIsPlacedAtTheSizeOfTheStandardsTable) {
  const struct {
    const char* object;
    const char* size;
    double across, up;
  } cases[] = {
      {"Формат A0", "A0×2", 1682, 1189}, {"Формат A0", "A0×3", 2523, 1189}, {"Формат A1", "A1×3", 1783, 841},
      {"Формат A1", "A1×4", 2378, 841},  {"Формат A2", "A2×3", 1261, 594},  {"Формат A2", "A2×4", 1682, 594},
      {"Формат A2", "A2×5", 2102, 594},  {"Формат A3", "A3×3", 891, 420},   {"Формат A3", "A3×4", 1189, 420},
      {"Формат A3", "A3×5", 1486, 420},  {"Формат A3", "A3×6", 1783, 420},  {"Формат A3", "A3×7", 2080, 420},
      {"Формат A4", "A4×3", 630, 297},   {"Формат A4", "A4×4", 841, 297},   {"Формат A4", "A4×5", 1051, 297},
      {"Формат A4", "A4×6", 1261, 297},  {"Формат A4", "A4×7", 1471, 297},  {"Формат A4", "A4×8", 1682, 297},
      {"Формат A4", "A4×9", 1892, 297},
  };
  ASSERT_EQ(kvx::test::InstallDevConfig(std::filesystem::path(KVX_FERLIN_LIBRARY).parent_path().parent_path(),
                                        m_root.Path()),
            0);
  // One frame per format, each on a row of its own: row i at y = 1500 i.
  std::string script;
  for (size_t i = 0; i < std::size(cases); ++i)
    script += std::string("kxCom\nkxFormat\ndlg select 27057 \"") + cases[i].object + "\"\ndlg select 27035 \"" +
              cases[i].size + "\"\ndlg ok\n0," + std::to_string(1500 * i) + "\n";
  const std::string scriptPath = m_root.Path() + "/formats.scr", drawing = m_root.Path() + "/formats.dxf";
  kvx::test::TestRoot::WriteFile(scriptPath, script);
  std::string output;
  ASSERT_EQ(kvx::test::RunHostScript(m_root, scriptPath, "--save " + drawing, &output), 0) << output;
  const auto placed = kvx::test::ReadPlacedObjects(drawing);
  ASSERT_EQ(placed.size(), std::size(cases)) << output;
  for (const auto& frame : placed) {
    const size_t row = static_cast<size_t>(frame.position.y / 1500);
    ASSERT_LT(row, std::size(cases));
    const auto& c = cases[row];
    SCOPED_TRACE(c.size);
    EXPECT_EQ(frame.position, ZcGePoint3d(0, 1500.0 * row, 0));
    EXPECT_NEAR(frame.extents.maxPoint().x - frame.extents.minPoint().x, c.across, 1e-9);
    EXPECT_NEAR(frame.extents.maxPoint().y - frame.extents.minPoint().y, c.up, 1e-9);
    ASSERT_GE(frame.xdata.size(), 3u);
    EXPECT_EQ(std::to_string(static_cast<int>(frame.xdata[2])),
              Rows(m_arm, std::string("select s0 from a192 where a1 = '") + c.size + "'"));
  }
}

}  // namespace

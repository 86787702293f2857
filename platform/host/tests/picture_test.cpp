#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>

#include "drawing_text.h"
#include "framework/testing/xml_texts.h"
#include "sample_drawing.h"

namespace {

using Pictures = SampleDrawing;

// The stroke width of the first element drawn in a colour: its class's style.
double StrokeWidth(const std::string& svg, const std::string& color) {
  std::smatch m, width;
  std::regex stroke("class=\"(w[0-9]+)[^\"]*\" stroke=\"" + color + "\"");
  if (!std::regex_search(svg, m, stroke)) return 0.0;
  std::regex style("\\." + m[1].str() + "\\{stroke-width:([0-9.e-]+)\\}");
  return std::regex_search(svg, width, style) ? std::atof(width[1].str().c_str()) : 0.0;
}

TEST_F(Pictures, SvgDrawsModelSpaceInPaletteColoursAndLineWeights) {
  Fill();
  auto* hidden = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(5, 5, 0));
  hidden->setLayer("Скрытый", true, true);
  Append(hidden);
  auto* thin = new ZcDbCircle(ZcGePoint3d(-20, 0, 0), ZcGeVector3d::kZAxis, 1.0);
  thin->setColorIndex(2);
  Append(thin);

  std::string svg = kvx::host::DrawingToSvg(&db);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  EXPECT_NE(svg.find("<rect"), std::string::npos);  // white paper
  // Palette colours, the layer's true colour, and 7 as black on white.
  EXPECT_NE(svg.find("stroke=\"#FF0000\""), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#C86432\""), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#000000\""), std::string::npos);
  EXPECT_EQ(svg.find("stroke=\"#FFFFFF\""), std::string::npos);
  // The red line's axis linetype at LTSCALE 0.5 and its own scale 2.
  EXPECT_NE(svg.find("stroke=\"#FF0000\" stroke-dasharray=\"12.5 3 1 3\"/>"), std::string::npos);
  // A layer that is off shows nothing.
  EXPECT_EQ(svg.find("#00FF00"), std::string::npos);
  // The red line weighs 0.35 mm, the yellow circle the default 0.25 mm.
  EXPECT_NEAR(StrokeWidth(svg, "#FF0000") / StrokeWidth(svg, "#FFFF00"), 0.35 / 0.25, 1e-9);
  // The solid fill, texts, and the custom entity through its own drawing.
  EXPECT_NE(svg.find("fill=\"#0000FF\"/>"), std::string::npos);
  EXPECT_NE(svg.find(">План этажа</text>"), std::string::npos);
  EXPECT_NE(svg.find("<circle cx=\"70\" cy=\"70\" r=\"3\""), std::string::npos);
  EXPECT_NE(svg.find(">Узел 1</text>"), std::string::npos);
  if (const char* dir = std::getenv("KVX_PICTURE_DIR")) std::ofstream(std::string(dir) + "/sample.svg") << svg;
}

// A text of the largest height (as a catalog text may be placed) is wider
// than the number range: the picture ends, finite, the text at the font's
// own width.
TEST_F(Pictures, ATextWiderThanTheNumberRangeGivesAFinitePicture) {
  auto* text = new ZcDbText(ZcGePoint3d(0, 0, 0), "Разрез", ZcDbObjectId(), 1e308);
  Append(text);
  Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(10, 0, 0)));
  const std::string svg = kvx::host::DrawingToSvg(&db);
  EXPECT_NE(svg.find("font-size=\"1e+308\" fill=\"#000000\">Разрез</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<polyline points=\"0,0 10,0\""), std::string::npos) << svg;
  EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
}

// The control codes of a text are drawn as other CAD programs draw them,
// in the picture and its graphics alike, and the text's extents are those
// of what is drawn (0.8 of the height a character).
TEST_F(Pictures, TextsDrawTheirControlCodesAsTheCharactersTheyStandFor) {
  const struct {
    const char* text;
    const char* drawn;
  } cases[] = {
      {"%%p0,000", "±0,000"},     {"%%P5 %%D", "±5 °"},         {"45%%d", "45°"},
      {"%%c20", "⌀20"},           {"%%C20", "⌀20"},             {"100%%%", "100%"},
      {"%%uПлан%%U этажа", "План этажа"}, {"%%oверх%%O %%kx%%K", "верх x"}, {"50%%", "50%%"},
      {"%%x", "%%x"},             {"%", "%"},                   {"%%%%p", "%%p"},
  };
  double y = 0.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto* text = new ZcDbText(ZcGePoint3d(0, y, 0), c.text, ZcDbObjectId(), 2.0);
    Append(text);
    ZcDbExtents box;
    ZcDbText* opened = nullptr;
    ASSERT_EQ(zcdbOpenObject(opened, text->objectId(), ZcDb::kForRead), Zcad::eOk);
    ASSERT_EQ(opened->getGeomExtents(box), Zcad::eOk);
    opened->close();
    EXPECT_NEAR(box.maxPoint().x - box.minPoint().x, kvx::host::Utf8CodePointCount(c.drawn) * 0.8 * 2.0, 1e-9);
    y += 10.0;
  }
  auto* mtext = new ZcDbMText();
  mtext->setLocation(ZcGePoint3d(0, -20, 0));
  mtext->setTextHeight(2.0);
  mtext->setContents("%%c12\\P%%p1");
  Append(mtext);
  const std::string svg = kvx::host::DrawingToSvg(&db);
  for (const auto& c : cases) EXPECT_NE(svg.find(std::string(">") + c.drawn + "</text>"), std::string::npos) << c.text << svg;
  EXPECT_NE(svg.find(">⌀12</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">±1</text>"), std::string::npos) << svg;
  const std::string file = TempPath("codes.jsonl");
  ASSERT_EQ(kvx::host::WriteDrawingJsonLines(&db, file.c_str(), nullptr, nullptr), Zcad::eOk);
  std::stringstream read;
  read << std::ifstream(file).rdbuf();
  const std::string lines = read.str();
  std::remove(file.c_str());
  EXPECT_NE(lines.find("\"text\":\"±0,000\""), std::string::npos) << lines;
  EXPECT_EQ(lines.find("%%p0"), std::string::npos) << lines;
}

// A picture holds only what XML 1.0 allows, whatever its texts held: C0
// controls (but tab), U+FFFE and U+FFFF are left out, bytes that are no
// UTF-8 character (a plug-in's text) become U+FFFD, and an XML reader
// takes the picture whole with every other character of the texts.
TEST_F(Pictures, TextsHoldOnlyWhatXmlAllows) {
  std::string controls;
  for (char c = 1; c < 0x20; ++c)
    if (c != '\t' && c != '\n' && c != '\r') controls += c;
  Append(new ZcDbText(ZcGePoint3d(0, 0, 0), ("A" + controls + "\xEF\xBF\xBE\xEF\xBF\xBF\t\xF0\x9F\x98\x80Z").c_str(),
                      ZcDbObjectId(), 2.0));
  Append(new ZcDbText(ZcGePoint3d(0, 10, 0), "A\xFF\xC0\xAF\xED\xA0\x80\xE2\x82Z", ZcDbObjectId(), 2.0));
  auto* mtext = new ZcDbMText();
  mtext->setContents("B\xEF\xBF\xBF\x01\\PC");
  Append(mtext);
  const std::string svg = kvx::host::DrawingToSvg(&db);
  bool parsed = false;
  std::vector<std::string> texts = kvx::testing::XmlTexts(svg, parsed);
  ASSERT_TRUE(parsed) << texts.front() << "\n" << svg;
  if (texts.empty()) GTEST_SKIP() << "no Python";
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"41 9 1F600 5A", "41 FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD 5A", "42",
                                             "43"}));
}

// The elements drawn in a colour, one a line.
std::vector<std::string> ElementsIn(const std::string& svg, const std::string& color) {
  std::vector<std::string> found;
  std::istringstream lines(svg);
  for (std::string line; std::getline(lines, line);)
    if (line.find("stroke=\"" + color + "\"") != std::string::npos) found.push_back(line);
  return found;
}

// The dashes of an element ("" for a solid one) and where the pattern starts.
std::string DashesOf(const std::string& element) {
  std::smatch m;
  std::string dashes;
  if (std::regex_search(element, m, std::regex(" stroke-dasharray=\"([^\"]*)\""))) dashes = m[1];
  if (std::regex_search(element, m, std::regex(" stroke-dashoffset=\"([^\"]*)\""))) dashes += " from " + m[1].str();
  return dashes;
}

// Lines, arcs, circles and polylines are stroked with the dashes of their
// linetype as resolved for them (by layer, by block inside a block), times
// LTSCALE and their own linetype scale, each from its own start; the
// pattern's runs of dashes and gaps in a row are one, and a pattern that
// starts with a gap starts that far into its dashes. Texts, arrows and fills
// stay whole, and so does a linetype without a gap or without a dash.
TEST_F(Pictures, StrokesAreDashedByTheirLinetypeAtItsScale) {
  auto linetype = [&](const char* name, std::vector<double> dashes) {
    auto* record = new ZcDbLinetypeTableRecord();
    record->setName(name);
    record->setNumDashes(static_cast<int>(dashes.size()));
    for (size_t i = 0; i < dashes.size(); ++i) record->setDashLengthAt(static_cast<int>(i), dashes[i]);
    return Add<ZcDbLinetypeTable>(db.linetypeTableId(), record);
  };
  const ZcDbObjectId dashed = linetype("DASHED", {12, -6});
  linetype("GAPFIRST", {-2, 6, -1});
  linetype("DASHDOT", {10, -2, 0, -2, 4});
  linetype("DOTS", {0, -2});
  linetype("NOGAP", {5, 5});
  linetype("NODASH", {-3});
  auto* hidden = new ZcDbLayerTableRecord();
  hidden->setName("Невидимые");
  hidden->setLinetypeObjectId(dashed);
  Add<ZcDbLayerTable>(db.layerTableId(), hidden);
  db.setLtscale(2.0);

  // Each entity in a colour of its own: what it draws is found by it.
  uint8_t next = 1;
  std::map<std::string, std::string> colorOf;
  auto add = [&](const std::string& what, ZcDbEntity* e, const char* linetypeName, double scale = 1.0) {
    ZcCmColor rgb;
    rgb.setRGB(0, 0, next);
    e->setColor(rgb);
    char color[8];
    std::snprintf(color, sizeof color, "#0000%02X", next++);
    colorOf[what] = color;
    if (linetypeName != nullptr) {
      EXPECT_EQ(e->setLinetype(linetypeName), Zcad::eOk) << what;
    }
    e->setLinetypeScale(scale);
    Append(e);
  };
  add("line", new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(100, 0, 0)), "DASHED");
  add("line backwards", new ZcDbLine(ZcGePoint3d(100, 10, 0), ZcGePoint3d(0, 10, 0)), "DASHED", 0.5);
  auto* byLayer = new ZcDbLine(ZcGePoint3d(100, 100, 0), ZcGePoint3d(0, 20, 0));
  byLayer->setLayer("Невидимые");
  add("line by layer", byLayer, nullptr, 3.0);
  add("arc", new ZcDbArc(ZcGePoint3d(50, 50, 0), 10, 0, 1.5), "GAPFIRST");
  auto* clockwise = new ZcDbArc(ZcGePoint3d(50, 80, 0), 10, 0, 1.5);
  clockwise->setNormal(-ZcGeVector3d::kZAxis);
  add("arc clockwise", clockwise, "DASHDOT");
  add("circle", new ZcDbCircle(ZcGePoint3d(80, 50, 0), ZcGeVector3d::kZAxis, 5), "DOTS", 0.25);
  auto* polyline = new ZcDbPolyline();
  polyline->addVertexAt(0, ZcGePoint2d(0, 40));
  polyline->addVertexAt(1, ZcGePoint2d(20, 40));
  polyline->addVertexAt(2, ZcGePoint2d(20, 60));
  add("polyline", polyline, "DASHED", 1.5);
  add("no gap", new ZcDbLine(ZcGePoint3d(0, 70, 0), ZcGePoint3d(10, 70, 0)), "NOGAP");
  add("no dash", new ZcDbLine(ZcGePoint3d(0, 72, 0), ZcGePoint3d(10, 72, 0)), "NODASH");
  add("continuous", new ZcDbLine(ZcGePoint3d(0, 74, 0), ZcGePoint3d(10, 74, 0)), "Continuous");
  add("by block outside a block", new ZcDbLine(ZcGePoint3d(0, 76, 0), ZcGePoint3d(10, 76, 0)), "ByBlock");
  auto* text = new ZcDbText(ZcGePoint3d(0, 90, 0), "Т", ZcDbObjectId(), 2.0);
  text->setLayer("Невидимые");
  add("text", text, nullptr);
  auto* dimension = new ZcDbRotatedDimension(0.0, ZcGePoint3d(0, 95, 0), ZcGePoint3d(30, 95, 0),
                                             ZcGePoint3d(0, 99, 0));
  add("dimension", dimension, "DASHED");
  // A block whose line is by block, placed with DASHED at the entity's scale 0.25.
  auto* block = new ZcDbBlockTableRecord();
  block->setName("Деталь");
  auto* inner = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(10, 0, 0));
  inner->setLinetype("ByBlock");
  inner->setColorIndex(0);
  block->appendZcDbEntity(inner);
  const ZcDbObjectId blockId = Add<ZcDbBlockTable>(db.blockTableId(), block);
  add("block by block", new ZcDbBlockReference(ZcGePoint3d(0, 110, 0), blockId), "DASHED", 0.25);

  const std::string svg = kvx::host::DrawingToSvg(&db);
  const struct {
    const char* what;
    const char* start;  // how the element begins
    const char* dashes;
  } cases[] = {
      {"line", "<polyline points=\"0,0 100,0\"", "24 12"},
      {"line backwards", "<polyline points=\"100,10 0,10\"", "12 6"},
      {"line by layer", "<polyline points=\"100,100 0,20\"", "72 36"},
      {"arc", "<path d=\"M 60 50 A 10 10 0 0 1 ", "12 6 from 14"},
      {"arc clockwise", "<path d=\"M 40 80 A 10 10 0 0 0 ", "28 4 0 4 from 8"},
      {"circle", "<circle cx=\"80\" cy=\"50\" r=\"5\"", "0 1"},
      {"polyline", "<polyline points=\"0,40 20,40 20,60\"", "36 18"},
      {"no gap", "<polyline", ""},
      {"no dash", "<polyline", ""},
      {"continuous", "<polyline", ""},
      {"by block outside a block", "<polyline", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> elements = ElementsIn(svg, colorOf[c.what]);
    ASSERT_EQ(elements.size(), 1u) << svg;
    EXPECT_EQ(elements[0].rfind(c.start, 0), 0u) << elements[0];
    EXPECT_EQ(DashesOf(elements[0]), c.dashes) << elements[0];
  }
  // The block's line, by block, takes the reference's colour and linetype;
  // its scale is its own (1) with LTSCALE, not the reference's.
  const std::vector<std::string> inBlock = ElementsIn(svg, colorOf["block by block"]);
  ASSERT_EQ(inBlock.size(), 1u) << svg;
  EXPECT_EQ(DashesOf(inBlock[0]), "24 12") << inBlock[0];
  // The text is no stroke; the dimension's lines are dashed, its arrows whole.
  const size_t textEnd = svg.find(">Т</text>");
  ASSERT_NE(textEnd, std::string::npos);
  EXPECT_EQ(svg.substr(svg.rfind('\n', textEnd), textEnd - svg.rfind('\n', textEnd)).find("dash"), std::string::npos);
  size_t lines = 0, arrows = 0;
  for (const std::string& element : ElementsIn(svg, colorOf["dimension"])) {
    if (element.rfind("<polyline", 0) == 0) {
      ++lines;
      EXPECT_EQ(DashesOf(element), "24 12") << element;
    } else if (element.rfind("<polygon", 0) == 0) {
      ++arrows;
      EXPECT_EQ(DashesOf(element), "") << element;
    }
  }
  EXPECT_EQ(lines, 3u);
  EXPECT_EQ(arrows, 2u);
}

// A pattern whose narrowest gap would be under two pixels of the picture is
// drawn solid: the picture's scale is known only at its end, which takes the
// dashes of those strokes back by their class.
TEST_F(Pictures, APatternWhoseGapsThePictureCannotShowIsDrawnSolid) {
  auto* record = new ZcDbLinetypeTableRecord();
  record->setName("DASHED");
  record->setNumDashes(2);
  record->setDashLengthAt(0, 12);
  record->setDashLengthAt(1, -6);
  Add<ZcDbLinetypeTable>(db.linetypeTableId(), record);
  // 1000 wide and margins: 1000 pixels show 1040 units, so a gap of 2.08 units is 2 pixels.
  Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(1000, 0, 0)));
  auto* narrow = new ZcDbLine(ZcGePoint3d(0, 5, 0), ZcGePoint3d(100, 5, 0));
  auto* wide = new ZcDbLine(ZcGePoint3d(0, 10, 0), ZcGePoint3d(100, 10, 0));
  for (ZcDbLine* line : {narrow, wide}) line->setLinetype("DASHED");
  ZcDbObjectId narrowId = Append(narrow), wideId = Append(wide);
  const struct {
    double ltscale, narrowScale, wideScale;  // gaps of 2.04 and 2.1 units
  } cases[] = {{1.0, 0.34, 0.35}, {2.0, 0.17, 0.175}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ltscale);
    db.setLtscale(c.ltscale);
    for (auto [id, scale] : {std::make_pair(narrowId, c.narrowScale), std::make_pair(wideId, c.wideScale)}) {
      ZcDbLine* line = nullptr;
      ASSERT_EQ(zcdbOpenObject(line, id, ZcDb::kForWrite), Zcad::eOk);
      line->setLinetypeScale(scale);
      line->close();
    }
    const std::string svg = kvx::host::DrawingToSvg(&db);
    std::smatch narrowClass, wideClass, tail;
    ASSERT_TRUE(std::regex_search(svg, narrowClass, std::regex("points=\"0,5 100,5\" class=\"w25 (g[0-9A-F]{16})\"")))
        << svg;
    ASSERT_TRUE(std::regex_search(svg, wideClass, std::regex("points=\"0,10 100,10\" class=\"w25 (g[0-9A-F]{16})\"")))
        << svg;
    ASSERT_TRUE(std::regex_search(svg, tail, std::regex("</g>\n<style>([^<]*)</style>\n</svg>\n$"))) << svg;
    EXPECT_EQ(tail[1].str(), "." + narrowClass[1].str() + "{stroke-dasharray:none}");
    EXPECT_NE(narrowClass[1].str(), wideClass[1].str());
  }
}

TEST_F(Pictures, JsonLinesHoldEveryPrimitiveOfModelSpace) {
  Fill();
  kvx::host::GiRecorder recorder;
  recorder.drawBlock(&db);
  std::string lines = kvx::host::DrawingToJsonLines(&db);
  if (const char* dir = std::getenv("KVX_PICTURE_DIR")) std::ofstream(std::string(dir) + "/sample.jsonl") << lines;
  EXPECT_EQ(static_cast<size_t>(std::count(lines.begin(), lines.end(), '\n')), recorder.primitives().size());
  std::string line = "{\"handle\":\"" + lineId.handle().ascii() +
                     "\",\"class\":\"ZcDbLine\",\"kind\":\"polyline\",\"points\":[[0,0,0],[100,0,0]],"
                     "\"traits\":{\"color\":{\"index\":1},\"layer\":\"0\",\"linetype\":\"OSEVAYA\","
                     "\"linetypeScale\":2,\"lineWeight\":35,\"filled\":false,\"thickness\":0}}\n";
  EXPECT_EQ(lines.substr(0, line.size()), line);
  EXPECT_NE(lines.find("\"kind\":\"arc\",\"points\":[[34.844"), std::string::npos);
  EXPECT_NE(lines.find("\"center\":[30,0,0],\"radius\":5,\"normal\":[0,0,1],\"startAngle\":0.2499"),
            std::string::npos);
  EXPECT_NE(lines.find("\"class\":\"TestMarker\",\"kind\":\"text\",\"points\":[[70,70,0]],\"text\":\"Узел 1\","
                       "\"height\":2.5"),
            std::string::npos);
  EXPECT_NE(lines.find("\"filled\":true"), std::string::npos);

  // Every line is a JSON object another reader takes.
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3 to read the lines back";
  std::string file = TempPath("primitives.jsonl");
  std::ofstream(file) << lines;
  std::string command = "/usr/bin/python3 -c \"import json,sys; [json.loads(l) for l in open(sys.argv[1], "
                        "encoding='utf-8')]\" " + file;
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::remove(file.c_str());
}

// Texts and names reach the lines as JSON strings: quotes, backslashes and
// control characters escaped, every other character as it is.
TEST_F(Pictures, JsonLinesEscapeTextsAndNames) {
  const struct {
    const char* raw;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a \"quoted\" name", "\"a \\\"quoted\\\" name\""},
      {"C:\\drawings\\", "\"C:\\\\drawings\\\\\""},
      {"tab\there\x01\x1f", "\"tab\\u0009here\\u0001\\u001f\""},
      {"Узел №1 ±", "\"Узел №1 ±\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    kvx::host::GiPrimitive p;
    p.kind = kvx::host::GiPrimitiveKind::kText;
    p.points.push_back(ZcGePoint3d(1, 2, 0));
    p.text = c.raw;
    p.handle = c.raw;
    p.traits.layer = c.raw;
    std::string line = kvx::host::PrimitivesToJsonLines({p});
    EXPECT_NE(line.find(std::string("{\"handle\":") + c.json + ","), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("\"text\":") + c.json + ","), std::string::npos) << line;
    EXPECT_NE(line.find(std::string("\"layer\":") + c.json + ","), std::string::npos) << line;
  }
}

std::string StandardText(double v) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Graphics lines in a row that differ in one trait each: every line is the
// line of its primitive alone (the text of the traits is made once per change).
TEST_F(Pictures, EachJsonLineCarriesItsOwnTraits) {
  std::vector<kvx::host::GiPrimitive> row(1);
  row[0].points = {ZcGePoint3d(1, 2, 3)};
  auto next = [&](auto change) {
    row.push_back(row.back());
    change(row.back().traits);
  };
  next([](kvx::host::GiTraits& t) { t.color.setColorIndex(3); });
  next([](kvx::host::GiTraits& t) { t.color.setRGB(3, 0, 0); });  // a true colour, not index 3
  next([](kvx::host::GiTraits& t) { t.color.setRGB(4, 0, 0); });
  next([](kvx::host::GiTraits& t) { t.color.setColorMethod(ZcCmColor::kByBlock); });
  next([](kvx::host::GiTraits& t) { t.layer = "Стены"; });
  next([](kvx::host::GiTraits& t) { t.linetype = "OSEVAYA"; });
  next([](kvx::host::GiTraits& t) { t.linetypeScale = 2.5; });
  next([](kvx::host::GiTraits& t) { t.lineWeight = 35; });
  next([](kvx::host::GiTraits& t) { t.fillType = kZcGiFillAlways; });
  next([](kvx::host::GiTraits& t) { t.thickness = -1.5; });
  next([](kvx::host::GiTraits&) {});
  std::string alone;
  for (const kvx::host::GiPrimitive& p : row) alone += kvx::host::PrimitivesToJsonLines({p});
  EXPECT_EQ(kvx::host::PrimitivesToJsonLines(row), alone);
  std::set<std::string> distinct;
  for (size_t at = 0, end; (end = alone.find('\n', at)) != std::string::npos; at = end + 1)
    distinct.insert(alone.substr(at, end - at));
  EXPECT_EQ(distinct.size(), row.size() - 1);  // the last repeats the one before
}

// Pictures of many entities are made in batches beside the drawing: the
// lines come in drawing order, each once, the last part batch included; the
// SVG's elements keep that order, and its box and line-weight styles hold
// what the first and the last batch drew.
TEST_F(Pictures, PicturesOfManyEntitiesKeepTheDrawingOrderWhole) {
  Layer("Скрытый", 3, true);
  const int count = 5000;  // several batches and a part one
  std::vector<uint16_t> colors;
  for (int i = 0; i < count; ++i) {
    ZcDbEntity* e = nullptr;
    double x = i * 0.5, y = (i * 37) % 101;
    switch (i % 4) {
      case 0: e = new ZcDbLine(ZcGePoint3d(x, y, 0), ZcGePoint3d(x + 1.0 / 3.0, y + 2, 0)); break;
      case 1: e = new ZcDbCircle(ZcGePoint3d(x, y, 0), ZcGeVector3d::kZAxis, 0.25 + i % 7); break;
      case 2: e = new ZcDbArc(ZcGePoint3d(x, y, 0), 1.5, 0.1 * (i % 13), 2.0 + 0.1 * (i % 11)); break;
      default: e = new ZcDbText(ZcGePoint3d(x, y, 0), ("Т" + std::to_string(i)).c_str(), ZcDbObjectId(), 1.0); break;
    }
    uint16_t color = static_cast<uint16_t>(1 + i % 250);
    if (color == 7) color = 8;  // 7 is black on the paper
    e->setColorIndex(color);
    if (i == 0) e->setLineWeight(ZcDb::kLnWt211);
    if (i == count - 2) e->setLineWeight(ZcDb::kLnWt200);  // the last with a stroke
    if (i % 10 == 5) e->setLayer("Скрытый", true, true);
    else if (i % 4 != 3) colors.push_back(color);
    Append(e);
  }
  kvx::host::GiRecorder recorder;
  recorder.drawBlock(&db);
  ASSERT_GT(recorder.primitives().size(), 4000u);
  EXPECT_TRUE(kvx::host::DrawingToJsonLines(&db) == kvx::host::PrimitivesToJsonLines(recorder.primitives()));

  std::string svg = kvx::host::DrawingToSvg(&db);
  std::vector<std::string> strokes, expected;
  std::regex stroke("stroke=\"(#[0-9A-F]{6})\"");
  for (std::sregex_iterator it(svg.begin(), svg.end(), stroke), end; it != end; ++it) strokes.push_back((*it)[1]);
  for (uint16_t c : colors) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", ZcCmColor::lookUpRGB(static_cast<uint8_t>(c)) & 0xFFFFFF);
    expected.push_back(text);
  }
  EXPECT_TRUE(strokes == expected);
  EXPECT_NE(svg.find(".w211{"), std::string::npos);
  EXPECT_NE(svg.find(".w200{"), std::string::npos);
  // The box reaches from the first entity (x 0) to the last text (x 2499.5).
  std::smatch box;
  ASSERT_TRUE(std::regex_search(svg, box, std::regex("viewBox=\"([-0-9.e]+) ([-0-9.e]+) ([0-9.e]+)")));
  double x0 = std::atof(box[1].str().c_str()), width = std::atof(box[3].str().c_str());
  EXPECT_LE(x0, 0.0);
  EXPECT_GE(x0 + width, 2499.5);
  EXPECT_LT(x0 + width, 2700.0);
}

// Pictures are drawn in batches beside the walk of the drawing, and the
// entities that do not draw alone (here the tests' custom entity) are drawn
// into their place by the drawing thread. Whether the drawing fits its draw
// budget or not, and whichever entity takes it past the budget (one that
// draws alone, one drawn into its place, or the sum of several batches),
// the JSON lines are those of the drawing drawn in order, and the picture
// ends where that ends.
enum class Past { kNothing, kOneEntity, kOneCustomEntity, kSeveralBatches };
class BatchedPictures : public SampleDrawing, public ::testing::WithParamInterface<Past> {};

TEST_P(BatchedPictures, AreThoseOfTheDrawingDrawnInOrder) {
  const Past past = GetParam();
  {
    auto polyline = [](double y, int vertices) {
      auto* p = new ZcDbPolyline();
      for (int v = 0; v < vertices; ++v)
        p->addVertexAt(v, ZcGePoint2d(v * 0.25, y + v % 2), vertices < 10 && v % 3 == 0 ? 0.5 : 0.0);
      return p;
    };
    const int count = 3000;  // three batches and a part one; a budget of 1,300,000 and a little
    for (int i = 0; i < count; ++i) {
      double x = i * 0.5, y = (i * 37) % 101;
      ZcDbEntity* e = nullptr;
      // Custom entities in the first two batches, two of them across their
      // border; the third batch has none.
      if ((i % 700 == 3 && i < 2048) || i == 1023 || i == 1024) {
        auto* marker = new TestMarker();
        marker->p3 = ZcGePoint3d(x, y, 0);
        marker->label = ("М" + std::to_string(i)).c_str();
        if (i == 1024) marker->setLineWeight(ZcDb::kLnWt158);  // a weight no other entity has
        if (i == 1403) marker->p3 = ZcGePoint3d(9000, -400, 0);  // the farthest point of the picture
        if (i == 703 && past == Past::kOneCustomEntity) marker->zigzag = 1400000;
        e = marker;
      } else if (i == 1500 && past == Past::kOneEntity) {
        e = polyline(y, 1400000);
      } else if (i % 800 == 5 && past == Past::kSeveralBatches) {
        e = polyline(y, 400000);  // fits a batch; the fourth, in the third batch, does not fit the drawing
      } else {
        switch (i % 5) {
          case 0: e = new ZcDbLine(ZcGePoint3d(x, y, 0), ZcGePoint3d(x + 1.0 / 3.0, y + 2, 0)); break;
          case 1: e = new ZcDbArc(ZcGePoint3d(x, y, 0), 1.5, 0.1 * (i % 13), 2.0 + 0.1 * (i % 11)); break;
          case 2: e = new ZcDbCircle(ZcGePoint3d(x, y, 0), ZcGeVector3d::kZAxis, 0.25 + i % 7); break;
          case 3: e = polyline(y, 5); break;
          default: e = new ZcDbText(ZcGePoint3d(x, y, 0), ("Т" + std::to_string(i)).c_str(), ZcDbObjectId(), 1.0);
        }
      }
      if (i % 10 == 7) e->setVisibility(ZcDb::kInvisible);
      Append(e);
    }
    kvx::host::GiRecorder recorder;
    recorder.drawBlock(&db);
    EXPECT_EQ(recorder.budgetExceeded(), past != Past::kNothing);
    bool whole = false;
    std::string lines = kvx::host::DrawingToJsonLines(&db, &whole);
    EXPECT_EQ(whole, past == Past::kNothing);
    EXPECT_EQ(lines.size(), kvx::host::PrimitivesToJsonLines(recorder.primitives()).size());
    EXPECT_TRUE(lines == kvx::host::PrimitivesToJsonLines(recorder.primitives()));

    std::string svg = kvx::host::DrawingToSvg(&db, &whole);
    EXPECT_EQ(whole, past == Past::kNothing);
    EXPECT_EQ(svg.substr(svg.size() - 12), "</g>\n</svg>\n");
    if (past != Past::kNothing) return;
    // What the custom entities drew counts in the head: their line weight,
    // and the box out to the farthest of them.
    EXPECT_NE(svg.find(".w158{"), std::string::npos);
    std::smatch box;
    ASSERT_TRUE(std::regex_search(svg, box, std::regex("viewBox=\"([-0-9.e]+) ([-0-9.e]+) ([0-9.e]+)")));
    EXPECT_GE(std::atof(box[1].str().c_str()) + std::atof(box[3].str().c_str()), 9000.0);
  }
}
INSTANTIATE_TEST_SUITE_P(Pictures, BatchedPictures,
                         ::testing::Values(Past::kNothing, Past::kOneEntity, Past::kOneCustomEntity,
                                           Past::kSeveralBatches));

// Numbers of at most three decimals take a shorter way to their text: on
// both sides of where it ends (an exponent shorter than six digits and
// zeros, 2^30, a fourth decimal) the text is the standard library's shortest.
TEST_F(Pictures, NumbersAreWrittenInTheShortestFormTheStandardLibraryGives) {
  const double cases[] = {0.001,  0.005,  0.0001,     0.125,  1.5,       10.125,   2.675,     123.456,
                          123.4565, 0.1,  0.3,        1.0 / 3, 9999.999, 10000,    99999,     100000,
                          123456, 1200000, 1230000.5, 1e15,   1e16,      1e21,     1073741823.875,
                          1073741824.5, 1073741825, 4e-7, 5e-324, std::numeric_limits<double>::max(),
                          -0.75,  -100000, -99999.001};
  for (double v : cases) {
    SCOPED_TRACE(v);
    kvx::host::GiPrimitive p;
    p.points = {ZcGePoint3d(v, -v, 0.0)};
    std::string json = kvx::host::PrimitivesToJsonLines({p});
    EXPECT_NE(json.find("\"points\":[[" + StandardText(v) + "," + StandardText(-v) + ",0]]"), std::string::npos)
        << json;

    // A drawing file writes them so too, always with a point or an exponent.
    ZcDbDatabase drawing;
    ZcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(zcdbOpenObject(space, drawing.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    auto* line = new ZcDbLine(ZcGePoint3d(v, 0, 0), ZcGePoint3d(0, 1, 0));
    ZcDbObjectId id;
    ASSERT_EQ(space->appendZcDbEntity(id, line), Zcad::eOk);
    line->close();
    space->close();
    const std::string text = kvx::host::testing::Save(drawing);
    std::string number = StandardText(v);
    if (number.find_first_of(".en") == std::string::npos) number += ".0";
    EXPECT_NE(text.find("AcDbLine\n 10\n" + number + "\n"), std::string::npos);
  }
}

// Files of several megabytes go to the disk in aligned blocks past the
// system's cache, the rest and the rewrites (the drawing's handle seed, the
// picture's head) through it: each file is the same as the text made in
// memory.
TEST_F(Pictures, LargeFilesAreTheSameAsTheirTextInMemory) {
  Fill();
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
  for (int i = 0; i < 40000; ++i) {
    auto* line = new ZcDbLine(ZcGePoint3d(i * 0.37, i % 97, 0), ZcGePoint3d(i * 0.37 + 5.0 / 3.0, i % 89, 0));
    line->setColorIndex(static_cast<uint16_t>(1 + i % 200));
    ZcDbObjectId id;
    ASSERT_EQ(space->appendZcDbEntity(id, line), Zcad::eOk);
    line->close();
  }
  space->close();

  const std::string dxf = kvx::host::testing::Save(db);
  ASSERT_GT(dxf.size(), 4u << 20);
  const std::string file = TempPath("large.out");
  ASSERT_EQ(kvx::host::WriteDxfFile(&db, file.c_str()), Zcad::eOk);
  EXPECT_TRUE(ReadWhole(file) == dxf);
  ASSERT_EQ(kvx::host::WriteDrawingJsonLines(&db, file.c_str()), Zcad::eOk);
  EXPECT_TRUE(ReadWhole(file) == kvx::host::DrawingToJsonLines(&db));
  ASSERT_EQ(kvx::host::WriteDrawingSvg(&db, file.c_str()), Zcad::eOk);
  const std::string svg = ReadWhole(file);
  EXPECT_TRUE(svg == kvx::host::DrawingToSvg(&db));
  // The head, known last, takes its own size: no blank of the room kept
  // for it is left, and the first element follows it on the next line.
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(svg.find("  "), std::string::npos);
  const std::string opened = "stroke-linejoin=\"round\">\n<";
  EXPECT_LT(svg.find(opened), 1024u);
  EXPECT_EQ(svg.compare(svg.size() - 7, 7, "</svg>\n"), 0);
  std::remove(file.c_str());
}

}  // namespace

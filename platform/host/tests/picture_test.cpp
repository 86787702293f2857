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

#include "sample_drawing.h"

namespace {

using Pictures = SampleDrawing;

// The stroke width of the first element drawn in a colour: its class's style.
double StrokeWidth(const std::string& svg, const std::string& color) {
  std::smatch m, width;
  std::regex stroke("class=\"(w[0-9]+)\" stroke=\"" + color + "\"");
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
    std::string text;
    ASSERT_EQ(kvx::host::WriteDxf(&drawing, text), Zcad::eOk);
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

  std::string dxf;
  ASSERT_EQ(kvx::host::WriteDxf(&db, dxf), Zcad::eOk);
  ASSERT_GT(dxf.size(), 4u << 20);
  const std::string file = TempPath("large.out");
  ASSERT_EQ(kvx::host::WriteDxfFile(&db, file.c_str()), Zcad::eOk);
  EXPECT_TRUE(ReadWhole(file) == dxf);
  ASSERT_EQ(kvx::host::WriteDrawingJsonLines(&db, file.c_str()), Zcad::eOk);
  EXPECT_TRUE(ReadWhole(file) == kvx::host::DrawingToJsonLines(&db));
  ASSERT_EQ(kvx::host::WriteDrawingSvg(&db, file.c_str()), Zcad::eOk);
  EXPECT_TRUE(ReadWhole(file) == kvx::host::DrawingToSvg(&db));
  std::remove(file.c_str());
}

}  // namespace

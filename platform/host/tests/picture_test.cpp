#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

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

}  // namespace

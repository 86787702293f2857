// A dimension is drawn and measured by its own dimension style as its own
// override sets it, never by the drawing's header, whose values are for
// new dimensions: a change of the header touches no dimension, and one the
// run moves, turns or stretches is drawn anew with its own values.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>

#include "drawing_text.h"
#include "host/entities/dbdim.h"
#include "host/files/dxffile.h"
#include "host/graphics/girecorder.h"
#include "host/graphics/picture.h"
#include "host_fixture.h"

namespace {

using kvx::host::DimensionValues;
using kvx::host::DxfReadReport;
using kvx::host::GiPrimitive;
using kvx::host::GiPrimitiveKind;
using kvx::host::testing::Noted;
using kvx::host::testing::RunScript;
using kvx::host::testing::Save;

std::unique_ptr<ZcDbDatabase> Open(const std::string& text, DxfReadReport* report = nullptr) {
  DxfReadReport own;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report != nullptr ? *report : own);
  EXPECT_NE(db, nullptr) << (report != nullptr ? *report : own).error;
  return db;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A drawing dimension_styles.py writes with ezdxf ("issue", "table"): empty
// without ezdxf.
std::string EzdxfDrawing(const char* kind) {
  const std::string file = TempPath(std::string(kind) + "-styles.dxf");
  std::string output;
  const int status = RunScript(std::string("dimension_styles.py ") + kind + " " + file, output);
  EXPECT_TRUE(status == 0 || status == 77) << output;
  std::string text = status == 0 ? ReadFile(file) : std::string();
  std::remove(file.c_str());
  return text;
}

// What dimension_styles.py check finds of a save of `before` (empty: nothing).
std::string Differences(const std::string& before, const std::string& after, const char* mode) {
  const std::string a = TempPath("before.dxf"), b = TempPath("after.dxf");
  std::ofstream(a, std::ios::binary) << before;
  std::ofstream(b, std::ios::binary) << after;
  std::string output;
  const int status = RunScript("dimension_styles.py check " + a + " " + b + " " + mode, output);
  std::remove(a.c_str());
  std::remove(b.c_str());
  return status == 0 ? std::string() : output.empty() ? "status " + std::to_string(status) : output;
}

// The dimensions of model space, opened, by handle.
std::map<uint64_t, ZcDbDimension*> Dimensions(ZcDbDatabase& db, ZcDb::OpenMode mode = ZcDb::kForWrite) {
  std::map<uint64_t, ZcDbDimension*> dimensions;
  ZcDbBlockTableRecord* space = nullptr;
  EXPECT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  for (ZcDbEntity* e : space->entities()) {
    ZcDbDimension* dimension = nullptr;
    if (ZcDbDimension::cast(e) != nullptr && zcdbOpenObject(dimension, e->objectId(), mode) == Zcad::eOk)
      dimensions[e->objectHandle().value()] = dimension;
  }
  space->close();
  return dimensions;
}

void Close(const std::map<uint64_t, ZcDbDimension*>& dimensions) {
  for (const auto& [handle, dimension] : dimensions) dimension->close();
}

// The DIMENSION records of a drawing's text, each from its group 0 to the next.
std::vector<std::string> DimensionRecords(const std::string& text) {
  std::vector<std::string> records;
  for (size_t at = text.find("  0\r\nDIMENSION"); at != std::string::npos; at = text.find("  0\r\nDIMENSION", at + 1))
    records.push_back(text.substr(at, text.find("  0\r\n", at + 1) - at));
  for (size_t at = text.find("  0\nDIMENSION"); at != std::string::npos; at = text.find("  0\nDIMENSION", at + 1))
    records.push_back(text.substr(at, text.find("  0\n", at + 1) - at));
  return records;
}

// A new dimension, as a plug-in makes one (its drawing's values for new
// ones), 10 long at `y`, appended to model space: its handle, 0 for none.
uint64_t AddDimension(ZcDbDatabase& db, double y) {
  auto* added = new ZcDbRotatedDimension(0.0, ZcGePoint3d(0, y, 0), ZcGePoint3d(10, y, 0), ZcGePoint3d(0, y + 3, 0));
  added->setDatabaseDefaults(&db);
  EXPECT_EQ(added->dimscale(), db.dimscale());
  ZcDbBlockTableRecord* space = nullptr;
  ZcDbObjectId id;
  if (zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite) != Zcad::eOk) return 0;
  const bool appended = space->appendZcDbEntity(id, added) == Zcad::eOk;
  space->close();
  if (!appended) {
    delete added;
    return 0;
  }
  const uint64_t handle = added->objectHandle().value();
  added->close();
  return handle;
}

// DXF text from its lines written "code|value|code|value...".
std::string Lines(std::string text) {
  for (char& c : text)
    if (c == '|') c = '\n';
  return text + "\n";
}

// Every dimension's values, by handle.
std::map<uint64_t, DimensionValues> ValuesOf(ZcDbDatabase& db) {
  std::map<uint64_t, DimensionValues> values;
  const auto dimensions = Dimensions(db, ZcDb::kForRead);
  for (const auto& [handle, dimension] : dimensions) values[handle] = dimension->styleValues();
  Close(dimensions);
  return values;
}

// A style of each DIMSCALE 1, 50, 100 and DIMLFAC 1, 2, 0.5 with a
// dimension of it without an override and one with an override (its scale,
// factor, text, arrows, decimals, separator, suffix), in a drawing whose
// $DIMSCALE is 100, as ezdxf writes it: the drawing's dimension scale set
// anew (as SETVAR DIMSCALE and the catalog's settings set it) touches no
// dimension, written as read; a move, a turn and a stretch draw each anew
// by its own values. ezdxf reads the save: each dimension's style, the
// values it takes and the text of its picture (at its height) are what
// they were, a stretched one's its new measurement; the host reads them
// back the same. A new dimension takes the drawing's scale and keeps it
// against the style it names.
TEST(DimensionStyles, ADimensionKeepsItsOwnStylesValuesThroughEveryRoad) {
  const std::string source = EzdxfDrawing("table");
  if (source.empty()) GTEST_SKIP() << "python3-ezdxf is not installed";
  std::unique_ptr<ZcDbDatabase> read = Open(source);
  ASSERT_NE(read, nullptr);
  const std::map<uint64_t, DimensionValues> values = ValuesOf(*read);
  ASSERT_EQ(values.size(), 18u);

  const auto transformed = [](const ZcGeMatrix3d& m) {
    return [m](ZcDbDatabase& db) {
      const auto dimensions = Dimensions(db);
      for (const auto& [handle, dimension] : dimensions) EXPECT_EQ(dimension->transformBy(m), Zcad::eOk);
      Close(dimensions);
    };
  };
  const struct Road {
    const char* name;
    const char* picture;  // dimension_styles.py check: "kept" as read, "drawn" anew
    std::function<void(ZcDbDatabase&)> take;
  } roads[] = {
      {"the drawing's dimension scale", "kept", [](ZcDbDatabase& db) { ASSERT_EQ(db.setDimscale(4.0), Zcad::eOk); }},
      {"a move", "drawn", transformed(ZcGeMatrix3d::translation(ZcGeVector3d(300.0, -70.0, 0.0)))},
      {"a turn", "drawn",
       transformed(ZcGeMatrix3d::rotation(0.5, ZcGeVector3d::kZAxis, ZcGePoint3d(100.0, 50.0, 0.0)))},
      {"a stretch", "drawn",
       [](ZcDbDatabase& db) {
         const auto dimensions = Dimensions(db);
         for (const auto& [handle, dimension] : dimensions) {
           auto* rotated = ZcDbRotatedDimension::cast(dimension);
           ASSERT_NE(rotated, nullptr);
           EXPECT_EQ(rotated->setXLine2Point(rotated->xLine2Point() + ZcGeVector3d(765.4, 0.0, 0.0)), Zcad::eOk);
         }
         Close(dimensions);
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    std::unique_ptr<ZcDbDatabase> db = Open(source);
    ASSERT_NE(db, nullptr);
    road.take(*db);
    const std::string saved = Save(*db);
    EXPECT_EQ(Differences(source, saved, road.picture), "");
    if (std::string(road.picture) == "kept") {
      EXPECT_EQ(DimensionRecords(saved), DimensionRecords(source));
    } else {
      // The host's own picture of the drawing alike: "S100-2" at 2.5 times
      // 100 reads twice the length (but once stretched), the overrides at
      // 3.5 times 20.
      const std::string svg = kvx::host::DrawingToSvg(db.get());
      EXPECT_NE(svg.find("font-size=\"250\""), std::string::npos);
      EXPECT_NE(svg.find("font-size=\"70\""), std::string::npos);
      EXPECT_EQ(svg.find(">2469,14</text>") != std::string::npos, std::string(road.name) != "a stretch");
    }
    std::unique_ptr<ZcDbDatabase> again = Open(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(ValuesOf(*again) == values);
  }

  // A new dimension in the drawing's scale for new ones, whatever the
  // style "Standard" of the file says.
  const uint64_t handle = AddDimension(*read, 500.0);
  ASSERT_NE(handle, 0u);
  std::unique_ptr<ZcDbDatabase> again = Open(Save(*read));
  ASSERT_NE(again, nullptr);
  const std::map<uint64_t, DimensionValues> now = ValuesOf(*again);
  ASSERT_EQ(now.count(handle), 1u);
  DimensionValues hosts;
  hosts.dimscale = 100.0;
  EXPECT_TRUE(now.at(handle) == hosts);
}

// A dimension whose text has no height in its style or its override
// (DIMTXT 0), as ezdxf writes one without its picture, is drawn at the
// host's height (2.5 at its scale), noted, and keeps its value as read: a
// plain save, and one of the dimensions a plug-in moved, write a picture
// whose text the host's reader takes (every save of these tests opens
// again and saves the same), and ezdxf reads each dimension's values as
// they were and its picture's text at that height. So for the values a
// plug-in gives a dimension whose text's height at its scale is none a
// reader takes: 0, or out of the number range.
TEST(DimensionStyles, ATextOfNoHeightIsDrawnAtTheHostsAndEverySaveOpensAgain) {
  const std::string source = EzdxfDrawing("heightless");
  if (source.empty()) GTEST_SKIP() << "python3-ezdxf is not installed";
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> read = Open(source, &report);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(Noted(report.notes, "dimension texts of no height (DIMTXT 0, or out of the number range at their scale) "
                                  "are drawn at the host's height (2.5 at their scale) and kept as read"))
      << ::testing::PrintToString(report.notes);
  const std::map<uint64_t, DimensionValues> values = ValuesOf(*read);
  ASSERT_EQ(values.size(), 2u);
  for (const auto& [handle, v] : values) EXPECT_EQ(v.dimtxt, 0.0) << handle;
  EXPECT_EQ(Differences(source, Save(*read), "drawn"), "");
  {
    const auto dimensions = Dimensions(*read);
    for (const auto& [handle, dimension] : dimensions)
      EXPECT_EQ(dimension->transformBy(ZcGeMatrix3d::translation(ZcGeVector3d(40.0, 25.0, 0.0))), Zcad::eOk);
    Close(dimensions);
  }
  const std::string moved = Save(*read);
  EXPECT_EQ(Differences(source, moved, "drawn"), "");
  std::unique_ptr<ZcDbDatabase> again = Open(moved);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(ValuesOf(*again) == values);

  const struct {
    double dimtxt, dimscale, drawn;
  } given[] = {{0.0, 1.0, 2.5}, {0.0, 40.0, 100.0}, {-4.0, 1.0, 4.0}, {1e-200, 1e-200, 2.5e-200},
               {1e300, 1e300, 2.5e300}, {1e10, 1e308, 2.5}};
  for (const auto& g : given) {
    SCOPED_TRACE("DIMTXT " + std::to_string(g.dimtxt) + ", DIMSCALE " + std::to_string(g.dimscale));
    ZcDbDatabase db;
    const uint64_t handle = AddDimension(db, 0.0);
    auto dimensions = Dimensions(db);
    ASSERT_EQ(dimensions.count(handle), 1u);
    DimensionValues v = dimensions.at(handle)->styleValues();
    v.dimtxt = g.dimtxt;
    v.dimscale = g.dimscale;
    EXPECT_EQ(dimensions.at(handle)->setStyleValues(v), Zcad::eOk);
    kvx::host::GiRecorder recorder;
    recorder.drawEntity(dimensions.at(handle));
    std::vector<GiPrimitive> texts;
    for (const GiPrimitive& p : recorder.primitives())
      if (p.kind == GiPrimitiveKind::kText) texts.push_back(p);
    Close(dimensions);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].height, g.drawn);
    Save(db);
  }
}

// Every value a dimension is drawn and measured by comes from the style it
// names (as text: letter case and escapes aside, "гост" for "ГОСТ"), then
// from its override (a real, a number and a text there), whatever the
// header says: its text in the style's factor,
// rounding, decimals, zeros, separator and suffix, its sizes the style's
// times its scale.
TEST(DimensionStyles, EveryValueComesFromTheStyleThenTheOverride) {
  const std::string text = Lines(
      "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|9|$DIMSCALE|40|7.0|0|ENDSEC|"
      "0|SECTION|2|TABLES|0|TABLE|2|DIMSTYLE|5|A|330|0|100|AcDbSymbolTable|70|1|100|AcDbDimStyleTable|"
      "0|DIMSTYLE|105|B|330|A|100|AcDbSymbolTableRecord|100|AcDbDimStyleTableRecord|2|\\U+0413\\U+041E\\U+0421\\U+0422|"
      "70|0|3|\\U+2248<>|"
      "40|10.0|41|2.0|42|1.0|44|3.0|45|0.5|78|0|79|0|140|3.0|144|2.0|147|-1.5|179|1|271|1|278|44|"
      "0|ENDTAB|0|ENDSEC|"
      "0|SECTION|2|ENTITIES|0|DIMENSION|5|20|330|1F|100|AcDbEntity|8|0|100|AcDbDimension|10|0|20|-50|30|0|"
      "11|5|21|-50|31|0|70|0|3|\\U+0433\\U+043E\\U+0441\\U+0442|100|AcDbAlignedDimension|13|0|23|0|33|0|14|123.456|24|0|34|0|50|0|"
      "100|AcDbRotatedDimension|1001|ACAD|1000|DSTYLE|1002|{|1070|140|1040|4.0|1070|271|1070|3|1070|3|1000|<>\\U+043C|"
      "1002|}|0|ENDSEC|0|EOF");
  std::unique_ptr<ZcDbDatabase> db = Open(text);
  ASSERT_NE(db, nullptr);
  const auto dimensions = Dimensions(*db, ZcDb::kForRead);
  ASSERT_EQ(dimensions.size(), 1u);
  ZcDbDimension* dimension = dimensions.begin()->second;
  DimensionValues expected;
  expected.dimscale = 10.0;
  expected.dimasz = 2.0;
  expected.dimexo = 1.0;
  expected.dimexe = 3.0;
  expected.dimrnd = 0.5;
  expected.dimzin = 0;
  expected.dimazin = 0;
  expected.dimtxt = 4.0;
  expected.dimlfac = 2.0;
  expected.dimgap = -1.5;
  expected.dimadec = 1;
  expected.dimdec = 3;
  expected.dimdsep = ',';
  expected.dimpost = "<>м";
  EXPECT_TRUE(dimension->styleValues() == expected);
  // 123.456 times 2, to a multiple of 0.5, in 3 decimals.
  EXPECT_EQ(dimension->formattedText(), "247,000м");
  kvx::host::GiRecorder recorder;
  recorder.drawEntity(dimension);
  const std::vector<GiPrimitive> drawn = recorder.primitives();
  Close(dimensions);
  // The extension lines from 10 off the points measured to 30 past the
  // dimension line (at -50), the arrows 20 long, the text 40 high 15 above it.
  std::vector<std::pair<double, double>> lines;
  std::vector<double> arrows;
  for (const GiPrimitive& p : drawn) {
    if (p.kind == GiPrimitiveKind::kPolyline && p.points.size() == 2 && p.points[0].x == p.points[1].x)
      lines.emplace_back(p.points[0].y, p.points[1].y);
    if (p.kind == GiPrimitiveKind::kPolygon) arrows.push_back(std::fabs(p.points[0].x - p.points[1].x));
    if (p.kind == GiPrimitiveKind::kText) {
      EXPECT_EQ(p.text, "247,000м");
      EXPECT_DOUBLE_EQ(p.height, 40.0);
      EXPECT_DOUBLE_EQ(p.points[0].y, -50.0 + 15.0);
    }
  }
  EXPECT_EQ(lines, (std::vector<std::pair<double, double>>{{-10.0, -80.0}, {-10.0, -80.0}}));
  EXPECT_EQ(arrows, (std::vector<double>{20.0, 20.0}));
}

// A dimension that names a style the drawing lacks is drawn in the host's
// style (noted). Where a save writes the host's own "Standard" at the
// drawing's scale for new dimensions, a dimension read naming "Standard"
// keeps its scale by an override, and one made in the run gets the scale
// it was made with.
TEST(DimensionStyles, AStyleTheDrawingLacksIsTheHostsAndKeepsItsMeaningOnceASaveWritesOne) {
  const std::string text = Lines(
      "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|0|ENDSEC|0|SECTION|2|ENTITIES|0|DIMENSION|5|20|330|1F|100|AcDbEntity|"
      "8|0|100|AcDbDimension|10|0|20|-5|30|0|11|5|21|-5|31|0|70|0|3|Standard|100|AcDbAlignedDimension|13|0|23|0|33|0|"
      "14|10|24|0|34|0|50|0|100|AcDbRotatedDimension|0|ENDSEC|0|EOF");
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, &report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report.notes, "name a dimension style the drawing does not define"));
  ASSERT_EQ(db->setDimscale(4.0), Zcad::eOk);
  const uint64_t handle = AddDimension(*db, 9.0);
  ASSERT_NE(handle, 0u);
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("Standard\n70\n0\n40\n4.0\n"), std::string::npos) << saved;
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  const std::map<uint64_t, DimensionValues> values = ValuesOf(*again);
  EXPECT_EQ(values.at(0x20).dimscale, 1.0);
  EXPECT_EQ(values.at(handle).dimscale, 4.0);
  EXPECT_EQ(Save(*again), saved);
}

// The header's values for new entities reach no entity a file holds: a
// line, a text, a multiline text and a dimension that give no layer,
// linetype, colour, weight, linetype scale, text style, height or style take
// what the format says they mean (layer "0", ByLayer, scale 1, "Standard",
// the host's height and dimension style), not $CLAYER, $CELTYPE, $CECOLOR,
// $CELWEIGHT, $CELTSCALE, $TEXTSTYLE, $TEXTSIZE or $DIMSCALE.
TEST(DimensionStyles, NoEntityReadTakesTheHeadersValuesForNewOnes) {
  const std::string text = Lines(
      "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|9|$CLAYER|8|A|9|$CELTYPE|6|DASHED|9|$CECOLOR|62|1|9|$CELWEIGHT|370|50|"
      "9|$CELTSCALE|40|5.0|9|$TEXTSTYLE|7|B|9|$TEXTSIZE|40|7.0|9|$DIMSCALE|40|9.0|0|ENDSEC|"
      "0|SECTION|2|TABLES|0|TABLE|2|LTYPE|70|1|0|LTYPE|2|DASHED|70|0|3|dashed|72|65|73|2|40|1.5|49|1.0|49|-0.5|"
      "0|ENDTAB|0|TABLE|2|LAYER|70|1|0|LAYER|2|A|70|0|62|3|6|DASHED|0|ENDTAB|"
      "0|TABLE|2|STYLE|70|1|0|STYLE|2|B|70|0|40|0.0|41|0.5|50|0.0|71|0|42|7.0|3|txt|4||0|ENDTAB|0|ENDSEC|"
      "0|SECTION|2|ENTITIES|0|LINE|8|0|10|0|20|0|30|0|11|1|21|1|31|0|"
      "0|TEXT|8|0|10|0|20|0|30|0|1|t|0|MTEXT|8|0|10|0|20|0|30|0|1|m|"
      "0|DIMENSION|8|0|10|0|20|-5|30|0|11|5|21|-5|31|0|70|0|13|0|23|0|33|0|14|10|24|0|34|0|50|0|0|ENDSEC|0|EOF");
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, &report);
  ASSERT_NE(db, nullptr);
  // (The header's values are the drawing's, for new entities.)
  EXPECT_EQ(db->dimscale(), 9.0);
  EXPECT_EQ(db->celtscale(), 5.0);
  EXPECT_EQ(db->textsize(), 7.0);
  EXPECT_EQ(db->cecolor().colorIndex(), 1);
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, db->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  size_t entities = 0;
  for (ZcDbEntity* held : space->entities()) {
    ZcDbEntity* e = nullptr;
    ASSERT_EQ(zcdbOpenObject(e, held->objectId(), ZcDb::kForRead), Zcad::eOk);
    SCOPED_TRACE(e->isA()->name());
    ++entities;
    EXPECT_EQ(e->layer(), "0");
    EXPECT_EQ(e->linetype(), "ByLayer");
    EXPECT_TRUE(e->color().isByLayer());
    EXPECT_EQ(e->lineWeight(), ZcDb::kLnWtByLayer);
    EXPECT_EQ(e->linetypeScale(), 1.0);
    if (auto* t = ZcDbText::cast(e)) {
      EXPECT_EQ(t->textStyleName(), "Standard");
      EXPECT_EQ(t->height(), 2.5);
      EXPECT_EQ(t->widthFactor(), 1.0);
    }
    if (auto* m = ZcDbMText::cast(e)) {
      EXPECT_EQ(m->textStyleName(), "Standard");
      EXPECT_EQ(m->textHeight(), 2.5);
    }
    if (auto* d = ZcDbDimension::cast(e)) {
      EXPECT_TRUE(d->styleValues() == DimensionValues());
    }
    e->close();
  }
  space->close();
  EXPECT_EQ(entities, 4u);
}

}  // namespace

// Entities follow a transform with what they hold: the extended data the
// format says moves with its entity (a world position, displacement and
// direction, a distance and a scale factor), and a move changes nothing but
// points. Fixture moved-kinds.dxf (written by ezdxf): one entity of every
// kind the host models (its aligned dimension, which ezdxf writes as a
// rotated one, made an aligned one), angles and tilted normals among them, each (and a
// polyline's vertices, a reference's attribute) with the same extended data.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing_text.h"
#include "host/host.h"

namespace {

using kvx::host::DxfReadReport;
using kvx::host::testing::Fixture;
using kvx::host::testing::Save;

constexpr double kPi = 3.141592653589793;

std::unique_ptr<ZcDbDatabase> Open(const std::string& text) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
  EXPECT_NE(db, nullptr) << report.error;
  return db;
}

// Transforms every entity of model space through the database interface;
// the status of each, by its handle.
std::map<std::string, Zcad::ErrorStatus> TransformAll(ZcDbDatabase& db, const ZcGeMatrix3d& xform) {
  std::map<std::string, Zcad::ErrorStatus> statuses;
  ZcDbBlockTableRecord* model = nullptr;
  EXPECT_EQ(zcdbOpenObject(model, db.modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  std::vector<ZcDbObjectId> ids;
  for (ZcDbEntity* e : model->entities()) ids.push_back(e->objectId());
  model->close();
  for (ZcDbObjectId id : ids) {
    ZcDbEntity* e = nullptr;
    EXPECT_EQ(zcdbOpenObject(e, id, ZcDb::kForWrite), Zcad::eOk);
    if (ZcDbKeptEntity::cast(e) == nullptr) statuses[e->objectHandle().ascii()] = e->transformBy(xform);
    e->close();
  }
  return statuses;
}

// Opens every entity of model space and what follows it for write, changing
// nothing: a save writes each anew from what it holds.
void TouchAll(ZcDbDatabase& db) {
  std::vector<ZcDbObjectId> ids;
  ZcDbBlockTableRecord* model = nullptr;
  EXPECT_EQ(zcdbOpenObject(model, db.modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  for (ZcDbEntity* e : model->entities()) {
    ids.push_back(e->objectId());
    std::unique_ptr<ZcDbObjectIterator> followers;
    if (auto* pline = ZcDb2dPolyline::cast(e)) followers.reset(pline->vertexIterator());
    if (auto* ref = ZcDbBlockReference::cast(e)) followers.reset(ref->attributeIterator());
    if (followers)
      for (followers->start(); !followers->done(); followers->step()) ids.push_back(followers->objectId());
  }
  model->close();
  for (ZcDbObjectId id : ids) {
    ZcDbObject* object = nullptr;
    EXPECT_EQ(zcdbOpenObject(object, id, ZcDb::kForWrite), Zcad::eOk);
    object->close();
  }
}

// The extended data of the application KVXMOVE (past its name) of an
// entity of model space or of what follows it (a polyline's vertices, a
// reference's attributes), by its handle: its class, the handle of the
// entity of model space it stands in, its values.
struct XData {
  std::string kind, entity;
  std::vector<resbuf> values;
};
std::map<std::string, XData> XDataOfAll(ZcDbDatabase& db) {
  std::map<std::string, XData> all;
  auto take = [&](const ZcDbEntity* e, const std::string& entity) {
    resbuf* xdata = e->xData("KVXMOVE");
    if (xdata == nullptr) return;
    XData& x = all[e->objectHandle().ascii()];
    x = XData{e->isA()->name(), entity, {}};
    for (const resbuf* rb = xdata->rbnext; rb != nullptr; rb = rb->rbnext) {
      x.values.push_back(*rb);
      x.values.back().rbnext = nullptr;
      if (rb->restype == 1000) x.values.back().resval.rstring = nullptr;  // (freed below)
    }
    zcutRelRb(xdata);
  };
  ZcDbBlockTableRecord* model = nullptr;
  EXPECT_EQ(zcdbOpenObject(model, db.modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  for (ZcDbEntity* e : model->entities()) {
    ZcDbEntity* opened = nullptr;
    EXPECT_EQ(zcdbOpenObject(opened, e->objectId(), ZcDb::kForRead), Zcad::eOk);
    const std::string handle = opened->objectHandle().ascii();
    take(opened, handle);
    std::unique_ptr<ZcDbObjectIterator> followers;
    if (auto* pline = ZcDb2dPolyline::cast(opened)) followers.reset(pline->vertexIterator());
    if (auto* ref = ZcDbBlockReference::cast(opened)) followers.reset(ref->attributeIterator());
    if (followers)
      for (followers->start(); !followers->done(); followers->step()) {
        ZcDbEntity* follower = nullptr;
        EXPECT_EQ(zcdbOpenObject(follower, followers->objectId(), ZcDb::kForRead), Zcad::eOk);
        take(follower, handle);
        follower->close();
      }
    opened->close();
  }
  model->close();
  return all;
}

ZcGeVector3d VectorOf(const resbuf& rb) { return ZcGeVector3d(rb.resval.rpoint[0], rb.resval.rpoint[1], rb.resval.rpoint[2]); }

void ExpectNear(const ZcGeVector3d& actual, const ZcGeVector3d& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

// The transforms every kind is tried with: a move, a turn, a scale, mirrors
// about the x axis, a line parallel to the y axis and a slanted line, and a
// stretch (which the kinds that cannot follow it refuse).
struct Transform {
  const char* what;
  ZcGeMatrix3d xform;
};
std::vector<Transform> Transforms() {
  const ZcGeVector3d slanted(std::cos(kPi / 6), std::sin(kPi / 6), 0.0);
  return {
      {"move", ZcGeMatrix3d::translation(ZcGeVector3d(7.0, -3.0, 2.0))},
      {"turn", ZcGeMatrix3d::rotation(kPi / 6, ZcGeVector3d::kZAxis, ZcGePoint3d(2.0, 1.0, 0.0))},
      {"scale", ZcGeMatrix3d::scaling(2.5, ZcGePoint3d(1.0, 1.0, 0.0))},
      {"mirror about the x axis", ZcGeMatrix3d::mirroring(ZcGePlane(ZcGePoint3d::kOrigin, ZcGeVector3d::kYAxis))},
      {"mirror about x = 5", ZcGeMatrix3d::mirroring(ZcGePlane(ZcGePoint3d(5.0, 0.0, 0.0), ZcGeVector3d::kXAxis))},
      {"mirror about a slanted line",
       ZcGeMatrix3d::mirroring(ZcGePlane(ZcGePoint3d(2.0, 1.0, 0.0), ZcGeVector3d::kZAxis.crossProduct(slanted)))},
      {"stretch", ZcGeMatrix3d().setToScaling(ZcGeScale3d(3.0, 1.0, 1.0))},
  };
}

// Every kind the fixture holds carries its extended data through each
// transform of the table, read back from the saved file: the world
// position as a point, the displacement as a vector, the direction turned
// and mirrored but not scaled, the distance and the scale factor times the
// scale; a plain point (1010) and a plain real (1040) stay where they
// are. A kind that refuses a transform (a stretch) keeps its data as read.
TEST(ATransform, CarriesTheExtendedDataOfEveryKindAsTheFormatSays) {
  const std::string text = Fixture("moved-kinds.dxf");
  ASSERT_FALSE(text.empty());
  const std::set<std::string> kinds = {"ZcDbLine",           "ZcDbCircle",         "ZcDbArc",
                                       "ZcDbPolyline",       "ZcDb2dPolyline",     "ZcDb2dVertex",
                                       "ZcDbText",           "ZcDbMText",          "ZcDbBlockReference",
                                       "ZcDbAttribute",      "ZcDbMInsertBlock",   "ZcDbHatch",
                                       "ZcDbRotatedDimension", "ZcDbAlignedDimension", "ZcDb3PointAngularDimension"};
  for (const Transform& c : Transforms()) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ZcDbDatabase> db = Open(text);
    ASSERT_NE(db, nullptr);
    const auto before = XDataOfAll(*db);
    std::set<std::string> found;
    for (const auto& [handle, x] : before) found.insert(x.kind);
    ASSERT_EQ(found, kinds);
    std::map<std::string, Zcad::ErrorStatus> statuses = TransformAll(*db, c.xform);
    std::unique_ptr<ZcDbDatabase> saved = Open(Save(*db));
    ASSERT_NE(saved, nullptr);
    const auto after = XDataOfAll(*saved);
    const double scale = c.xform.scale();
    for (const auto& [handle, was] : before) {
      SCOPED_TRACE(was.kind + " " + handle);
      ASSERT_EQ(after.count(handle), 1u);
      const std::vector<resbuf>& now = after.at(handle).values;
      ASSERT_EQ(now.size(), was.values.size());
      // (A vertex and an attribute follow the entity they stand in.)
      const Zcad::ErrorStatus es = statuses[was.entity];
      EXPECT_TRUE(es == Zcad::eOk || es == Zcad::eCannotScaleNonUniformly) << zcadErrorStatusText(es);
      for (size_t i = 0; i < now.size(); ++i) {
        const resbuf& read = was.values[i];
        SCOPED_TRACE(read.restype);
        ASSERT_EQ(now[i].restype, read.restype);
        const ZcGeVector3d v = VectorOf(read);
        switch (es == Zcad::eOk ? read.restype : 0) {
          case 1011: ExpectNear(VectorOf(now[i]), (c.xform * ZcGePoint3d(v.x, v.y, v.z)).asVector()); break;
          case 1012: ExpectNear(VectorOf(now[i]), ZcGeVector3d(v).transformBy(c.xform)); break;
          case 1013: ExpectNear(VectorOf(now[i]), ZcGeVector3d(v).transformBy(c.xform).normal() * v.length()); break;
          case 1041:
          case 1042: EXPECT_NEAR(now[i].resval.rreal, read.resval.rreal * scale, 1e-9); break;
          case 1040: EXPECT_EQ(now[i].resval.rreal, read.resval.rreal); break;
          case 1070: EXPECT_EQ(now[i].resval.rint, read.resval.rint); break;
          case 1000: break;
          default:  // (1010; and every point of a record that refused the transform)
            if (read.restype >= 1010 && read.restype <= 1013) {
              ExpectNear(VectorOf(now[i]), v);
            } else if (read.restype >= 1040 && read.restype <= 1042) {
              EXPECT_EQ(now[i].resval.rreal, read.resval.rreal);
            }
            break;
        }
      }
    }
  }
}

// What ezdxf_image.py finds of a saved drawing against the drawing as it
// was read, transformed by `xform` but for the entities `refused`: a line
// per entity ("handle kind pieces deviation", or "handle kind failed
// why"); none without ezdxf.
std::vector<std::string> EzdxfImage(const std::string& read, const std::string& saved, const ZcGeMatrix3d& xform,
                                    const std::set<std::string>& refused) {
  const std::string files[2] = {TempPath("image-read.dxf"), TempPath("image-saved.dxf")};
  std::ofstream(files[0], std::ios::binary) << read;
  std::ofstream(files[1], std::ios::binary) << saved;
  std::ostringstream command;
  command.precision(17);
  command << "ezdxf_image.py " << files[0] << " " << files[1];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) command << " " << xform.entry[r][c];
  for (const std::string& handle : refused) command << " " << handle;
  std::string output;
  const int status = kvx::host::testing::RunScript(command.str(), output);
  for (const std::string& file : files) std::remove(file.c_str());
  if (status == 77) return {};
  EXPECT_EQ(status, 0) << output;
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every kind under each transform of the table is the image ezdxf makes of
// it: ezdxf explodes each entity as read (a block reference into its
// block's entities, a multiple insert copy by copy, a dimension into its
// picture), transforms the pieces and flattens them to points, and each
// point lies on the line of the entity the host transformed, saved and
// exploded the same way, and the other way round. A mirrored block
// reference is its block's mirror image, each copy of a multiple insert
// where the mirror takes it. An entity that refused the transform is as it
// was read.
TEST(ATransform, GivesEveryKindTheImageEzdxfGives) {
  const std::string text = Fixture("moved-kinds.dxf");
  ASSERT_FALSE(text.empty());
  for (const Transform& c : Transforms()) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ZcDbDatabase> db = Open(text);
    ASSERT_NE(db, nullptr);
    std::set<std::string> refused;
    for (const auto& [handle, es] : TransformAll(*db, c.xform)) {
      if (es == Zcad::eOk) continue;
      EXPECT_EQ(es, Zcad::eCannotScaleNonUniformly) << handle;
      EXPECT_FALSE(c.xform.isUniScaledOrtho()) << handle;
      refused.insert(handle);
    }
    const std::vector<std::string> lines = EzdxfImage(text, Save(*db), c.xform, refused);
    if (lines.empty()) GTEST_SKIP() << "python3-ezdxf is not installed";
    EXPECT_EQ(lines.size(), 16u);
    for (const std::string& line : lines) {
      std::istringstream fields(line);
      std::string handle, kind, pieces;
      double deviation = HUGE_VAL;
      fields >> handle >> kind >> pieces >> deviation;
      EXPECT_NE(pieces, "failed") << line;
      EXPECT_LT(deviation, 1e-2) << line;
    }
  }
}

// A transform whose result would leave the number range is refused by
// every kind, and nothing of any entity (its points, sizes and extended
// data, a polyline's vertices, a reference's attributes) changed: the save
// is the one of the drawing as read, each entity written anew, byte for
// byte. Past the range: a point scaled beyond it, a distance of the
// extended data (1041, at 1e308 here) scaled beyond it while the points
// stay small, and a matrix that holds no number.
TEST(ATransform, PastTheNumberRangeIsRefusedByEveryKindAndChangesNothing) {
  const std::string text = Fixture("moved-kinds.dxf");
  ASSERT_FALSE(text.empty());
  std::string farDistances = text;
  for (size_t at = 0; (at = farDistances.find("1041\n7.5\n", at)) != std::string::npos; at += 5)
    farDistances.replace(at + 5, 3, "1e308");
  ZcGeMatrix3d notANumber = ZcGeMatrix3d::rotation(kPi / 3, ZcGeVector3d::kZAxis);
  notANumber.entry[0][3] = std::nan("");
  // (A drawing scaled up by 1e154 first, which it follows, and then again.)
  const ZcGeMatrix3d far = ZcGeMatrix3d::scaling(1e154);
  const struct {
    const char* what;
    const std::string& drawing;
    ZcGeMatrix3d first, xform;
  } cases[] = {
      {"points scaled past the range", text, far, far},
      {"distances scaled past the range", farDistances, ZcGeMatrix3d(),
       ZcGeMatrix3d::scaling(2.0, ZcGePoint3d(3.0, 3.0, 0.0))},
      {"a matrix that holds no number", text, ZcGeMatrix3d(), notANumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<ZcDbDatabase> still = Open(c.drawing), db = Open(c.drawing);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(db, nullptr);
    for (ZcDbDatabase* each : {still.get(), db.get()})
      for (const auto& [handle, es] : TransformAll(*each, c.first)) ASSERT_EQ(es, Zcad::eOk) << handle;
    TouchAll(*still);
    const std::map<std::string, Zcad::ErrorStatus> statuses = TransformAll(*db, c.xform);
    EXPECT_EQ(statuses.size(), 16u);
    for (const auto& [handle, es] : statuses) EXPECT_EQ(es, Zcad::eInvalidInput) << handle;
    TouchAll(*db);
    EXPECT_EQ(Save(*db), Save(*still));
  }
}

// A polyline with an arc (a bulge) cannot follow a stretch, whether its
// vertices are its own (LWPOLYLINE) or objects of their own (POLYLINE): it
// refuses, and its points stay. Without an arc it follows.
TEST(ATransform, StretchingAPolylineWithAnArcIsRefused) {
  const ZcGeMatrix3d stretch = ZcGeMatrix3d().setToScaling(ZcGeScale3d(1.0, 2.0, 1.0));
  for (double bulge : {1.0, 0.0}) {
    SCOPED_TRACE(bulge);
    const Zcad::ErrorStatus expected = bulge != 0.0 ? Zcad::eCannotScaleNonUniformly : Zcad::eOk;
    const double y = bulge != 0.0 ? 3.0 : 6.0;
    ZcDbPolyline light;
    light.addVertexAt(0, ZcGePoint2d(0.0, 3.0), bulge);
    light.addVertexAt(1, ZcGePoint2d(10.0, 3.0));
    EXPECT_EQ(light.transformBy(stretch), expected);
    ZcGePoint3d p;
    light.getPointAt(1, p);
    EXPECT_EQ(p, ZcGePoint3d(10.0, y, 0.0));
    ZcDb2dPolyline pline;
    pline.appendVertex(new ZcDb2dVertex(ZcGePoint3d(0.0, 3.0, 0.0), bulge));
    pline.appendVertex(new ZcDb2dVertex(ZcGePoint3d(10.0, 3.0, 0.0)));
    EXPECT_EQ(pline.transformBy(stretch), expected);
    pline.getEndPoint(p);
    EXPECT_EQ(p, ZcGePoint3d(10.0, y, 0.0));
  }
}

// The records of a saved drawing's section ENTITIES by
// their handles: each its kind and its groups, code and value (trimmed).
using Groups = std::vector<std::pair<int, std::string>>;
std::map<std::string, std::pair<std::string, Groups>> EntitiesByHandle(const std::string& text) {
  std::map<std::string, std::pair<std::string, Groups>> records;
  std::istringstream in(text);
  std::string code, value, handle, type, section;
  Groups groups;
  auto trim = [](std::string s) {
    s.erase(0, s.find_first_not_of(" \r"));
    s.erase(s.find_last_not_of(" \r") + 1);
    return s;
  };
  while (std::getline(in, code) && std::getline(in, value)) {
    const int c = std::stoi(trim(code));
    if (c == 0) {
      if (!handle.empty() && section == "ENTITIES")
        records[handle] = {type, groups};
      handle.clear();
      groups.clear();
      type = trim(value);
      continue;
    }
    if (type == "SECTION" && c == 2) section = trim(value);
    if (c == 5 && handle.empty()) handle = trim(value);
    groups.emplace_back(c, trim(value));
  }
  return records;
}

// A move changes nothing of an entity but its points, to the last bit: an
// arc's angles, a text's, a reference's and a dimension's rotation, a
// hatch's pattern, a tilted normal, sizes and the extended data but its
// world position. Saved as the model holds it (each entity opened for
// write, so written anew) and after a move by (7.25, -3.5, 0.5), every
// record holds the same groups, each the same text but the points, which
// moved by as much (in an entity on the world's plane).
TEST(AMove, ChangesNothingButPoints) {
  const std::string text = Fixture("moved-kinds.dxf");
  ASSERT_FALSE(text.empty());
  const ZcGeVector3d by(7.25, -3.5, 0.5);
  std::string saved[2];
  for (int moved = 0; moved < 2; ++moved) {
    std::unique_ptr<ZcDbDatabase> db = Open(text);
    ASSERT_NE(db, nullptr);
    if (moved) {
      for (const auto& [handle, es] : TransformAll(*db, ZcGeMatrix3d::translation(by)))
        EXPECT_EQ(es, Zcad::eOk) << handle;
    } else {
      TouchAll(*db);
    }
    saved[moved] = Save(*db);
  }
  const auto still = EntitiesByHandle(saved[0]), after = EntitiesByHandle(saved[1]);
  ASSERT_EQ(after.size(), still.size());
  size_t angles = 0, points = 0;
  for (const auto& [handle, record] : still) {
    const auto& [type, groups] = record;
    SCOPED_TRACE(type + " " + handle);
    ASSERT_EQ(after.count(handle), 1u);
    const Groups& moved = after.at(handle).second;
    ASSERT_EQ(moved.size(), groups.size());
    bool flat = true;
    for (const auto& [code, value] : groups) flat = flat && code != 210;
    for (size_t i = 0; i < groups.size(); ++i) {
      const int code = groups[i].first;
      ASSERT_EQ(moved[i].first, code);
      // (Points: 10 to 18 and their y and z, 38 an elevation, 1011 a world
      // position; but an MTEXT's 11, its direction, a 2D polyline's 10
      // and 20, which hold nothing (its 30 is its elevation, which moves),
      // its vertices' 30, their height above that elevation, and a
      // three-point angular dimension's 16, which says nothing.)
      const int axis = code >= 1000 ? (code - 1011) / 10 : (code - 10) / 10;
      const bool point = (code >= 10 && code <= 38 && code % 10 <= 8 && !(type == "MTEXT" && code % 10 == 1) &&
                          !(type == "POLYLINE" && (code == 10 || code == 20)) && !(type == "VERTEX" && code == 30) && !(type == "DIMENSION" && code % 10 == 6)) ||
                         code == 1011 || code == 1021 || code == 1031;
      if (!point) {
        EXPECT_EQ(moved[i].second, groups[i].second) << "group " << code;
        angles += code >= 50 && code <= 53;
        continue;
      }
      if (!flat) continue;
      const double shift = code == 38 ? by.z : axis == 0 ? by.x : axis == 1 ? by.y : by.z;
      EXPECT_NEAR(std::stod(moved[i].second), std::stod(groups[i].second) + shift, 1e-9) << "group " << code;
      ++points;
    }
  }
  EXPECT_GT(angles, 10u);
  EXPECT_GT(points, 50u);
}

}  // namespace

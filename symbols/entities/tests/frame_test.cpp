// The symbol frame: registration, the scale rule, filing of base points and
// the common grips and snaps, on a probe class; and the plane geometry.
#include <cmath>
#include <limits>
#include <map>

#include "symbol_fixture.h"
#include "symbols/KvxSymbol.h"
#include "symbols/MirtolClient.h"

namespace {

using namespace kvx::symtest;
// The expected angles use the same pi constant as the code under test.
constexpr double kPi = MirtolClient::kPi;

// The smallest symbol: the frame alone.
class FrameProbe : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(FrameProbe)
};
// Registers the probe with DXF name FRAMEPROBE and the 1 that the registration test checks.
KVX_DEFINE_SYMBOL_MEMBERS(FrameProbe, "FRAMEPROBE", 1)

class FrameTest : public SymbolDrawing {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    // rxInit runs in every SetUp. The registration test shows that a repeated call changes
    // nothing.
    FrameProbe::rxInit();
  }
  // The probe with the points A, B, C.
  FrameProbe probe;
  // Keys 1, 2 and 3 get A(1, 2), B(3, 4) and C(5, 6).
  void Fill() { SetPoints(probe.GetBasePoints(), {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}}); }
};

// Every result must lie in [0, 2π). The cases show that -0.0 for y gives π rather than -π, and
// that coincident points and a NaN coordinate both give 0.
TEST(MirtolClientTest, DirectionAngleQuadrantsAndEdges) {
  struct Case { double x1, y1, x2, y2, angle; } cases[] = {
      {0, 0, 0, 5, kPi / 2},      {0, 0, 0, -5, 3 * kPi / 2}, {0, 0, -5, 0, kPi},
      {0, 0, -1, -1, 5 * kPi / 4}, {0, 0, 1, -1, 7 * kPi / 4}, {3, 4, 3, 4, 0.0},
      {0, 0, 5, 0, 0.0},          {0, 0, -5, -0.0, kPi},      {0, 0, 1, 1, kPi / 4},
      {0, 0, 0, 0, 0.0},          {0, 0, std::nan(""), 1, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x2 << "," << c.y2);
    double a = MirtolClient::DirectionAngle(c.x1, c.y1, c.x2, c.y2);
    EXPECT_NEAR(a, c.angle, 1e-12);
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2 * kPi);
  }
}

// The rotations are checked to 1e-12 and the rest exactly. The distance 5 comes from the 3-4-5
// triangle, and the dot product 11 is 1·3 + 2·4.
TEST(MirtolClientTest, RotationsDistancesAndIntersections) {
  EXPECT_NEAR(MirtolClient::RotatedX(10, 5, 0, kPi / 2), 10, 1e-12);
  EXPECT_NEAR(MirtolClient::RotatedY(20, 5, 0, kPi / 2), 25, 1e-12);
  EXPECT_NEAR(MirtolClient::RotatedX(0, 0, 2, kPi / 2), -2, 1e-12);
  EXPECT_EQ(MirtolClient::DegToRad(180), kPi);
  EXPECT_EQ(MirtolClient::DegToRad(-90), -kPi / 2);
  EXPECT_EQ(MirtolClient::Distance2d(0, 0, 3, 4), 5.0);
  EXPECT_EQ(MirtolClient::CrossProduct2d(1, 0, 0, 1), 1.0);
  EXPECT_EQ(MirtolClient::DotProduct2d(1, 2, 3, 4), 11.0);

  // The first intersection takes z = 7 from the second line.
  ZcGePoint3d out(9, 9, 9);
  ASSERT_TRUE(MirtolClient::IntersectLines({0, 0, 0}, {10, 0, 0}, {5, -5, 7}, {5, 5, 7}, &out));
  ExpectPoint(out, 5, 0, 7);
  ASSERT_TRUE(MirtolClient::IntersectLines({0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {10, 0, 0}, &out));
  ExpectPoint(out, 5, 5, 0);
  // Resetting out to (9, 9, 9) lets the last check show that a failed intersection leaves out
  // unwritten.
  out.set(9, 9, 9);
  // The lines y = 0 and y = 5 are parallel and give false.
  EXPECT_FALSE(MirtolClient::IntersectLines({0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 5, 0}, &out));
  // Perpendicular but too short to tell from parallel: det is -5e-7.
  EXPECT_FALSE(MirtolClient::IntersectLines({0, 0, 0}, {0.001, 0, 0}, {0, 0, 0}, {0, 0.0005, 0}, &out));
  ExpectPoint(out, 9, 9, 9);
}

// A created probe casts to itself and to an entity but not to text. A cast of null or of a line
// gives null.
TEST_F(FrameTest, RegistersOnceUnderTheEntityBase) {
  ZcRxClass* cls = FrameProbe::desc();
  ASSERT_NE(cls, nullptr);
  ExpectSymbolClass(*cls, "FrameProbe", "FRAMEPROBE", 1);
  FrameProbe::rxInit();  // already registered: nothing changes
  EXPECT_EQ(FrameProbe::desc(), cls);
  EXPECT_EQ(zcrxClassDictionary()->at("FrameProbe"), cls);

  // The host builds symbols through the pseudo-constructor and deletes them through the deleter.
  ZcRxObject* made = cls->create();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->isA(), cls);
  EXPECT_EQ(FrameProbe::cast(made), made);
  EXPECT_NE(ZcDbEntity::cast(made), nullptr);
  EXPECT_EQ(ZcDbText::cast(made), nullptr);
  EXPECT_EQ(FrameProbe::cast(nullptr), nullptr);
  cls->destroy(made);

  ZcDbLine line;
  EXPECT_EQ(FrameProbe::cast(&line), nullptr);
}

// A different descriptor under the probe's name makes rxInit throw. Restoring the original
// descriptor and calling rxInit again leaves the dictionary as later tests expect.
TEST_F(FrameTest, AnotherDescriptorUnderTheSameNameStopsTheHost) {
  ZcRxClass* mine = FrameProbe::desc();
  ZcRxClass* stranger = newZcRxClass("FrameProbeStranger", "GxDbEntity");
  zcrxClassDictionary()->atPut("FrameProbe", stranger);
  EXPECT_THROW(FrameProbe::rxInit(), ZcRxFatalError);
  zcrxClassDictionary()->atPut("FrameProbe", mine);
  deleteZcRxClass(stranger);
  FrameProbe::rxInit();
  EXPECT_EQ(zcrxClassDictionary()->at("FrameProbe"), mine);
}

// Zero, negative, NaN and -inf are all stored as 1, while any positive value is kept, even 0.001.
// A bare KvxSymbol follows the same rule.
TEST_F(FrameTest, ScaleRule) {
  struct Case { double given, stored; } cases[] = {
      {0.0, 1.0}, {-2.5, 1.0}, {std::nan(""), 1.0}, {0.001, 0.001}, {2.0, 2.0},
      {-std::numeric_limits<double>::infinity(), 1.0},
  };
  for (const Case& c : cases) {
    probe.SetScale(c.given);
    EXPECT_EQ(probe.GetScale(), c.stored) << c.given;
  }
  KvxSymbol bare;
  bare.SetScale(-1.0);
  EXPECT_EQ(bare.GetScale(), 1.0);
}

// Counts that a corrupt drawing carries fail the read; a count beyond the
// stream ends with the stream. Keys are 1 … count whatever was written.
TEST(FilingTest, ListsReadBackUnderKeysOneToCount) {
  // Read as signed, a negative count fails with eFilerError. Read as unsigned, -1 becomes
  // 4294967295 and the read runs off the three strings, giving eEndOfFile, as a count of 4 also
  // does.
  struct Case { int64_t count; Zcad::ErrorStatus asSigned, asUnsigned; } cases[] = {
      {3, Zcad::eOk, Zcad::eOk},
      {-1, Zcad::eFilerError, Zcad::eEndOfFile},
      {std::numeric_limits<int32_t>::min(), Zcad::eFilerError, Zcad::eEndOfFile},
      {std::numeric_limits<int32_t>::max(), Zcad::eEndOfFile, Zcad::eEndOfFile},
      {4, Zcad::eEndOfFile, Zcad::eEndOfFile},  // one more than the stream holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    kvx::host::ItemFiler asSigned, asUnsigned;
    asSigned.writeInt32(static_cast<int32_t>(c.count));
    asUnsigned.writeUInt32(static_cast<uint32_t>(c.count));
    // The three strings include one with a '|' and an empty one, and the check expects "b|c" back
    // whole under key 2.
    for (const char* text : {"a", "b|c", ""}) {
      asSigned.writeString(text);
      asUnsigned.writeString(text);
    }
    asSigned.rewind();
    asUnsigned.rewind();
    std::map<DWORD, ZcString> fromSigned, fromUnsigned;
    kvx::sym::ReadList<int32_t>(&asSigned, fromSigned);
    kvx::sym::ReadList<uint32_t>(&asUnsigned, fromUnsigned);
    EXPECT_EQ(asSigned.filerStatus(), c.asSigned);
    EXPECT_EQ(asUnsigned.filerStatus(), c.asUnsigned);
    if (c.asSigned == Zcad::eOk) {
      ASSERT_EQ(fromSigned.size(), 3u);
      EXPECT_STREQ(fromSigned.at(2), "b|c");
      EXPECT_EQ(fromSigned.rbegin()->first, 3u);
    }
  }
}

TEST_F(FrameTest, GripsSnapsAndTransformFollowTheBasePoints) {
  Fill();
  ZcGePoint3dArray grips;
  ZcDbIntArray modes, ids;
  ASSERT_EQ(probe.getGripPoints(grips, modes, ids), Zcad::eOk);
  ASSERT_EQ(grips.length(), 3);
  ExpectPoint(grips[0], 1, 2);
  ExpectPoint(grips[2], 5, 6);

  // Grip positions that name no base point change nothing and insert nothing.
  ZcDbIntArray indices;
  // Grip index i names key i + 1, so index 2 moves key 3 from (5, 6) to (10, 6). Indices -1, 3 and
  // 40 name no key.
  for (int i : {2, -1, 3, 40}) indices.append(i);
  EXPECT_EQ(probe.moveGripPointsAt(indices, ZcGeVector3d(5, 0, 0)), Zcad::eOk);
  ASSERT_EQ(probe.GetBasePoints().size(), 3u);
  ExpectPoint(probe.GetBasePoints().at(3), 10, 6);
  ExpectPoint(probe.GetBasePoints().at(1), 1, 2);

  // The new-positions form moves every listed grip to its new place.
  ZcGePoint3dArray moved;
  probe.getGripPoints(moved);
  moved[0] = {0, 0, 0};
  moved[1] = {30, 40, 0};
  ZcDbIntArray both;
  both.append(0);
  both.append(1);
  both.append(7);
  // Index 7 is ignored, so key 3 keeps (10, 6).
  EXPECT_EQ(probe.moveGripPointsAt(moved, both), Zcad::eOk);
  ExpectPoint(probe.GetBasePoints().at(1), 0, 0);
  ExpectPoint(probe.GetBasePoints().at(2), 30, 40);
  ExpectPoint(probe.GetBasePoints().at(3), 10, 6);

  ZcGePoint3dArray snaps;
  ZcGeMatrix3d m;
  // End gives point 1 alone. In edit mode, this form adds nothing for End or Cen.
  probe.getOsnapPoints(ZcDb::kOsModeEnd, 0, {}, {}, m, m, snaps);
  ASSERT_EQ(snaps.length(), 1);
  ExpectPoint(snaps[0], 0, 0);
  probe.SetOnEdit(true);
  snaps.removeAll();
  probe.getOsnapPoints(ZcDb::kOsModeEnd, 0, {}, {}, m, m, snaps);
  EXPECT_EQ(snaps.length(), 0);
  probe.getOsnapPoints(ZcDb::kOsModeCen, 0, {}, {}, m, m, snaps);
  EXPECT_EQ(snaps.length(), 0);

  ZcDbIntArray geomIds;
  // This form still gives point 1 in edit mode, and it gives nothing for a probe with no points.
  probe.getOsnapPoints(ZcDb::kOsModeCen, 0, {}, {}, ZcGeFastTransform(), snaps, geomIds, m);
  ASSERT_EQ(snaps.length(), 1);
  ExpectPoint(snaps[0], 0, 0);
  FrameProbe empty;
  snaps.removeAll();
  empty.getOsnapPoints(ZcDb::kOsModeCen, 0, {}, {}, ZcGeFastTransform(), snaps, geomIds, m);
  EXPECT_EQ(snaps.length(), 0);

  // Scaling by 2 moves point 2 from (30, 40) to (60, 80) and keeps the scale of 2.5.
  probe.SetScale(2.5);
  EXPECT_EQ(probe.transformBy(ZcGeMatrix3d::scaling(2.0)), Zcad::eOk);
  ExpectPoint(probe.GetBasePoints().at(2), 60, 80);
  EXPECT_EQ(probe.GetScale(), 2.5);
}

// A bare symbol draws nothing yet returns true. Its transformBy succeeds without moving points,
// and it has no grips.
TEST_F(FrameTest, BareSymbolFilesAndDoesNothingOfItsOwn) {
  KvxSymbol::rxInit();
  KvxSymbol bare;
  SetPoints(bare.GetBasePoints(), {{1, 1, 0}});
  bare.SetSubty(7);
  EXPECT_TRUE(bare.worldDraw(nullptr));
  EXPECT_EQ(bare.transformBy(ZcGeMatrix3d::translation({5, 0, 0})), Zcad::eOk);
  ExpectPoint(bare.GetBasePoints().at(1), 1, 1);
  ZcGePoint3dArray grips;
  bare.getGripPoints(grips);
  EXPECT_EQ(grips.length(), 0);

  kvx::host::ItemFiler filer, entityOnly;
  bare.dwgOutFields(&filer);
  bare.ZcDbEntity::dwgOutFields(&entityOnly);
  // The same item count as the entity base alone shows that the bare symbol files nothing of its
  // own, and its DXF groups carry no "KvxSymbol" marker.
  EXPECT_EQ(filer.items().size(), entityOnly.items().size());
  kvx::host::DxfGroupFiler dxf;
  bare.dxfOutFields(&dxf);
  for (const auto& group : dxf.groups()) EXPECT_STRNE(group.text.c_str(), "KvxSymbol");
}

}  // namespace

// The catalog proxy entity: its registration, outline, scope points, snaps,
// filing, class id, and a drawing file that holds one.
#include <gtest/gtest.h>

#include <fstream>

#include "host_fixture.h"
#include "objects/KvxDrawObjectProxy.h"
#include "test_root.h"
#include "win/registry.h"

namespace {

// Each test registers the proxy class after the host drawing is set up and removes it before that
// drawing is torn down, so every test starts with the class freshly registered.
class Proxy : public HostDrawing {
 protected:
  void SetUp() override {
    HostDrawing::SetUp();
    kvx::belvik::InitProxyEntityClass();
  }
  void TearDown() override {
    kvx::belvik::RemoveProxyEntityClass();
    HostDrawing::TearDown();
  }
  // ApplyScopes takes eight points; handing it the unit square twice makes scopes 1 to 4 and 5 to
  // 8 the same corners, so Scope(3) and Scope(7) are both (1, 1, 0).
  static void Square(KvxDrawObjectProxy& proxy) {
    const ZcGePoint3d a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
    proxy.ApplyScopes(a, b, c, d, a, b, c, d);
  }
};

TEST_F(Proxy, RegistersOnceUnderItsNamesAndRefusesAnotherDescriptor) {
  ZcRxClass* cls = KvxDrawObjectProxy::desc();
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(cls->name(), "KvxDrawObjectProxy");
  EXPECT_STREQ(cls->dxfName(), "KVXDRAWOBJECTPROXY");
  EXPECT_STREQ(cls->appName(), "\"KALVEXAPPLICATION\"");
  EXPECT_EQ(cls->proxyFlags(), 895);
  int dwg = 0, maintenance = 0;
  cls->getClassVersion(dwg, maintenance);
  EXPECT_EQ(dwg, 27);
  EXPECT_EQ(maintenance, 25);
  EXPECT_EQ(cls->myParent(), ZcDbEntity::desc());
  // Calling rxInit again while the descriptor is still registered leaves desc() pointing at the
  // same class.
  KvxDrawObjectProxy::rxInit();  // the same descriptor: nothing
  EXPECT_EQ(KvxDrawObjectProxy::desc(), cls);

  kvx::belvik::RemoveProxyEntityClass();
  EXPECT_EQ(KvxDrawObjectProxy::desc(), nullptr);
  KvxDrawObjectProxy::rxInit();
  deleteZcRxClass(KvxDrawObjectProxy::desc());
  // The remembered descriptor is gone; another one stands under the name (a
  // placeholder takes the old one's memory first).
  ZcRxClass* placeholder = newZcRxClass("KvxPlaceholder", "GxDbEntity");
  // A different class registered under the proxy's own name makes rxInit throw ZcRxFatalError
  // instead of taking it over; both classes are deleted afterwards, newest first.
  ZcRxClass* other = newZcRxClass("KvxDrawObjectProxy", "GxDbEntity");
  EXPECT_THROW(KvxDrawObjectProxy::rxInit(), ZcRxFatalError);
  deleteZcRxClass(other);
  deleteZcRxClass(placeholder);
}

// The outline is one polyline of nine points: the eight scope points, then the first again to
// close it, so a fresh proxy draws nine points at the origin.
TEST_F(Proxy, DrawsTheClosedOutlineThroughItsEightPoints) {
  KvxDrawObjectProxy fresh;
  auto outline = Draw(&fresh);
  ASSERT_EQ(outline.size(), 1u);
  ASSERT_EQ(outline[0].points.size(), 9u);
  for (const ZcGePoint3d& p : outline[0].points) EXPECT_EQ(p, ZcGePoint3d(0, 0, 0));

  Square(fresh);
  outline = Draw(&fresh);
  // With Square applied the nine points run round the unit square twice and end back at (0, 0).
  const double expected[9][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
  ASSERT_EQ(outline[0].points.size(), 9u);
  for (int i = 0; i < 9; ++i) ExpectPoint(outline[0].points[i], expected[i][0], expected[i][1]);
  EXPECT_EQ(outline[0].className, "KvxDrawObjectProxy");
}

// updateScope answers false whether or not it stores the point; keys 0 and 9 store nothing, which
// the loop shows because no scope point became p.
TEST_F(Proxy, OnlyScopePointsOneToEightTakeAPointAndTheAnswerIsAlwaysFalse) {
  KvxDrawObjectProxy proxy;
  Square(proxy);
  const ZcGePoint3d p(5, 6, 7);
  EXPECT_FALSE(proxy.updateScope(0, p));
  EXPECT_FALSE(proxy.updateScope(9, p));
  for (int i = 1; i <= 8; ++i) EXPECT_NE(proxy.Scope(i), p);
  EXPECT_FALSE(proxy.updateScope(3, p));
  EXPECT_EQ(proxy.Scope(3), p);
  // Copy construction carries the updated Scope(3) across, and assignment carries the untouched
  // Scope(2).
  KvxDrawObjectProxy copy(proxy);
  EXPECT_EQ(copy.Scope(3), p);
  KvxDrawObjectProxy assigned;
  assigned = proxy;
  EXPECT_EQ(assigned.Scope(2), ZcGePoint3d(1, 0, 0));
}

// Translation and scaling both report eOk yet leave every scope point as it was; there are no
// grips, and moving index 0 of the empty grip array leaves Scope(1) at the origin.
TEST_F(Proxy, NeitherTransformsNorGripsMoveItsPoints) {
  KvxDrawObjectProxy proxy;
  Square(proxy);
  EXPECT_EQ(proxy.transformBy(ZcGeMatrix3d::translation(ZcGeVector3d(5, 5, 0))), Zcad::eOk);
  EXPECT_EQ(proxy.transformBy(ZcGeMatrix3d::scaling(3.0, ZcGePoint3d(0, 0, 0))), Zcad::eOk);
  EXPECT_EQ(proxy.Scope(3), ZcGePoint3d(1, 1, 0));
  ZcGePoint3dArray grips;
  EXPECT_EQ(proxy.getGripPoints(grips), Zcad::eOk);
  EXPECT_EQ(grips.length(), 0);
  ZcDbIntArray indices;
  indices.append(0);
  EXPECT_EQ(proxy.moveGripPointsAt(grips, indices), Zcad::eOk);
  EXPECT_EQ(proxy.Scope(1), ZcGePoint3d(0, 0, 0));
}

TEST_F(Proxy, OffersItsFirstPointToTheCentreSnapOnly) {
  KvxDrawObjectProxy proxy;
  const ZcGePoint3d first(4, 2, 0);
  proxy.ApplyScopes(first, {}, {}, {}, {}, {}, {}, {});
  const ZcGeFastTransform view;
  const ZcGeMatrix3d identity;
  ZcGePoint3dArray snaps;
  ZcDbIntArray ids;
  // Calling through a ZcDbEntity reference reaches the overload that takes the fast transform, the
  // one that answers the centre snap with the first scope point.
  const ZcGeMatrix3d& insertion = identity;
  ZcDbEntity& entity = proxy;
  EXPECT_EQ(entity.getOsnapPoints(ZcDb::kOsModeCen, 0, first, first, view, snaps, ids, insertion), Zcad::eOk);
  ASSERT_EQ(snaps.length(), 1);
  EXPECT_EQ(snaps[0], first);
  for (ZcDb::OsnapMode mode : {ZcDb::kOsModeEnd, ZcDb::kOsModeMid, ZcDb::kOsModeIns}) {
    ZcGePoint3dArray none;
    entity.getOsnapPoints(mode, 0, first, first, view, none, ids, insertion);
    EXPECT_EQ(none.length(), 0);
  }
  ZcGePoint3dArray own;
  // The proxy's own overload, with two matrices, gives no snap points at all, even for the centre
  // mode.
  EXPECT_EQ(proxy.getOsnapPoints(ZcDb::kOsModeCen, 0, first, first, identity, identity, own), Zcad::eOk);
  EXPECT_EQ(own.length(), 0);
}

// The copy filer carries all eight scope points and the colour index through a write and a read.
TEST_F(Proxy, TheDrawingFilerKeepsThePointsAndDxfKeepsTheEntitysOwnData) {
  KvxDrawObjectProxy proxy;
  Square(proxy);
  proxy.updateScope(8, ZcGePoint3d(1.25, -3.5, 9));
  proxy.setColorIndex(3);
  kvx::host::ItemFiler out(ZcDb::kCopyFiler);
  ASSERT_EQ(proxy.dwgOutFields(&out), Zcad::eOk);
  KvxDrawObjectProxy copy;
  out.rewind();
  ASSERT_EQ(copy.dwgInFields(&out), Zcad::eOk);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(copy.Scope(i), proxy.Scope(i)) << i;
  EXPECT_EQ(copy.colorIndex(), 3);

  // A stream that breaks off inside the points leaves them as they were.
  auto items = out.items();
  // Dropping the last two items cuts the stream short inside the point data; the read's result is
  // not checked, only that a fresh proxy's Scope(1) stays at the origin.
  items.resize(items.size() - 2);
  kvx::host::ItemFiler broken(ZcDb::kCopyFiler);
  broken.setItems(items);
  KvxDrawObjectProxy kept;
  kept.dwgInFields(&broken);
  EXPECT_EQ(kept.Scope(1), ZcGePoint3d(0, 0, 0));

  // Through DXF fields the colour survives but Scope(3) reads back as the origin, so the scope
  // points do not travel in these fields.
  kvx::host::DxfGroupFiler dxf;
  ASSERT_EQ(proxy.dxfOutFields(&dxf), Zcad::eOk);
  KvxDrawObjectProxy fromDxf;
  dxf.rewind();
  ASSERT_EQ(fromDxf.dxfInFields(&dxf), Zcad::eOk);
  EXPECT_EQ(fromDxf.colorIndex(), 3);
  EXPECT_EQ(fromDxf.Scope(3), ZcGePoint3d(0, 0, 0));
}

// cast answers null both for null and for an entity of another class.
TEST_F(Proxy, TellsItsClassOnlyOfItsOwnKind) {
  EXPECT_EQ(KvxDrawObjectProxy::cast(nullptr), nullptr);
  ZcDbLine line;
  EXPECT_EQ(KvxDrawObjectProxy::cast(&line), nullptr);
  KvxDrawObjectProxy proxy;
  EXPECT_EQ(KvxDrawObjectProxy::cast(&proxy), &proxy);
}

// Before the program id is registered, initCLSID finds no class id and getClassID answers 1 rather
// than eOk; once the CLSID string is written, a second initCLSID reads it, giving Data1 0x11223344
// and a last byte of 0x00.
TEST_F(Proxy, TheClassIdIsKnownOnceItsProgramIdIsRegistered) {
  kvx::test::TestRoot root;
  KvxDrawObjectProxy::initCLSID();
  KvxDrawObjectProxy proxy;
  CLSID id{};
  EXPECT_FALSE(proxy.HasClassID());
  EXPECT_EQ(static_cast<int>(proxy.getClassID(&id)), 1);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes\\KvxDrawService.Entity\\CLSID", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char text[] = "{11223344-5566-7788-99AA-BBCCDDEEFF00}";
  RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
  RegCloseKey(key);
  KvxDrawObjectProxy::initCLSID();
  EXPECT_TRUE(proxy.HasClassID());
  ASSERT_EQ(proxy.getClassID(&id), Zcad::eOk);
  EXPECT_EQ(id.Data1, 0x11223344u);
  EXPECT_EQ(id.Data4[7], 0x00u);
}

// Written to a DXF file and read back, the only model-space entity casts to the proxy and still
// holds Scope(5) as updated and Scope(7) as Square set it.
TEST_F(Proxy, ADrawingThatHoldsOneReadsItBack) {
  auto* proxy = new KvxDrawObjectProxy;
  Square(*proxy);
  proxy->updateScope(5, ZcGePoint3d(2, 2, 0));
  Append(proxy);
  std::string path = TempPath("proxy.dxf");
  ASSERT_EQ(kvx::host::WriteDxfFile(&db, path.c_str()), Zcad::eOk);
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> read = kvx::host::ReadDxfFile(path.c_str(), report);
  ASSERT_NE(read, nullptr) << report.error;
  ZcDbBlockTableRecord* modelSpace = nullptr;
  ASSERT_EQ(zcdbOpenObject(modelSpace, read->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  ASSERT_EQ(modelSpace->entities().size(), 1u);
  auto* back = KvxDrawObjectProxy::cast(modelSpace->entities()[0]);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Scope(5), ZcGePoint3d(2, 2, 0));
  EXPECT_EQ(back->Scope(7), ZcGePoint3d(1, 1, 0));
  modelSpace->close();
  // Deletes the temporary file.
  std::remove(path.c_str());
}

}  // namespace

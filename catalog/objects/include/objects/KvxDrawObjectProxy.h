// The catalog proxy entity: stands for one placed catalog object by its eight
// scope points, draws the closed outline through them and files them in the
// drawing. The catalog module exports the class; its entry point registers it
// (kvx::belvik::InitProxyEntityClass) so that a drawing holding one reads it.
#pragma once

#include "framework/guid.h"
#include "host/host.h"

#define KVX_BELVIK_API __attribute__((visibility("default")))

class KVX_BELVIK_API KvxDrawObjectProxy : public ZcDbEntity {
 public:
  static ZcRxClass* desc();
  static KvxDrawObjectProxy* cast(const ZcRxObject* object);
  ZcRxClass* isA() const override;
  // Registers the class with the host (the same descriptor again is
  // nothing; another one under the name stops the host: "Class mismatch").
  static void rxInit();
  static void rxInit(AppNameChangeFuncPtr appNameChange);
  // Takes the class out of the host again.
  static void rxUninit();
  // The class id of the program id "KvxDrawService.Entity", when registered.
  static void initCLSID();

  KvxDrawObjectProxy();
  KvxDrawObjectProxy(const KvxDrawObjectProxy& other);
  KvxDrawObjectProxy& operator=(const KvxDrawObjectProxy& other);
  ~KvxDrawObjectProxy() override;

  bool HasClassID() const { return m_bHasCID; }
  // The class id when known (eOk), else status 1.
  Zcad::ErrorStatus getClassID(CLSID* classId) const override;
  // The outline through scope points 1 to 8 and back to 1.
  bool worldDraw(ZcGiWorldDraw* mode) override;
  void viewportDraw(ZcGiViewportDraw* mode) override;
  // The entity's fields, then the eight points.
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  // The entity's own groups; the points stay out of DXF.
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;
  Zcad::ErrorStatus dxfInFields(ZcDbDxfFiler* filer) override;
  // The points stay where they are.
  Zcad::ErrorStatus transformBy(const ZcGeMatrix3d& xform) override;

  // Centre snap at scope point 1 through this form; the others are the host entity's.
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark, const ZcGePoint3d& pickPoint,
                                   const ZcGePoint3d& lastPoint, const ZcGeFastTransform& viewXform,
                                   ZcGePoint3dArray& snapPoints, ZcDbIntArray& geomIds,
                                   const ZcGeMatrix3d& insertionMat) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark, const ZcGePoint3d& pickPoint,
                                   const ZcGePoint3d& lastPoint, const ZcGeMatrix3d& viewXform,
                                   ZcGePoint3dArray& snapPoints, ZcDbIntArray& geomIds,
                                   const ZcGeMatrix3d& insertionMat) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark, const ZcGePoint3d& pickPoint,
                                   const ZcGePoint3d& lastPoint, const ZcGeFastTransform& viewXform,
                                   ZcGePoint3dArray& snapPoints, ZcDbIntArray& geomIds) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark, const ZcGePoint3d& pickPoint,
                                   const ZcGePoint3d& lastPoint, const ZcGeMatrix3d& viewXform,
                                   ZcGePoint3dArray& snapPoints, ZcDbIntArray& geomIds) const override;
  // The class's own forms, which the host's grip and snap queries never reach.
  virtual Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints) const;
  virtual Zcad::ErrorStatus moveGripPointsAt(const ZcGePoint3dArray& points, const ZcDbIntArray& indices);
  virtual Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                           const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                           const ZcGeMatrix3d& viewXform, const ZcGeMatrix3d& xform,
                                           ZcGePoint3dArray& snapPoints) const;
  using ZcDbEntity::getGripPoints;
  using ZcDbEntity::moveGripPointsAt;

  // Scope points 1 to 8, without a write check.
  void ApplyScopes(ZcGePoint3d p1, ZcGePoint3d p2, ZcGePoint3d p3, ZcGePoint3d p4, ZcGePoint3d p5, ZcGePoint3d p6,
                   ZcGePoint3d p7, ZcGePoint3d p8);
  // Stores the point as scope point `index` (1 to 8); the result is false
  // in every case.
  bool updateScope(int index, ZcGePoint3d point);
  // Scope point `index` (1 to 8).
  const ZcGePoint3d& Scope(int index) const { return m_scopes[index - 1]; }
  bool Initialize() { return true; }
  void Free() {}

 private:
  static ZcRxClass* gpDesc;
  static CLSID m_CID;
  static bool m_bHasCID;
  ZcGePoint3d m_scopes[8];
};

namespace kvx {
namespace belvik {
// For the module's entry point: registers the proxy entity class (with its
// class id) on load, and takes it out again on unload.
void InitProxyEntityClass();
void RemoveProxyEntityClass();
}  // namespace belvik
}  // namespace kvx

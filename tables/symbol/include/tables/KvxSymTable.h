// The table symbol: a drawing entity that holds a copy of a table document
// (the ordered family, TcTable), a scale, an outline size and a position with
// the outline's corners.
//
// It is a holder without a drawing of its own: it draws nothing, offers no
// grip or snap point of its own, ignores transformations and files only the
// host entity's data, so a table symbol read back from a drawing file has an
// empty document. Its sizing operations (setSize, setColumnWidth,
// setRowHeight) answer success and change nothing: the document keeps its own
// column widths and row heights.
#pragma once

#include "symbols/KvxSymFrame.h"
#include "tables/table.h"

class KVX_SYMBOL_API KvxSymTable : public ZcDbEntity {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymTable)

  static constexpr const char* _kClassName = "KvxSymTable";
  static constexpr double _kVersion = 1.0;

  KvxSymTable() = default;
  // No part of the system copies a symbol; a copy would have to copy the
  // document rather than share its rows, so there is none.
  KvxSymTable(const KvxSymTable&) = delete;
  KvxSymTable& operator=(const KvxSymTable&) = delete;
  ~KvxSymTable() override = default;

  // The document held by the symbol, valid as long as the symbol.
  DATA_TABLES::TcTable* getDocument() { return &m_document; }
  // Copies `document` into the held one (IcTable::CopyFrom): false, and the
  // held document unchanged, for a null or empty document.
  bool setDocument(DATA_TABLES::IcTable* document) { return m_document.CopyFrom(document); }

  Zcad::ErrorStatus setSize(int rows, int columns);
  Zcad::ErrorStatus setColumnWidth(int column, double width);
  Zcad::ErrorStatus setRowHeight(int row, double height);

  // The insertion point, the lower left corner of the outline; the other
  // corners follow it, the width and the height.
  Zcad::ErrorStatus setPosition(ZcGePoint3d point);
  const ZcGePoint3d& position() const { return m_position; }
  const ZcGePoint3d& upperLeft() const { return m_upperLeft; }
  const ZcGePoint3d& lowerRight() const { return m_lowerRight; }
  const ZcGePoint3d& upperRight() const { return m_upperRight; }

  double GetScale() const { return m_scale; }
  // Stores the value when it is above 0; anything else (0, negative, not a number) stores 1.0.
  void SetScale(double scale) { m_scale = kvx::sym::ValidScale(scale); }
  double docWidth() const { return m_width; }
  double docHeight() const { return m_height; }
  void setdocWidth(double width);
  void setdocHeight(double height);

  bool worldDraw(ZcGiWorldDraw* mode) override;
  void viewportDraw(ZcGiViewportDraw* mode) override;
  Zcad::ErrorStatus transformBy(const ZcGeMatrix3d& xform) override;

  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds) const override;

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfInFields(ZcDbDxfFiler* filer) override;
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;

  // The two drawing variants (the edit flag chooses): both draw nothing.
  virtual bool worldDrawEdit(ZcGiWorldDraw* mode);
  virtual bool worldDrawEx(ZcGiWorldDraw* mode);
  // Forms of the symbol's own that the host never calls: no points, nothing moves.
  virtual Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints) const;
  virtual Zcad::ErrorStatus moveGripPointsAt(const ZcGePoint3dArray& newPositions, const ZcDbIntArray& indices);
  virtual Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                           const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                           const ZcGeMatrix3d& viewXform, const ZcGeMatrix3d& xform,
                                           ZcGePoint3dArray& snapPoints) const;
  using ZcDbEntity::getGripPoints;
  using ZcDbEntity::moveGripPointsAt;

 private:
  bool _isEdit() const { return m_edit; }
  void _setEdit(bool edit) { m_edit = edit; }
  void DeriveCorners();

  DATA_TABLES::TcTable m_document;
  double m_scale = 1.0;
  bool m_edit = false;
  double m_width = 0.0;
  double m_height = 0.0;
  ZcGePoint3d m_position;
  ZcGePoint3d m_upperLeft;
  ZcGePoint3d m_lowerRight;
  ZcGePoint3d m_upperRight;
};

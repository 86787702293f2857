// The coordinate axis grid: two families of named building axes, letter and
// digit, with a circled name (the bubble) at one or both ends of each axis and
// optional chain and overall dimensions. Type 801 is the orthogonal grid
// (straight axes), 802 the polar grid (letter axes are arcs around the origin,
// digit axes are rays from it). The grid can also be written into a drawing as
// ordinary entities instead of being added itself (explodeWriteTo).
#pragma once

#include <map>

#include "symbols/KvxSymFrame.h"

namespace VIDU_CODES {
// Where the letter axes carry their bubbles.
enum ABAXISPOS : uint32_t {
  kAbHide = 1000,   // "Скрыть"
  kAbBoth = 2000,   // "С двух сторон"
  kAbStart = 3000,  // "Стартовый" (polar: the end on the 180° side)
  kAbEnd = 4000,    // "Конечный" (polar: the other end)
  kAbLeft = 6000,   // "Слева" (orthogonal: the −X end)
  kAbRight = 7000,  // "Справа" (orthogonal: the +X end)
};
// Where the digit axes carry their bubbles.
enum NMAXISPOS : uint32_t {
  kNmHide = 10,  // "Скрыть"
  kNmShow = 20,  // "Показать" (polar: the outer end)
  kNmBoth = 30,  // "С двух сторон"
  kNmUp = 40,    // "Вверх" (orthogonal: the +Y end)
  kNmDown = 50,  // "Вниз" (orthogonal: the −Y end)
};
}  // namespace VIDU_CODES

namespace kvx {
namespace sym {
class AxisSink;
}
}  // namespace kvx

class KVX_SYMBOL_API KvxSymAxis : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymAxis)
  typedef std::map<DWORD, ZcString> NameMap;
  typedef std::map<DWORD, double> SpacingMap;

  KvxSymAxis() = default;
  KvxSymAxis(const KvxSymAxis&) = default;
  KvxSymAxis& operator=(const KvxSymAxis&) = default;
  ~KvxSymAxis() override = default;

  // Degrees, counter-clockwise from the drawing's X axis, about the origin.
  double GetAngle() const { return m_angle; }
  void SetAngle(double degrees) { m_angle = degrees; }
  ZcString GetComment() const { return m_comment; }
  void SetComment(ZcString comment) { m_comment = comment; }
  NameMap& GetRecsAx() { return RecsAx; }
  NameMap& GetRecsNx() { return RecsNx; }
  DWORD GetType() const { return m_type; }
  void SetType(DWORD type) { m_type = type; }
  VIDU_CODES::ABAXISPOS GetAxPos() const { return m_axPos; }
  void SetAxPos(VIDU_CODES::ABAXISPOS pos) { m_axPos = pos; }
  VIDU_CODES::NMAXISPOS GetNxPos() const { return m_nxPos; }
  void SetNxPos(VIDU_CODES::NMAXISPOS pos) { m_nxPos = pos; }
  double GetOlSize() const { return m_olSize; }
  void SetOlSize(double value) { m_olSize = value; }
  double GetSymShift() const { return m_symShift; }
  void SetSymShift(double value) { m_symShift = value; }
  double GetSymDiametr() const { return m_symDiametr; }
  void SetSymDiametr(double value) { m_symDiametr = value; }
  // The sums of the digit and of the letter spacings, as the converter computes them.
  void SetNxlong(double value) { m_nxlong = value; }
  void SetAxlong(double value) { m_axlong = value; }
  bool IsFixed() const { return m_fixed; }
  void SetFixed(bool fixed) { m_fixed = fixed; }
  int DimRow() const { return m_dimRow; }
  void SetDimRow(int value) { m_dimRow = value; }
  int DimTotal() const { return m_dimTotal; }
  void SetDimTotal(int value) { m_dimTotal = value; }
  bool IsExplodeState() const { return m_explodeState; }
  void SetExplodeState(bool value) { m_explodeState = value; }
  bool IsSuccess() const { return m_success; }
  void SetSuccess(bool value) { m_success = value; }

  // Written by the symbol commands' converter directly. The carried
  // parameters (block parameters 7, 8, 9, 10, 6) are neither drawn nor filed.
  double CarriedParams[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  double DimOffset = 0.0;   // grid edge to the chain row (or to the overall dimension without one)
  double DimSpacing = 0.0;  // chain row to the overall dimension
  NameMap RecsAx;           // letter axis names, keys 0, 1, 2 …
  NameMap RecsNx;           // digit axis names
  SpacingMap SpacingsAx;    // letter axis: distance from the previous one (polar: radius step)
  SpacingMap SpacingsNx;    // digit axis: distance from the previous one (polar: angle step, degrees)

  bool worldDraw(ZcGiWorldDraw* mode) override;
  int worldDrawOrth(ZcGiWorldDraw* mode);
  int worldDrawPolar(ZcGiWorldDraw* mode);
  // One bubble: the name centred in a circle.
  int wDAxMark(ZcGiWorldDraw* mode, ZcGePoint3d center, ZcString name);

  // Writes the grid into the model space of `database` as lines, arcs,
  // circles, texts and dimensions. eOk only when every entity was written;
  // otherwise what was written is erased again and the failure is reported.
  Zcad::ErrorStatus explodeWriteTo(ZcDbDatabase* database);
  void explodeWriteMark(ZcDbDatabase* database, ZcGePoint3d center, ZcString name);
  // The grid is exploded only through explodeWriteTo.
  Zcad::ErrorStatus explode(ZcDbVoidPtrArray& entities) const override;

  // Moves the origin and turns and stretches the grid with it.
  Zcad::ErrorStatus transformBy(const ZcGeMatrix3d& xform) override;
  // The origin, none while the grid is being placed.
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints) const override;
  using KvxSymFrame::getGripPoints;
  // End, mid and nearest snap at the origin, none while the grid is being placed.
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeMatrix3d& viewXform, const ZcGeMatrix3d& xform,
                                   ZcGePoint3dArray& snapPoints) const override;
  using KvxSymFrame::getOsnapPoints;

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfInFields(ZcDbDxfFiler* filer) override;

 private:
  class ExplodeSink;
  // The geometry of both variants, handed to a sink that draws it or writes it.
  void LayOutOrth(kvx::sym::AxisSink& sink) const;
  void LayOutPolar(kvx::sym::AxisSink& sink) const;
  int DrawLayout(ZcGiWorldDraw* mode, bool polar);
  Zcad::ErrorStatus _explodeWriteOrthoTo(ZcDbDatabase* database);
  Zcad::ErrorStatus _explodeWritePolarTo(ZcDbDatabase* database);
  Zcad::ErrorStatus _writeExportSubentity(ZcDbDatabase* database, ZcDbEntity* entity);

  double m_angle = 0.0;
  ZcString m_comment;
  DWORD m_type = 0;
  VIDU_CODES::ABAXISPOS m_axPos = {};
  VIDU_CODES::NMAXISPOS m_nxPos = {};
  double m_symDiametr = 0.0;
  double m_symShift = 0.0;
  double m_olSize = 0.0;
  double m_nxlong = 0.0;
  double m_axlong = 0.0;
  bool m_fixed = false;
  int m_dimRow = 0;
  int m_dimTotal = 0;
  bool m_explodeState = false;
  bool m_success = false;
};

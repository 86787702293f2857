// A catalog object placed in the drawing as a block: its entities gathered in
// a block definition of its own ("OBJ<type>", "OBJ<type>#<n>" when taken)
// whose origin is the object's insertion point, and one reference to it in
// model space that the placement moves and turns.
#pragma once

#include "framework/cstring.h"
#include "geospace/HostServices.h"
#include "host/host.h"
#include "objects/DrawGeometry.h"

// The redraw service that the placement hands to the turning step.
class FxGeoBelvik {
 public:
  FxGeoBelvik() = default;
  virtual ~FxGeoBelvik() = default;
};

// The object on which the direction of a plane vector is worked out.
class FxAngleCalculator {
 public:
  double DirectionAngle(double x1, double y1, double x2, double y2) const {
    return DRAW_GEOMETRY::DirectionAngle(x1, y1, x2, y2);
  }
};

// Where a reference stands and how it maps its object into the drawing. An
// edited object's new reference takes the old one's whole, so that a mirror
// or a scale given to the reference in the drawing (by this or another
// program) survives the edit.
struct ReferenceFrame {
  ZcGePoint3d position;
  double rotation = 0.0;  // radians
  ZcGeScale3d scale;      // 1, 1, 1 as placed; a negative factor mirrors
  ZcGeVector3d normal{0.0, 0.0, 1.0};
};

// One object block lives for one placement: construct, CreateGeometry,
// (fill the geometry), CreateBlockDefinition, InsertReference, the jig's
// steps, Release, destruction. The block definition and the reference belong
// to the drawing once added.
class TDrawObjectBlock {
 public:
  TDrawObjectBlock() = default;
  TDrawObjectBlock(const TDrawObjectBlock&) = delete;
  TDrawObjectBlock& operator=(const TDrawObjectBlock&) = delete;
  // Release must have run.
  virtual ~TDrawObjectBlock() = default;

  // A new, initialised block geometry; false when it could not be made.
  bool CreateGeometry();
  DRAW_GEOMETRY::TDrawGeometryBlock* GetGeometry() { return m_geometry; }
  ZcDbBlockReference* GetReference() { return m_reference; }
  void SetObjectType(int type) { m_type = type; }
  void SetObjectSubtype(int subtype) { m_subtype = subtype; }
  int GetObjectType() const { return m_type; }
  int GetObjectSubtype() const { return m_subtype; }

  // Names the geometry's record after the object type, gives it the origin of
  // the insertion point (type-2 scope point) and adds it to the drawing's
  // block table; `id` gets the record's id, or the null id.
  void CreateBlockDefinition(ZcDbObjectId* id, GEOSPACE::IDrawingSpace* space);
  Zcad::ErrorStatus SetBlockName(CString name);
  // A new reference to the record at (0, 0, 0), unturned, appended to model
  // space; `id` gets its id, or the null id (a reference that is not
  // appended is freed).
  void InsertReference(ZcDbObjectId* id, GEOSPACE::IDrawingSpace* space, ZcDbObjectId recordId);
  void GetReferencePosition(ZcGePoint3d* position);
  Zcad::ErrorStatus SetReferencePosition(double x, double y, double z);
  Zcad::ErrorStatus SetReferenceRotation(double angle);
  // Position, rotation, scale factors and normal at once: eOk when the
  // host took all of them.
  Zcad::ErrorStatus SetReferenceFrame(const ReferenceFrame& frame);
  // 5100 when the host took the position, else -5004; redraws in either case.
  int MoveReference(int unused, double x, double y, double z, int unused2);
  // Turns the reference's X axis towards (x, y); -5004 without either service object.
  int RotateTowards(int unused, double x, double y, double z, FxGeoBelvik* redraw,
                    const FxAngleCalculator* calculator);
  // Moves one scope point of the geometry to a drawing point and rebuilds
  // the definition: 5100, or -5004 when the geometry refused the move.
  int StretchScopePoint(DWORD key, double x, double y, double z, int value, const FxAngleCalculator* calculator);
  // Clears and deletes the geometry and closes what is still open; false
  // when a close failed.
  bool Release();

 private:
  int m_type = 0;
  int m_subtype = 0;
  ZcDbBlockTable* m_blockTable = nullptr;
  ZcDbBlockReference* m_reference = nullptr;
  DRAW_GEOMETRY::TDrawGeometryBlock* m_geometry = nullptr;
};

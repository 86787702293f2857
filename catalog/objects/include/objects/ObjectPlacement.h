// Placing one catalog object, given as a geometry block: its entities are
// built into a block definition of its own, a reference to it is inserted
// into model space, the user drags it to its insertion point and turns it
// with two jigs (or an edited object is put back in the frame its reference
// had), the reference goes on the block's layer and receives the
// extended data "APP_KALVEX", and the drawing is regenerated.
//
// One placement at a time: the steps share the object block they create.
#pragma once

#include <memory>

#include "framework/types.h"
#include "geometry/geometry.h"
#include "geospace/HostServices.h"
#include "host/host.h"
#include "objects/DrawObjectBlock.h"

class IObjectProcess {
 public:
  virtual int Run(HWND owner, GEOTYPE_DEFINITION::IGeoBlock* block, GEOSPACE::IDrawingSpace* space,
                  const ReferenceFrame* frame) = 0;
  virtual ~IObjectProcess() = default;
};

class FxObjectProcess : public IObjectProcess {
 public:
  // 0 when the object was placed. A null frame lets the user place a new
  // object; otherwise its reference takes the frame without any jig. A block
  // that gives no entities, or a placement the user cancels, places nothing
  // and answers -1.
  int Run(HWND owner, GEOTYPE_DEFINITION::IGeoBlock* block, GEOSPACE::IDrawingSpace* space,
          const ReferenceFrame* frame) override;
  ~FxObjectProcess() override = default;
};

class IObjectAdapter {
 public:
  virtual void Initialize(GEOSPACE::IDrawingSpace* space, HWND owner) = 0;
  virtual void Finish(GEOSPACE::IDrawingSpace* space) = 0;
  virtual int Place(GEOSPACE::IDrawingSpace* space, const ReferenceFrame* frame) = 0;
  virtual int WriteObjectData(GEOTYPE_DEFINITION::IGeoBlock* block, GEOSPACE::IDrawingSpace* space) = 0;
  virtual ~IObjectAdapter() = default;
  virtual int Build(GEOTYPE_DEFINITION::IGeoBlock* block, GEOSPACE::IDrawingSpace* space) = 0;
};

// The argument checks only.
class FxObjectAdapter : public IObjectAdapter {
 public:
  void Initialize(GEOSPACE::IDrawingSpace*, HWND) override {}
  void Finish(GEOSPACE::IDrawingSpace*) override {}
  int Place(GEOSPACE::IDrawingSpace*, const ReferenceFrame*) override { return -1; }
  int WriteObjectData(GEOTYPE_DEFINITION::IGeoBlock*, GEOSPACE::IDrawingSpace*) override { return -1; }
  ~FxObjectAdapter() override = default;
  // 0 for a block that is there and not empty and a drawing space, else -1.
  int Build(GEOTYPE_DEFINITION::IGeoBlock* block, GEOSPACE::IDrawingSpace* space) override;
};

class FxObjectBlockAdapter : public FxObjectAdapter {
 public:
  // Creates the object block and its geometry.
  void Initialize(GEOSPACE::IDrawingSpace* space, HWND owner) override;
  // Releases and destroys the object block.
  void Finish(GEOSPACE::IDrawingSpace* space) override;
  // The block definition, the reference and its jigs (or the given frame),
  // then REGEN: the command's status, or -1 when the user
  // cancelled (the object is then taken out of the drawing again) or the
  // step failed.
  int Place(GEOSPACE::IDrawingSpace* space, const ReferenceFrame* frame) override;
  // Layer and extended data of the reference: 0, or -1 when it cannot be written.
  int WriteObjectData(GEOTYPE_DEFINITION::IGeoBlock* block, GEOSPACE::IDrawingSpace* space) override;
  ~FxObjectBlockAdapter() override;
  // Parses the block into the object block's geometry: 0, or -1 (with a
  // line on the command line) when it gives no entity.
  int Build(GEOTYPE_DEFINITION::IGeoBlock* block, GEOSPACE::IDrawingSpace* space) override;

  int GetPositionKey() const { return m_positionKey; }
  int GetTurnKey() const { return m_turnKey; }
  bool IsCancelled() const { return m_cancelled; }
  TDrawObjectBlock* GetObjectBlock() { return m_objectBlock.get(); }

 private:
  // Opens the block table, the object's block record and the reference for
  // write and runs `step` when the reference is open.
  template <class Step>
  void WithObjectOpen(Step step);
  // Takes a cancelled object out of the drawing: the reference and its definition.
  void TakeBack();

  int m_positionKey = 0;
  int m_turnKey = 0;
  int m_turnType = 0;  // the input type of the turn key: 3 or 4
  bool m_cancelled = false;
  std::unique_ptr<TDrawObjectBlock> m_objectBlock;
};

// The placement jig: one drag moves the reference (mode 2), turns it by an
// angle about its insertion point (mode 3) or towards a point (mode 4). SHIFT
// keeps a moved point on one axis, CTRL on an axis or a 45-degree diagonal.
class FxObjectBlockDyn : public ZcEdJig {
 public:
  enum Mode { kPointMode = 2, kAngleMode = 3, kDirectionMode = 4 };

  FxObjectBlockDyn(TDrawObjectBlock* block, FxGeoBelvik* redraw, const FxAngleCalculator* calculator,
                   GEOSPACE::IDrawingSpace* space);
  ~FxObjectBlockDyn() override;

  // Drags for the scope point `key`; the result id stays null. Key 0 in the
  // point mode drags the reference by its own insertion point (an object
  // without an insertion point); otherwise nothing runs for key 0 or without
  // an object block.
  ZcDbObjectId Run(DWORD key, int mode, ZcString prompt);
  DragStatus sampler() override;
  bool update() override;
  ZcDbEntity* entity() const override { return m_rubberLine; }

  // The status of the last drag, kNormal before any.
  DragStatus LastStatus() const { return m_lastStatus; }
  const ZcGePoint3d& CurrentPoint() const { return m_current; }
  double CurrentAngle() const { return m_angle; }

  // The point that a cursor at `p` gives from the current point `c`: along
  // the dominant axis (SHIFT), or along an axis or a 45-degree diagonal (CTRL).
  static ZcGePoint3d DominantAxisPoint(const ZcGePoint3d& c, const ZcGePoint3d& p);
  static ZcGePoint3d AxisOrDiagonalPoint(const ZcGePoint3d& c, const ZcGePoint3d& p);

 private:
  DWORD m_key = 0;
  int m_mode = kPointMode;
  ZcGePoint3d m_current;
  double m_angle = 0.0;
  TDrawObjectBlock* m_block;
  FxGeoBelvik* m_redraw;
  const FxAngleCalculator* m_calculator;
  GEOSPACE::IDrawingSpace* m_space;
  ZcString m_prompt;
  ZcDbObjectId m_result;
  ZcDbPolyline* m_rubberLine = nullptr;
  DragStatus m_lastStatus = kNormal;
};

// The placement jig of catalog objects.
#include <cmath>

#include "objects/ObjectPlacement.h"
#include "win/keyboard.h"

namespace {

// The high bit of GetAsyncKeyState's result is set while the key is down at the moment of the
// call, so the keys are read live during each sample.
bool KeyDown(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

}  // namespace

FxObjectBlockDyn::FxObjectBlockDyn(TDrawObjectBlock* block, FxGeoBelvik* redraw, const FxAngleCalculator* calculator,
                                   GEOSPACE::IDrawingSpace* space)
    : m_block(block), m_redraw(redraw), m_calculator(calculator), m_space(space) {}

FxObjectBlockDyn::~FxObjectBlockDyn() { delete m_rubberLine; }

// Keeps `c` and takes from `p` only the coordinate on the axis of largest offset; on a tie z wins
// over x and y, and x wins over y. Example: c at the origin, p (3,5,1): ay > ax and az < ay, so
// the result is (0,5,0).
ZcGePoint3d FxObjectBlockDyn::DominantAxisPoint(const ZcGePoint3d& c, const ZcGePoint3d& p) {
  const double ax = std::fabs(p.x - c.x), ay = std::fabs(p.y - c.y), az = std::fabs(p.z - c.z);
  ZcGePoint3d result = c;
  if (ay <= ax) {
    if (az < ax) result.x = p.x;
    else result.z = p.z;
  } else {
    if (az < ay) result.y = p.y;
    else result.z = p.z;
  }
  return result;
}

// An axis is taken only when its offset is more than twice both others. Example: c at the origin,
// p (4,3,0): no axis dominates and ay <= ax, so the result is (4,4,0).
ZcGePoint3d FxObjectBlockDyn::AxisOrDiagonalPoint(const ZcGePoint3d& c, const ZcGePoint3d& p) {
  const double ax = std::fabs(p.x - c.x), ay = std::fabs(p.y - c.y), az = std::fabs(p.z - c.z);
  if (ax / 2.0 > ay && ax / 2.0 > az) return ZcGePoint3d(p.x, c.y, c.z);
  if (ay / 2.0 > ax && ay / 2.0 > az) return ZcGePoint3d(c.x, p.y, c.z);
  if (az / 2.0 > ax && az / 2.0 > ay) return ZcGePoint3d(c.x, c.y, p.z);
  // Onto the 45-degree diagonal on the cursor's side.
  if (ay <= ax) return ZcGePoint3d(p.x, p.y >= c.y ? c.y + ax : c.y - ax, p.z);
  return ZcGePoint3d(p.x >= c.x ? c.x + ay : c.x - ay, p.y, p.z);
}

ZcDbObjectId FxObjectBlockDyn::Run(DWORD key, int mode, ZcString prompt) {
  // A zero key is accepted only in point mode, where the reference's own point is dragged; with no
  // block the previous result is returned unchanged.
  if ((key == 0 && mode != kPointMode) || m_block == nullptr) return m_result;
  m_key = key;
  m_prompt = prompt;
  ZcGePoint3d insertion;
  m_block->GetReferencePosition(&insertion);
  // In point mode with a key, dragging starts at that scope point; otherwise it starts at the
  // insertion point.
  if (mode == kPointMode && key != 0 && m_block->GetGeometry() != nullptr)
    m_current = m_block->GetGeometry()->GetScopePointLocation(key);
  else
    m_current = insertion;
  m_mode = mode;

  delete m_rubberLine;
  // The rubber line runs from the insertion point to the current point and is rebuilt on each run;
  // update moves its ends.
  m_rubberLine = new ZcDbPolyline;
  m_rubberLine->addVertexAt(0, ZcGePoint2d(insertion.x, insertion.y), 0.0, -1.0, -1.0);
  m_rubberLine->addVertexAt(1, ZcGePoint2d(m_current.x, m_current.y), 0.0, -1.0, -1.0);
  m_rubberLine->setDatabaseDefaults(zcdbHostApplicationServices()->workingDatabase());
  m_rubberLine->setColorIndex(5);

  setDispPrompt(m_prompt);
  // drag() calls sampler and update until input ends; the status is kept for LastStatus.
  m_lastStatus = drag();

  m_rubberLine->erase();
  delete m_rubberLine;
  // Nulled so that the destructor's delete finds nothing left.
  m_rubberLine = nullptr;
  return m_result;
}

ZcEdJig::DragStatus FxObjectBlockDyn::sampler() {
  // A null response is accepted, so Enter ends the drag; zero and negative values are refused.
  setUserInputControls(
      static_cast<UserInputControls>(kNullResponseAccepted | kNoZeroResponseAccepted | kNoNegativeResponseAccepted));
  setSpecialCursorType(kCrosshair);
  constexpr int kOther = -1, kModeless = -3, kOtherString = -7;
  DragStatus status = kNormal;
  // A point held on an axis or a diagonal from the current point, as the keys say.
  auto held = [this](const ZcGePoint3d& p) {
    return KeyDown(VK_SHIFT) ? DominantAxisPoint(m_current, p) : KeyDown(VK_CONTROL) ? AxisOrDiagonalPoint(m_current, p) : p;
  };
  if (m_mode == kPointMode) {
    ZcGePoint3d p;
    status = acquirePoint(p, m_current);
    if (status == kNormal || status == kOther) {
      // An unchanged point returns kNoChange, so update is not called for it.
      if (p == m_current) return kNoChange;
      m_current = held(p);
    }
  } else if (m_mode == kDirectionMode) {
    // The turn's prompt takes what the rotation's takes, a point or a typed
    // angle: the object turns towards the point, or to the angle, a point
    // in that direction from the insertion point standing for it.
    double angle = 0.0;
    status = acquireAngle(angle, m_current);
    if (status == kNormal || status == kOther) {
      m_angle = angle;
      // A point one unit from m_current in the angle's direction gives RotateTowards its target in
      // update.
      m_current = held(m_current + ZcGeVector3d(std::cos(angle), std::sin(angle), 0.0));
    }
  } else if (m_mode == kAngleMode) {
    double angle = 0.0;
    status = acquireAngle(angle, m_current);
    // Angle mode stores the angle under two more status codes than the other modes accept.
    if (status == kNormal || status == kOther || status == kModeless || status == kOtherString) {
      if (angle == m_angle) return kNoChange;
      m_angle = angle;
    }
  }
  return status;
}

bool FxObjectBlockDyn::update() {
  if (m_block == nullptr || m_space == nullptr) return true;
  DRAW_GEOMETRY::TDrawGeometryBlock* geometry = m_block->GetGeometry();
  // With no key, the whole reference follows the point, just as it does with the insertion point's
  // key.
  if (m_mode == kPointMode && m_key == 0) {
    m_block->MoveReference(0, m_current.x, m_current.y, m_current.z, 0);
  } else if (geometry != nullptr &&
             m_key == geometry->FindScopePointByInputType(DRAW_GEOMETRY::kInsertionPoint)) {
    m_block->MoveReference(0, m_current.x, m_current.y, m_current.z, 0);
  } else if (geometry != nullptr) {
    switch (geometry->GetInputType(m_key)) {
      case DRAW_GEOMETRY::kDirectionPoint:
        m_block->RotateTowards(0, m_current.x, m_current.y, m_current.z, m_redraw, m_calculator);
        break;
      case DRAW_GEOMETRY::kRotationPoint: m_block->SetReferenceRotation(m_angle); break;
      default: break;
    }
  }
  if (m_rubberLine != nullptr) {
    // In point mode the start moves too; in the turning modes it stays at the insertion point, so
    // the line shows the direction.
    if (m_mode == kPointMode) m_rubberLine->setPointAt(0, ZcGePoint2d(m_current.x, m_current.y));
    m_rubberLine->setPointAt(1, ZcGePoint2d(m_current.x, m_current.y));
  }
  return true;
}

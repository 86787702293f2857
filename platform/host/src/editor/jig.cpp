// Jigs: one drag reads one input through the jig's sampler.
#include "host/editor/jig.h"

#include <algorithm>
#include <cmath>

#include "editor/editorstate.h"
#include "host/geometry/angles.h"
#include "host/database/dbsymtb.h"
#include "host/graphics/girecorder.h"
#include "host/database/resbuf.h"

KVX_DEFINE_BUILTIN(ZcEdJig)

using kvx::host::Editor;

ZcEdJig::~ZcEdJig() = default;

ZcEdJig::DragStatus ZcEdJig::sampler() { return kCancel; }
bool ZcEdJig::update() { return false; }
ZcDbEntity* ZcEdJig::entity() const { return nullptr; }
ZcDbDimDataPtrArray* ZcEdJig::dimData(double) { return nullptr; }
Zcad::ErrorStatus ZcEdJig::setDimValue(const ZcDbDimData*, double) { return Zcad::eNotApplicable; }

ZcEdJig::DragStatus ZcEdJig::drag() {
  m_acquired = false;
  m_inputStatus = kCancel;
  DragStatus status = sampler();
  // A sample like the one before changes nothing, but a pick is a pick.
  if (status == kNoChange) return m_acquired ? m_inputStatus : kCancel;
  if (status != kCancel && status != kNull && update()) {
    ++Editor::Get().counts.jigUpdates;
    DrawFrame();
  }
  return status;
}

// The screen shows the dragged entity as it now is, but like a screen that
// the input outpaces it keeps its work in proportion to the input: each
// update brings kFrameUnits of work, and a frame is drawn when the work saved
// up covers what the last frame cost. An entity that draws less than that
// (a complex section of up to about 200 points) is drawn at every update; one
// that grows by a point per pick (a section of thousands of points) is drawn
// now and then, so the drag stays linear in its picks instead of drawing the
// whole entity at each of them. What is drawn goes to the screen, not into
// memory.
void ZcEdJig::DrawFrame() {
  const ZcDbEntity* dragged = entity();
  if (dragged == nullptr) return;
  // Work saved up beyond what a frame costs would let a later, costlier
  // entity draw at every update again.
  m_frameCredit = std::min(m_frameCredit + kFrameUnits, std::max(kFrameUnits, m_frameCost));
  if (m_frameCredit < m_frameCost) return;
  kvx::host::GiRecorder recorder;
  recorder.setSink([](const kvx::host::GiPrimitive&) {}, false);
  recorder.drawEntity(dragged);
  m_frameCost = static_cast<int64_t>(recorder.budget().used);
  m_frameCredit -= m_frameCost;
  ++Editor::Get().counts.jigFrames;
}

ZcEdJig::DragStatus ZcEdJig::Acquire(bool angle, double& value, ZcGePoint3d& point, const ZcGePoint3d* basePoint) {
  Editor& editor = Editor::Get();
  m_acquired = true;
  for (;;) {
    std::string text;
    if (!editor.ReadAnswer(m_prompt, Editor::Take::kWord, text)) return m_inputStatus = kCancel;
    if (text == "^C") {
      if (!(m_controls & kDontEchoCancelForCtrlC)) editor.Print("\n*Cancel*");
      return m_inputStatus = kCancel;
    }
    if (text.empty()) {
      if (m_controls & kNullResponseAccepted) return m_inputStatus = kNull;
      continue;  // Enter is no answer here: asked again
    }
    ZcGePoint3d p;
    bool isPoint = kvx::host::ParsePoint(text, p);
    if (!angle) {
      if (isPoint) {
        point = p;
        return m_inputStatus = kNormal;
      }
      editor.Reject("Invalid point.");
      continue;
    }
    if (isPoint && basePoint != nullptr) {
      double a = std::atan2(p.y - basePoint->y, p.x - basePoint->x);
      value = a < 0.0 ? a + 2.0 * kvx::host::kPi : a;
      return m_inputStatus = kNormal;
    }
    double typed = 0.0;
    if (!isPoint && zcdbAngToF(text.c_str(), -1, &typed) == RTNORM && std::isfinite(typed)) {
      if ((m_controls & kNoZeroResponseAccepted) && typed == 0.0) {
        editor.Reject("Requires a nonzero value.");
      } else if ((m_controls & kNoNegativeResponseAccepted) && typed < 0.0) {
        editor.Reject("Requires a value that is not negative.");
      } else {
        value = typed;
        return m_inputStatus = kNormal;
      }
      continue;
    }
    editor.Reject(basePoint ? "Requires an angle or a point." : "Requires an angle.");
  }
}

ZcEdJig::DragStatus ZcEdJig::acquirePoint(ZcGePoint3d& point) {
  double unused = 0.0;
  return Acquire(false, unused, point, nullptr);
}

ZcEdJig::DragStatus ZcEdJig::acquirePoint(ZcGePoint3d& point, const ZcGePoint3d& basePoint) {
  double unused = 0.0;
  return Acquire(false, unused, point, &basePoint);
}

ZcEdJig::DragStatus ZcEdJig::acquireAngle(double& angle) {
  ZcGePoint3d unused;
  return Acquire(true, angle, unused, nullptr);
}

ZcEdJig::DragStatus ZcEdJig::acquireAngle(double& angle, const ZcGePoint3d& basePoint) {
  ZcGePoint3d unused;
  return Acquire(true, angle, unused, &basePoint);
}

ZcDbObjectId ZcEdJig::append() {
  ZcDbEntity* dragged = entity();
  ZcDbDatabase* database = zcdbHostApplicationServices()->workingDatabase();
  ZcDbBlockTableRecord* space = nullptr;
  if (dragged == nullptr || database == nullptr ||
      zcdbOpenObject(space, database->modelSpaceId(), ZcDb::kForWrite) != Zcad::eOk)
    return ZcDbObjectId();
  ZcDbObjectId id;
  Zcad::ErrorStatus status = space->appendZcDbEntity(id, dragged);
  space->close();
  return status == Zcad::eOk ? id : ZcDbObjectId();
}

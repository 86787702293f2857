// The jig frame and the jigs of single-point and polyline symbols.
#include "commands/SymbolJigs.h"

#include "symbols/KvxSymAxis.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymJNode.h"
#include "symbols/KvxSymWeld.h"

ZcEdJig::DragStatus FxSymbolJigFrame::sampler() {
  // Null response accepted, zero and negative responses refused; an ESC
  // the input goes on after is told by DragPoint, not as "*Cancel*".
  setUserInputControls(static_cast<UserInputControls>(kNullResponseAccepted | kNoZeroResponseAccepted |
                                                       kNoNegativeResponseAccepted |
                                                       (EscGoesOn() != nullptr ? kDontEchoCancelForCtrlC : 0)));
  setSpecialCursorType(kCrosshair);
  ZcGePoint3d point;
  DragStatus status = acquirePoint(point, m_last);
  if (!Accepted(status)) return status;
  if (point == m_last) return kNoChange;
  Accept(point);
  return status;
}

ZcDbObjectId FxSymbolJigFrame::Run(DWORD startIndex, const ZcString& prompt, KvxSymFrame* entity) {
  ZcDbObjectId id;
  if (entity == nullptr) return id;
  m_entity = entity;
  setDispPrompt(prompt);
  m_index = startIndex;
  m_stage = false;
  if (startIndex != 0 && Input()) id = append();
  m_entity = nullptr;
  return id;
}

ZcEdJig::DragStatus FxSymbolJigFrame::DragPoint() {
  m_entity->SetEditBaseIX(m_index);
  const char* goesOn = EscGoesOn();
  const DragStatus status = drag();
  if (status == kCancel && goesOn != nullptr) zcedPrompt(goesOn);
  return status;
}

ZcGePoint3d* FxSymbolJigFrame::Point(DWORD key) {
  auto found = Points().find(key);
  return found != Points().end() ? &found->second : nullptr;
}

void FxSymbolJigFrame::RemoveFrom(DWORD key) {
  KvxBasePointMap& points = Points();
  while (!points.empty() && points.rbegin()->first >= key) points.erase(std::prev(points.end()));
}

void FxSymbolJigFrame::FollowAfterCurrent(const ZcGePoint3d& p) {
  for (auto it = Points().upper_bound(m_index); it != Points().end(); ++it) it->second = p;
}

// Node mark.

ZcDbObjectId FxSymbolNodeJig::DragEntity(DWORD startIndex, ZcString prompt, KvxSymJNode* entity) {
  return Run(startIndex, prompt, entity);
}

bool FxSymbolNodeJig::Input() { return drag() == kNormal; }

bool FxSymbolNodeJig::update() {
  Points()[m_index] = m_last;
  return true;
}

// Axis grid.

ZcDbObjectId FxSymbolAxisJig::DragEntity(DWORD startIndex, ZcString prompt, KvxSymAxis* entity) {
  return Run(startIndex, prompt, entity);
}

bool FxSymbolAxisJig::Input() {
  auto* grid = static_cast<KvxSymAxis*>(m_entity);
  if (!grid->IsFixed() && drag() != kNormal) return false;
  if (!grid->IsExplodeState()) return true;
  grid->SetSuccess(true);
  return false;
}

bool FxSymbolAxisJig::update() {
  Points()[m_index] = m_last;
  return true;
}

// Boundary and weld.

ZcDbObjectId FxSymbolBoundJig::DragEntity(DWORD startIndex, ZcString prompt, KvxSymBound* entity) {
  return Run(startIndex, prompt, entity);
}

ZcDbObjectId FxSymbolWeldJig::DragEntity(DWORD startIndex, ZcString prompt, KvxSymWeld* entity) {
  return Run(startIndex, prompt, entity);
}

bool FxSymbolStripJig::Input() {
  while (m_index <= Count()) {
    DragStatus status = DragPoint();
    if (status == kNormal) {
      if (m_index == LastKey()) {
        DWORD next = Count() + 1;
        if (m_boundary && next >= KvxSymBound::_iPtsLimit) break;
        // The new point starts where the last pick was: this host moves it
        // only with the next input.
        Points()[next] = m_last;
      }
      ++m_index;
    } else if (!m_boundary || status == kCancel || status == kOther || status == kNull) {
      // Enter ends the input with the points picked: the point being dragged
      // still stands on the last pick and would only draw a stub.
      RemoveFrom(m_index);
      break;
    } else {
      break;
    }
  }
  // A strip cancelled on its first point has nothing left to append.
  return !Points().empty();
}

bool FxSymbolStripJig::update() {
  for (auto it = Points().lower_bound(m_index); it != Points().end(); ++it) it->second = m_last;
  return true;
}

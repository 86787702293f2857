// Command-line and keyboard input of the catalog module.
#include "objects/UserIO.h"

#include <cmath>

#include "framework/framework.h"
#include "objects/ObjectPlacement.h"
#include "win/keyboard.h"

namespace GEOSPACE {

namespace {

// Any nonzero state counts as down. This includes the bit meaning the key was pressed since the
// previous query, not only a key held now.
bool Down(int key) { return GetAsyncKeyState(key) != 0; }

}  // namespace

void FUserIO::Print(CString text) { zcedPrompt(text); }

bool FUserIO::IsEscapePressed() { return Down(VK_ESCAPE); }

bool FUserIO::IsEnterPressed() { return Down(VK_RETURN); }

bool FUserIO::IsControlPressed() { return Down(VK_LCONTROL) || Down(VK_RCONTROL); }

bool FUserIO::IsShiftPressed() { return Down(VK_LSHIFT) || GetKeyState(VK_LSHIFT) != 0; }

// Keeps only the largest-magnitude component. For d=(3,-5,1), ay>ax and az<ay give (0,-5,0). On
// ties x beats y and z beats both, so (2,2,2) gives (0,0,2).
ZcGeVector3d FUserIO::AxisDominantOffset(const ZcGeVector3d& d) {
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  if (ay <= ax) return az < ax ? ZcGeVector3d(d.x, 0.0, 0.0) : ZcGeVector3d(0.0, 0.0, d.z);
  return az < ay ? ZcGeVector3d(0.0, d.y, 0.0) : ZcGeVector3d(0.0, 0.0, d.z);
}

// A component more than twice each of the others is kept alone: (10,3,0) gives (10,0,0). Otherwise
// the smaller of x and y is raised to the larger one's magnitude, keeping its sign, and z is
// unchanged: (4,3,0) gives (4,4,0).
ZcGeVector3d FUserIO::DiagonalOffset(const ZcGeVector3d& d) {
  const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  if (ax / 2.0 > ay && ax / 2.0 > az) return ZcGeVector3d(d.x, 0.0, 0.0);
  if (ay / 2.0 > ax && ay / 2.0 > az) return ZcGeVector3d(0.0, d.y, 0.0);
  if (az / 2.0 > ax && az / 2.0 > ay) return ZcGeVector3d(0.0, 0.0, d.z);
  if (ay <= ax) return ZcGeVector3d(d.x, d.y >= 0.0 ? ax : -ax, d.z);
  return ZcGeVector3d(d.x >= 0.0 ? ay : -ay, d.y, d.z);
}

// Each picked point moves the current point by an offset chosen from the modifier held: Control
// first, then Shift, else plain. The callback gets (b, a, current, c). The loop ends once Escape
// or Enter is down after a pick, so the result is always 1.
short FUserIO::TrackPoints(TrackCallback callback, ZcGePoint3d start, int a, int b, int c) {
  ZcGePoint3d current = start;
  ZcGePoint3d picked;
  short state = 0;
  while (state == 0) {
    GetPoint(&picked, CString());
    ZcGeVector3d d = picked - current;
    ZcGeVector3d offset = IsControlPressed() ? DiagonalOffset(d)
                          : IsShiftPressed() ? AxisDominantOffset(d)
                                             : PlainOffset(d);
    current += offset;
    if (callback != nullptr) callback(b, a, current, c);
    state = IsEscapePressed() ? 1 : 0;
    if (state == 0) state = IsEnterPressed() ? 1 : 0;
  }
  return state;
}

int FUserIO::DragSelection(const zds_name selection, CString prompt, int cursor, DragSampler sampler,
                           zds_point result) {
  CString text;
  // Returns 0 without dragging whenever GetInputText returns true.
  if (GetInputText(text)) return 0;
  return zcedDragGen(selection, prompt, cursor, sampler, result);
}

ZcDbObjectId FUserIO::DragObject(TDrawObjectBlock* block, FxGeoBelvik* redraw, const FxAngleCalculator* calculator,
                                 IDrawingSpace* space, DWORD, ZcString) {
  FxObjectBlockDyn jig(block, redraw, calculator, space);
  jig.setUserInputControls(
      static_cast<ZcEdJig::UserInputControls>(jig.userInputControls() | ZcEdJig::kNullResponseAccepted));
  return ZcDbObjectId();
}

// True only when the message box is confirmed and at least one object is selected. The set is
// freed, so only that answer remains.
bool FUserIO::SelectObjects() {
  if (AfxMessageBox("Выделите объекты в чертеже", MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return false;
  zds_name selection;
  if (zcedSSGet(nullptr, nullptr, nullptr, nullptr, selection) != RTNORM) return false;
  int32_t count = 0;
  bool selected = zcedSSLength(selection, &count) == RTNORM && count > 0;
  zcedSSFree(selection);
  return selected;
}

}  // namespace GEOSPACE

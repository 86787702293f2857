// Talking to the user on the command line and the keyboard while an object
// is placed or read: prompts, key states, point tracking, selection and
// dragging.
#pragma once

#include "framework/cstring.h"
#include "framework/types.h"
#include "host/host.h"

class TDrawObjectBlock;
class FxGeoBelvik;
class FxAngleCalculator;
namespace GEOSPACE {
class IDrawingSpace;
}

namespace GEOSPACE {

// Called by TrackPoints for every round: (b, a, the current point, c).
typedef void (*TrackCallback)(int b, int a, ZcGePoint3d point, int c);
// The transformation a selection drag shows for a cursor point.
typedef int (*DragSampler)(zds_point point, zds_matrix matrix);

class IUserIO {
 public:
  virtual void GetPoint(ZcGePoint3d* point, CString prompt) = 0;
  virtual bool GetInputText(CString& text) = 0;
  virtual void Print(CString text) = 0;
  virtual int GetValue3() = 0;
  virtual bool IsEscapePressed() = 0;
  virtual bool IsEnterPressed() = 0;
  virtual bool IsControlPressed() = 0;
  virtual bool IsShiftPressed() = 0;
  virtual short TrackPoints(TrackCallback callback, ZcGePoint3d start, int a, int b, int c) = 0;
  virtual int DragSelection(const zds_name selection, CString prompt, int cursor, DragSampler sampler,
                            zds_point result) = 0;
  virtual ZcDbObjectId DragObject(TDrawObjectBlock* block, FxGeoBelvik* redraw, const FxAngleCalculator* calculator,
                                  IDrawingSpace* space, DWORD unused, ZcString prompt) = 0;
  virtual bool SelectObjects() = 0;

 protected:
  ~IUserIO() = default;
};

class FUserIO : public IUserIO {
 public:
  // Leaves the point as it is.
  void GetPoint(ZcGePoint3d*, CString) override {}
  bool GetInputText(CString&) override { return false; }
  void Print(CString text) override;
  int GetValue3() override { return 0; }
  bool IsEscapePressed() override;
  bool IsEnterPressed() override;
  // Either control key.
  bool IsControlPressed() override;
  // The left shift key only.
  bool IsShiftPressed() override;
  // Moves a point by each answer of GetPoint (by the SHIFT or CTRL rule when
  // such a key is held) and calls back with it, until ESC or ENTER is held.
  short TrackPoints(TrackCallback callback, ZcGePoint3d start, int a, int b, int c) override;
  int DragSelection(const zds_name selection, CString prompt, int cursor, DragSampler sampler,
                    zds_point result) override;
  // Builds a placement jig and gives it up again without dragging: the null id.
  ZcDbObjectId DragObject(TDrawObjectBlock* block, FxGeoBelvik* redraw, const FxAngleCalculator* calculator,
                          IDrawingSpace* space, DWORD unused, ZcString prompt) override;
  // Asks for objects after a message box; true when at least one was selected.
  bool SelectObjects() override;
  virtual ~FUserIO() = default;

  // The offset that the point tracking applies for a difference d.
  static ZcGeVector3d PlainOffset(const ZcGeVector3d& d) { return d; }
  static ZcGeVector3d AxisDominantOffset(const ZcGeVector3d& d);
  static ZcGeVector3d DiagonalOffset(const ZcGeVector3d& d);
};

}  // namespace GEOSPACE

// The level mark. Subtype 301: an extension line from the measured point 1, a
// tick with its apex on the level at point 2, a stem to a shelf on the side of
// point 3, the level value above the shelf and a comment below it. Subtype
// 302, the level on a plan: the value in a frame with its lower left corner at
// point 1, and a leader with a dot to every further point.
//
// A linked mark keeps the height of a zero-level mark (ZLevel) and recomputes
// its value when its measured point is dragged. The link is not filed: a mark
// read back from a drawing is an ordinary mark.
#pragma once

#include "symbols/KvxSymFrame.h"

class KVX_SYMBOL_API KvxSymGradeLevel : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymGradeLevel)
  KvxSymGradeLevel() = default;
  ~KvxSymGradeLevel() override = default;

  // Stores the value and sets the caption to it with as many decimals as
  // "RoundzLevel" says (read on every call; missing is 0, more than 10 is 10).
  void SetLevelValue(double value);
  // Whether the caption is what SetLevelValue(value) would show now: the
  // value then stands for the value held, which may have more decimals.
  bool ShowsLevel(double value) const;
  void SetCaption(ZcString caption) { m_caption = caption; }
  ZcString GetCaption() const { return m_caption; }
  void SetComment(ZcString comment) { m_comment = comment; }
  ZcString GetComment() const { return m_comment; }
  void SetHasOutLine(bool hasOutLine) { m_hasOutLine = hasOutLine; }
  bool HasOutLine() const { return m_hasOutLine; }
  // Size members (paper units, times the scale): 301 uses 0 the shortest shelf
  // (and point 3's distance from point 2 after a grip edit), 2 the shelf
  // height, 3 the tick's legs, 4 the tick's opening, 5 the text gap; 302 uses
  // 5 the gap around the value and 6 the radius of the leader dots.
  void UpdateSize(SECTIONSIZE size) { m_size = size; }
  SECTIONSIZE GetSize() const { return m_size; }
  void SetLinkedMark(bool linked) { m_linkedMark = linked; }
  bool IsLinkedMark() const { return m_linkedMark; }
  void SetZLevel(double zLevel) { m_zLevel = zLevel; }
  double GetZlevel() const { return m_zLevel; }

  bool worldDraw(ZcGiWorldDraw* mode) override;
  // The drawings of 301 and 302; both answer true.
  int worldDrawA(ZcGiWorldDraw* mode);
  int worldDrawB(ZcGiWorldDraw* mode);

  using KvxSymFrame::moveGripPointsAt;
  // Dragging point 1 of 301 carries the whole mark; point 2 stays on point 1's
  // height; point 3 only chooses the shelf's side.
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) override;

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;

 private:
  double m_levelValue = 0.0;
  double m_zLevel = 0.0;
  ZcString m_caption;
  ZcString m_comment;
  bool m_hasOutLine = false;
  SECTIONSIZE m_size;
  bool m_linkedMark = false;
};

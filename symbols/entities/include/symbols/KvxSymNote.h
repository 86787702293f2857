// The leader note. Base points P1 … Pn: P1 … Pn−2 are the leader points at the
// annotated objects, Pn−1 the knee where the leaders meet the shelf, Pn the
// far point whose x says to which side the shelf runs. Type 401 is the
// position note (leaders straight to the knee, caption above and comment below
// the shelf), 402 the comb note (parallel teeth up or down to the shelf), 403
// the note of a multi-layer construction (a vertical leader and one shelf per
// text line); 404 to 406 draw nothing. The subtype chooses the end mark:
// 2 open arrow, 3 closed arrow, 4 half arrow, 5 dot, 6 notch, others none.
#pragma once

#include "symbols/KvxSymFrame.h"
#include "symbols/MirtolClient.h"

// The text lines of a multi-layer note, keyed from 1.
typedef std::map<DWORD, ZcString> KvxNoteRecords;

class KVX_SYMBOL_API KvxSymNote : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymNote)
  KvxSymNote() = default;
  ~KvxSymNote() override = default;

  // The angle step in degrees to which the jig rounds leader directions; not drawn.
  void SetAngle(double angle) { m_angle = angle; }
  double GetAngle() const { return m_angle; }
  // Size members (paper units, times the scale): 0 shortest shelf (and the
  // offset of 403 without text lines), 3 arrow length, 4 arrow width, 5 text
  // gap, 6 dot radius, 7 notch length; 1 and 2 are filed only.
  void UpdateSize(SECTIONSIZE size) { m_size = size; }
  SECTIONSIZE GetSize() const { return m_size; }
  void SetCaption(ZcString caption) { m_caption = caption; }
  ZcString GetCaption() const { return m_caption; }
  void SetComment(ZcString comment) { m_comment = comment; }
  ZcString GetComment() const { return m_comment; }
  KvxNoteRecords GetRecords() const { return m_records; }
  // The note's own text lines, which the symbol parser empties and fills.
  KvxNoteRecords& Records() { return m_records; }
  DWORD GetType() const { return m_type; }
  void SetType(DWORD type) { m_type = type; }
  // Keys of the leftmost and rightmost leader points (the comb's outer teeth).
  unsigned int GetLeftIx() const { return m_leftIx; }
  void SetLeftIx(unsigned int key) { m_leftIx = key; }
  unsigned int GetRightIx() const { return m_rightIx; }
  void SetRightIx(unsigned int key) { m_rightIx = key; }
  void UpdateSideIxs() {
    m_leftIx = _FindLeftIx();
    m_rightIx = _FindRightIx();
  }

  bool worldDraw(ZcGiWorldDraw* mode) override;
  int worldDraw100(ZcGiWorldDraw* mode);
  int worldDraw101(ZcGiWorldDraw* mode);
  int worldDraw102(ZcGiWorldDraw* mode);
  int worldDraw103(ZcGiWorldDraw* mode);
  int worldDraw104(ZcGiWorldDraw* mode);
  int worldDraw105(ZcGiWorldDraw* mode);

  // End marks at p, laid along angle; vf = -1 turns the mark's body the other
  // way along its axis. hf is passed along and used by no style. Each answers 1.
  int wdEnd(ZcGiWorldDraw* mode, int hf, int vf, double angle, ZcGePoint3d p, MirtolClient* g);
  int wdEndArrow(ZcGiWorldDraw* mode, int hf, int vf, double angle, ZcGePoint3d p, MirtolClient* g);
  int wdEndArrowFill(ZcGiWorldDraw* mode, int hf, int vf, double angle, ZcGePoint3d p, MirtolClient* g);
  int wdEndArrowHalf(ZcGiWorldDraw* mode, int hf, int vf, double angle, ZcGePoint3d p, MirtolClient* g);
  int wdEndPoint(ZcGiWorldDraw* mode, int hf, int vf, double angle, ZcGePoint3d p, MirtolClient* g);
  int wdEndNotch(ZcGiWorldDraw* mode, int hf, int vf, double angle, ZcGePoint3d p, MirtolClient* g);

  using KvxSymFrame::moveGripPointsAt;
  // 401 and 402: the far point moves only sideways, the knee carries the far
  // point with it, and a comb keeps its outer teeth.
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) override;

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;

 private:
  // The key of the leader point with the smallest (largest) x, the earlier on
  // a tie; the knee and the far point never count. 0 for an empty map.
  unsigned int _FindLeftIx() const;
  unsigned int _FindRightIx() const;
  template <class Better>
  unsigned int FindSideIx(Better better) const;

  double m_angle = 0.0;
  ZcString m_caption;
  ZcString m_comment;
  SECTIONSIZE m_size;
  KvxNoteRecords m_records;
  DWORD m_type = 0;
  unsigned int m_leftIx = 0;
  unsigned int m_rightIx = 0;
};

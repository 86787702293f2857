// The section and cut mark: an open stroke at each end of the cutting plane's
// trace, an arrow beside each stroke toward the direction of view, and the
// designation letter at both ends. Subtype 101 is the simple section (points
// 1 and 2 the cutting line, point 3 the viewing side), 102 the complex one
// (points 1 … N − 1 the stepped path, point N the viewing side).
#pragma once

#include "symbols/KvxSymFrame.h"

class KVX_SYMBOL_API KvxSymSection : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymSection)
  KvxSymSection() = default;
  ~KvxSymSection() override = default;

  // Size members: 0 stroke length, 1 arrow offset along the path, 2 arrow
  // length, 3 arrowhead length, 4 arrowhead width, 5 caption gap; 6 and 7 are
  // kept and filed only. Paper units, times the scale.
  void UpdateSize(SECTIONSIZE size) { m_size = size; }
  SECTIONSIZE GetSize() const { return m_size; }
  void SetCaption(ZcString caption) { m_caption = caption; }
  ZcString GetCaption() const { return m_caption; }

  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfInFields(ZcDbDxfFiler* filer) override;
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;

 private:
  ZcString m_caption;
  SECTIONSIZE m_size;
};

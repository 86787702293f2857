// The node (detail) mark: a circle around the first base point with the
// node's number in its centre.
#pragma once

#include "symbols/KvxSymFrame.h"

class KVX_SYMBOL_API KvxSymJNode : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymJNode)
  KvxSymJNode() = default;
  ~KvxSymJNode() override = default;

  // The circle's diameter in paper units, times the scale.
  double GetSize() const { return m_size; }
  void SetSize(double size) { m_size = size; }
  void SetCaption(ZcString caption) { m_caption = caption; }
  ZcString GetCaption() const { return m_caption; }
  // Kept and filed, not drawn.
  void SetComment(ZcString comment) { m_comment = comment; }
  ZcString GetComment() const { return m_comment; }
  // Kept only: neither filed nor drawn.
  void SetHasOutLine(bool hasOutLine) { m_hasOutLine = hasOutLine; }
  bool HasOutLine() const { return m_hasOutLine; }
  // Taken from the geometry block; the drawing does not depend on it.
  DWORD GetType() const { return m_type; }
  void SetType(DWORD type) { m_type = type; }

  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;

 private:
  double m_size = 0.0;
  ZcString m_caption;
  ZcString m_comment;
  DWORD m_type = 0;
  bool m_hasOutLine = false;
};

/*
 * Draws a junction node, with its caption centred on the first base point inside a circle whose
 * diameter is scale × size, and files the node's fields. dwgInFields reads everything into locals
 * and commits only when the filer status is eOk, so a failed read leaves the entity as it was.
 */
#include "symbols/KvxSymJNode.h"

#include "symbols/SymbolText.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymJNode, "KVXSYMJNODE", 1)

bool KvxSymJNode::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  if (m_basePoints.empty()) return true;
  const ZcGePoint3d& c = m_basePoints.begin()->second;
  // The number is centred on the point both ways, however wide it is.
  kvx::sym::SymbolText text(m_caption, c, kvx::sym::SymbolText::HeightAt(m_scale));
  text.TakeDatabaseDefaults();
  text.MoveTo({c.x - text.Width() / 2.0, c.y - text.Height() / 2.0, c.z});
  text.Draw(mode);
  // The circle is drawn as an outline only.
  mode->subEntityTraits().setFillType(kZcGiFillNever);
  // m_size is the diameter, so half of it scaled gives the radius.
  mode->geometry().circle(c, m_scale * m_size / 2.0, ZcGeVector3d(0.0, 0.0, 1.0));
  return true;
}

Zcad::ErrorStatus KvxSymJNode::dwgOutFields(ZcDbDwgFiler* filer) const {
  assertReadEnabled();
  ZcDbEntity::dwgOutFields(filer);
  // The version is read back into a local and never checked.
  filer->writeItem(1.1);
  filer->writeItem(m_scale);
  filer->writeItem(m_type);
  filer->writeItem(m_subty);
  filer->writeItem(m_size);
  // Keys go out as int32_t, and ReadList below must use the same type.
  kvx::sym::WriteList<int32_t>(filer, m_basePoints);
  filer->writeItem(m_caption);
  filer->writeItem(m_comment);
  return filer->filerStatus();
}

Zcad::ErrorStatus KvxSymJNode::dwgInFields(ZcDbDwgFiler* filer) {
  assertWriteEnabled();
  ZcDbEntity::dwgInFields(filer);
  double version = 0.0, scale = 1.0, size = 0.0;
  DWORD type = 0, subty = 0;
  KvxBasePointMap points;
  ZcString caption, comment;
  filer->readItem(&version);
  filer->readItem(&scale);
  filer->readItem(&type);
  filer->readItem(&subty);
  filer->readItem(&size);
  kvx::sym::ReadList<int32_t>(filer, points);
  filer->readItem(&caption);
  filer->readItem(&comment);
  // A failed read returns before any member changes.
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  SetScale(scale);
  m_type = type;
  m_subty = subty;
  m_size = size;
  m_basePoints.swap(points);
  m_caption = caption;
  m_comment = comment;
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymJNode::dxfOutFields(ZcDbDxfFiler* filer) const {
  return kvx::sym::DxfOutWithMarker(this, filer, "KvxSymJNode");
}

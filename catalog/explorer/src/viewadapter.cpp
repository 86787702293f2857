/*
 * Keeps one catalog object's chosen variant and view, and the block the preview draws, which this
 * adapter owns and lends to the preview. SetObjectId takes the first variant from m_mapSubtypes,
 * which the caller fills beforehand. SelectSubtype reads that variant's views into m_mapViews and
 * enables their buttons. SelectView then finds the view id of a kind, presses its button, and
 * Rebuild reloads the block. The destructor takes the block back from the preview only while the
 * preview still shows it.
 */
#include "viewadapter.h"

#include "client.h"

FxObjViewAdapter::~FxObjViewAdapter() {
  if (m_pPreview != nullptr && m_pPreview->GetGeoBlock() == m_pBlock.get()) m_pPreview->ResetGeoBlock();
}

void FxObjViewAdapter::SetViewButtons(CWnd* const buttons[7]) {
  for (int i = 0; i < 7; ++i) m_apViewButtons[i] = buttons[i];
}

void FxObjViewAdapter::ForgetViewButtons() {
  for (CWnd*& button : m_apViewButtons) button = nullptr;
}

int FxObjViewAdapter::SetObjectId(DWORD objectId) {
  m_nObjectId = objectId;
  if (m_mapSubtypes.IsEmpty()) {
    // An object without variants has no picture and no views: nothing of
    // the object shown before may stay in the preview or on the buttons.
    m_nSubtype = 0;
    m_nViewId = 0;
    EnableViewButtons(false);
    Reset();
    return 0;
  }
  return SelectSubtype(m_mapSubtypes.entries.front().second);
}

int FxObjViewAdapter::SelectSubtype(DWORD subtype) {
  if (m_nObjectId == 0) return 0;
  m_nSubtype = subtype;
  LoadViews();
  return static_cast<int>(SelectViewIfReady(m_nViewKind));
}

DWORD FxObjViewAdapter::SelectViewIfReady(int kind) {
  return m_nObjectId != 0 && m_nSubtype != 0 ? SelectView(kind) : 0;
}

DWORD FxObjViewAdapter::SelectView(int kind) {
  m_nViewKind = kind;
  m_nViewId = 0;
  // A kind of 0, or a kind missing from m_mapViews, leaves the view id at 0, so Rebuild sets only
  // the type and subtype and loads no geometry.
  if (kind > 0) m_mapViews.Lookup(static_cast<DWORD>(kind), m_nViewId);
  for (int k = 1; k <= 7; ++k)
    if (CWnd* button = m_apViewButtons[k - 1]) button->SendMessage(BM_SETSTATE, kind == k ? TRUE : FALSE);
  Rebuild();
  return m_nViewId;
}

void FxObjViewAdapter::EnableViewButtons(bool enable) {
  for (CWnd* button : m_apViewButtons)
    if (button != nullptr) button->EnableWindow(enable ? TRUE : FALSE);
}

void FxObjViewAdapter::Reset() {
  if (m_pBlock) m_pBlock->Clear();
  m_mapViews.RemoveAll();
  m_mapSubtypes.RemoveAll();
  if (m_pPreview != nullptr && m_pBlock) m_pPreview->SetGeoBlock(m_pBlock.get());
}

void FxObjViewAdapter::LoadViews() {
  kvx::GuardedCall([&] {
    // A kind outside 1 to 6 falls back to 1 before the views are read; EnableViews may then move
    // it to the first kind listed.
    if (m_nViewKind < 1 || m_nViewKind > 6) m_nViewKind = 1;
    if (m_nObjectId != 0 && m_nSubtype != 0) {
      FxCatalogClient().FillIndexesGeoViews(m_strBaseKey, static_cast<int>(m_nObjectId),
                                            static_cast<int>(m_nSubtype), m_mapViews);
      EnableViews();
    } else {
      EnableViewButtons(false);
    }
  });
}

bool FxObjViewAdapter::EnableViews() {
  EnableViewButtons(false);
  // With no views or more than seven, every button stays disabled and m_nViewKind is left
  // unchanged.
  if (m_mapViews.IsEmpty() || m_mapViews.GetCount() > 7) return false;
  bool met = false;
  for (const auto& [kind, view] : m_mapViews.entries) {
    (void)view;
    // A kind of 0 ends the scan, and kinds above 6 get no button. For example, views of kinds 2
    // and 5 enable button indexes 1 and 4 and set the kind to 2.
    if (kind == 0) return met;
    if (kind > 6) continue;
    if (CWnd* button = m_apViewButtons[kind - 1]) button->EnableWindow(TRUE);
    if (!met) m_nViewKind = static_cast<int>(kind);
    met = true;
  }
  return met;
}

void FxObjViewAdapter::Rebuild() {
  kvx::GuardedCall([&] {
    if (m_pBlock)
      m_pBlock->Clear();
    else
      m_pBlock = std::make_unique<GEOTYPE_DEFINITION::TGeoBlock>();
    // The block is cleared and retyped on every rebuild, so no geometry of the previous view stays
    // in the preview.
    m_pBlock->SetType(m_nObjectId);
    m_pBlock->SetSubtype(m_nSubtype);
    if (m_nViewId != 0 && m_nSubtype != 0)
      FxCatalogClient().GetGeometryBlock(m_pBlock.get(), m_strBaseKey, static_cast<int>(m_nViewId),
                                         static_cast<int>(m_nSubtype));
    if (m_pPreview != nullptr) m_pPreview->SetGeoBlock(m_pBlock.get());
  });
}

// What shows one catalog object's picture in the explorer: the preview, up
// to seven view buttons (view kinds 1 to 7), the object's variants
// (subtypes) and views as the catalog lists them, and the work block the
// preview shows, which the adapter owns and loads from the catalog.
#pragma once

#include <memory>

#include "catalog/records.h"
#include "framework/framework.h"
#include "geometry/block.h"
#include "preview/PlaneGeometry.h"
#include "preview/PreviewControl.h"

class FxObjViewAdapter {
 public:
  FxObjViewAdapter() = default;
  virtual ~FxObjViewAdapter();
  FxObjViewAdapter(const FxObjViewAdapter&) = delete;
  FxObjViewAdapter& operator=(const FxObjViewAdapter&) = delete;

  void SetPreview(CFxPreviewControl* preview) { m_pPreview = preview; }
  // The buttons of view kinds 1 to 7; any may be null.
  void SetViewButtons(CWnd* const buttons[7]);
  void ForgetPreview() { m_pPreview = nullptr; }
  void ForgetViewButtons();
  void SetBaseKey(CString key) { m_strBaseKey = std::move(key); }
  CString GetBaseKey() const { return m_strBaseKey; }

  // Shows the object in its first variant; 0 while the variants are not known.
  int SetObjectId(DWORD objectId);
  // Shows the variant of the object in the current view kind (or the first
  // view it has); 0 without an object.
  int SelectSubtype(DWORD subtype);
  // SelectView when an object and a variant are set, else 0.
  DWORD SelectViewIfReady(int kind);
  // Shows the view of that kind; its view id, 0 when the variant has none.
  DWORD SelectView(int kind);
  void EnableViewButtons(bool enable);
  // Empties the work block and both maps.
  void Reset();
  GEOTYPE_DEFINITION::IGeoBlock* GetBlock() const { return m_pBlock.get(); }

  DWORD GetObjectId() const { return m_nObjectId; }
  DWORD GetSubtype() const { return m_nSubtype; }
  DWORD GetViewId() const { return m_nViewId; }
  int GetViewKind() const { return m_nViewKind; }

  TFxIndexMap m_mapViews;     // view kind to view id, in the catalog's order
  TFxIndexMap m_mapSubtypes;  // variant order to variant id, in the catalog's order

 private:
  void LoadViews();
  bool EnableViews();
  void Rebuild();

  CFxPreviewControl* m_pPreview = nullptr;
  CWnd* m_apViewButtons[7] = {};
  DWORD m_nObjectId = 0;
  DWORD m_nViewId = 0;
  DWORD m_nSubtype = 0;
  int m_nViewKind = 0;
  CString m_strBaseKey;
  std::unique_ptr<GEOTYPE_DEFINITION::TGeoBlock> m_pBlock;
};

// The sheet format dialog: from the objects base, a drawing frame of the
// catalog group 239 with its multiples, a title block of group 240 (its
// inscription filled in through the title-block dialog) or a text document
// of group 241, loaded into the caller's geometry block together with the
// scale and the layer, so that the catalog module places it like any
// catalog object.
#pragma once

#include "dialogs/layers.h"
#include "framework/framework.h"
#include "geometry/block.h"
#include "geospace/HostServices.h"

// The catalog groups of the sheet formats.
constexpr DWORD kFrameGroup = 239;
constexpr DWORD kTitleBlockGroup = 240;
constexpr DWORD kDocumentGroup = 241;
// The frame the dialog opens on when no object is named.
constexpr DWORD kDefaultFrame = 134;
// The first value of a placed catalog object's extended data.
constexpr DWORD kPlacedObjectMarker = 221001;

class CDialogFormat : public CDialog {
 public:
  explicit CDialogFormat(CWnd* parent = nullptr) : CDialog(27037, parent) {}

  // Runs the dialog on `block`, which is filled in place from the first
  // load on; on OK writes the marker, object, subtype, name, layer and scale
  // into it and answers true.
  bool Run(HWND parent, GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);

  DWORD m_nGroup = 0;
  DWORD m_nObjectId = 0;
  DWORD m_nSubtype = 0;
  DWORD m_nViewId = 0;
  double m_dScale = 0.0;
  CString m_strName;
  GEOTYPE_DEFINITION::IGeoBlock* m_pBlock = nullptr;
  GEOSPACE::IDrawingSpace* m_pSpace = nullptr;
  // The placed object the dialog was opened on, as the drawing holds it: while
  // its object and subtype stay chosen, its own geometry (with the texts typed
  // into a title block or document) is kept instead of the catalog's. Empty,
  // of type 0, when the dialog makes a new object: no object id is 0.
  GEOTYPE_DEFINITION::TGeoBlock m_placed;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnGroupChosen();
  afx_msg void OnObjectChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnSubtypeChosen();
  afx_msg void OnScale();
  afx_msg void OnEditForm();
  afx_msg void OnLayerEdited(NMHDR* hdr, LRESULT* result);
  afx_msg void OnLayerChosen();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // Lists the group's objects and loads `object`, marking its row (the first
  // row's object when 0).
  void LoadGroup(DWORD group, DWORD object = 0);
  void LoadObject(DWORD objectId);
  void LoadSubtype(DWORD subtype);
  void ShowGroupTexts();
  void ShowScale();
  // Shows the block's layer in the layer list.
  void ShowLayer();
  // Keeps the layer the list shows through every later load.
  void TakeLayer();

  CComboBoxEx m_groups;
  CListCtrl m_objects;
  CComboBoxEx m_subtypes;
  CBitmapButton m_formButton;
  CComboLayers m_layers;
  CImageList m_images;
  // The layer that outlasts a change of object or subtype: the one the user
  // typed or chose, or the placed object's.
  CString m_strLayer;
  bool m_bKeepLayer = false;
};

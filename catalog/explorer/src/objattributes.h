// The object properties dialog "Свойства объекта": one catalog object chosen
// and set up before it is placed (object, size, view, layer, scale,
// dimension switches, centre lines, special input points), shown in the
// preview. It works on the caller's collection of blocks: in a new run the
// collection's one block is rebuilt from the catalog on every change; in an
// edit run the block handed over keeps its geometry until the user changes
// object, size or view.
#pragma once

#include <memory>

#include "dialogs/layers.h"
#include "explore.h"
#include "framework/framework.h"
#include "geospace/HostServices.h"
#include "objdialog.h"
#include "preview/PreviewControl.h"
#include "smalldialogs.h"

// The option parameters the dialog keeps on every block it builds.
enum ObjectOption : DWORD {
  kOptDimLeft = 1001,
  kOptDimTop = 1002,
  kOptDimRight = 1003,
  kOptDimBottom = 1004,
  kOptDimJoin = 1005,
  kOptDimDistance = 1006,
  kOptCenterExtension = 1007,
  kOptHorzCenterLine = 1100,
  kOptVertCenterLine = 1110,
};

// The text of the scale button: "n : 1" from 1 on, "1 : n" below 1, a decimal
// only where the ratio has a fraction; empty for no positive scale.
CString ScaleText(double scale);

class CDlgObjectAttributes;

// The in-place editor of a variable parameter; it tells the dialog when it
// loses the focus. A length it refuses is left as typed for OK's check of
// the fields, which keeps the dialog open.
class CVariableParamEdit : public CPropertyEdit {
 public:
  CDlgObjectAttributes* m_pOwner = nullptr;
  // The check of the typed length (CheckNumberText from kMinLength to kMaxLength).
  int CheckLength() const;

 protected:
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg LRESULT OnCheckField(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

class CDlgObjectAttributes : public FxObjectDialog {
 public:
  explicit CDlgObjectAttributes(CWnd* parent = nullptr);
  ~CDlgObjectAttributes() override;

  // Runs the dialog on `collection` for the object `encodedObjectId` (a
  // user-base object plus UserDbIdOffset); the modal result. On anything but
  // OK the collection is emptied.
  int Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::TGeoBlockCollection* collection,
          DWORD encodedObjectId);

  void ReloadObject() override;
  void ReloadFromBlock() override;
  void AddCollectionBlock() override;
  void RemoveCollectionBlock() override;
  void SelectCatalogBase(bool objectsBase) override;

  // The variable-parameter editor lost the focus.
  void CommitVariableParam();

  // What the dialog shows, for tests.
  DWORD GetSubtype() const { return m_nSubtype; }
  DWORD GetViewKind() const { return m_nViewKind; }
  double GetScale() const { return m_dScale; }
  bool IsUserBase() const { return m_bUserBase; }
  bool IsEditMode() const { return m_bEditMode; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnObjectChosen();
  afx_msg void OnSubtypeChosen();
  afx_msg void OnView(UINT id);
  afx_msg void OnClearView();
  afx_msg void OnLayerEdited(NMHDR* hdr, LRESULT* result);
  afx_msg void OnLayerBook();
  afx_msg void OnScale();
  afx_msg void OnDimensions();
  afx_msg void OnHorzCenterLine();
  afx_msg void OnVertCenterLine();
  afx_msg void OnPick(UINT id);
  afx_msg void OnFixedProportions(UINT id);
  afx_msg void OnExplorer();
  afx_msg void OnCollection();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnObjectDocument();
  afx_msg void OnSettings();
  afx_msg void OnNothing();
  afx_msg void OnRowActivated(NMHDR* hdr, LRESULT* result);
  afx_msg void OnRowChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnListKillFocus(NMHDR* hdr, LRESULT* result);
  afx_msg void OnPreviewDoubleClick();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CString BaseKey() const;
  GEOTYPE_DEFINITION::TGeoBlock* CurrentBlock() const;
  void SetDefaultOptions(GEOTYPE_DEFINITION::IGeoBlock* block);
  // The options missing from an edited block get their defaults; the others stay.
  void CompleteOptions(GEOTYPE_DEFINITION::IGeoBlock* block);
  void LoadObject();
  void ClearLists();
  void FillSubtypes(DWORD objectId);
  void LoadViews(DWORD objectId, DWORD subtype);
  void EnableViews();
  void FillParameterNames(DWORD objectId);
  void FillParameterValues(DWORD subtype);
  void SelectView(DWORD kind);
  void FillDynamicValues(DWORD viewId);
  void RebuildGeometry(GEOTYPE_DEFINITION::IGeoBlock* block, bool reload);
  void RefreshPreview(bool reload);
  void RefreshCollectionWindow();
  void ShowScale();
  void ShowHorzCenterLine(bool on);
  void ShowVertCenterLine(bool on);
  void TakeLayer();
  // The object's layer link (the name of the layer the catalog ties it to,
  // empty: none) as the dialog read it with the object's geometry; read
  // now when the dialog has not read that object's geometry from the
  // catalog (a placed object edited).
  CString ShownLink(DWORD objectId);
  void HideVariableEdit();
  static bool SelectByData(CComboBoxEx& combo, DWORD data);
  // The block is framed by the scope points a variable parameter moves.
  static bool HasVariableFrame(GEOTYPE_DEFINITION::IGeoBlock* block);
  bool IsVariableRow(int row) const;

  GEOSPACE::IDrawingSpace* m_pSpace = nullptr;
  bool m_bUserBase = false;
  bool m_bEditMode = false;
  // The layer in m_strLayer is the user's or the placed object's: a block
  // rebuilt from the catalog keeps it instead of the catalog's.
  bool m_bKeepLayer = false;
  // The current block is the placed object as the drawing holds it, its
  // points fixed to its base, not the catalog's geometry.
  bool m_bReadFromDrawing = false;
  // The object last loaded is in no group of the catalog.
  bool m_bObjectUnknown = false;
  DWORD m_nSubtype = 0;
  DWORD m_nViewKind = 0;
  DWORD m_nViewId = 0;
  // View kind to view id, in the order the catalog lists the views.
  TFxIndexMap m_mapViews;
  TFxIndexMap m_mapSubtypes;
  double m_dScale = 0.0;
  CString m_strLayer;
  // The object m_strLink was read for (0: none), and the link read.
  DWORD m_nLinkObject = 0;
  CString m_strLink;
  CString m_strCaption;
  CString m_strComment;
  bool m_bFixedProportions = false;
  bool m_bHorzCenterLine = false;
  bool m_bVertCenterLine = false;
  std::unique_ptr<CDialogExplore> m_pExplorer;
  std::unique_ptr<CDialogCollection> m_pCollectionWnd;

  CComboBoxEx m_objects;
  CComboBoxEx m_subtypes;
  CFxListCtrl m_params;
  CComboLayers m_layers;
  CViewButton m_views[7];
  CFxPreviewControl m_preview{PreviewVariant::kExplorer};
  CButton m_picks[3];
  CButton m_proportions[2];
  CButton m_centerLines[2];
  CVariableParamEdit m_edit;
};

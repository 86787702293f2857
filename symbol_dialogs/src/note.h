// CDialogNote: the leader note (kinds 401 to 403 offered; 404 to 407 shown
// when a block carries them).
#pragma once

#include "frame.h"

class CDialogNote : public CSymbolDialog {
 public:
  explicit CDialogNote(CWnd* parent);
  // The drawing space and the block come with each run, not with the constructor, which takes only
  // the parent window.
  int Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnKindChosen();
  afx_msg void OnEndChosen();
  afx_msg void OnAngleChosen();
  afx_msg void OnMultiPoint();
  afx_msg void OnUpperChanged();
  afx_msg void OnLowerChanged();
  afx_msg void OnAddRecord();
  afx_msg void OnDeleteRecord();
  afx_msg void OnRecordChosen();
  afx_msg void OnRecordEdited();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // Takes a kind code together with the multi-point state, while ShowForKind takes the code alone.
  void SetNoteKind(DWORD code, bool multiPoint);
  void ShowForKind(DWORD code);
  void LoadRecords();
  void HideRecordEditor();

  // Starts at -1, an index that no list box entry can have.
  int m_recordIndex = -1;
  CImageList m_endImages;
  CImageList m_kindImages;
  CComboBoxEx m_kinds;
  CEdit m_upper;
  CEdit m_lower;
  CComboBoxEx m_ends;
  CComboBoxEx m_angles;
  CButton m_multiPoint;
  CStatic m_angleLabel;
  CStatic m_shelf;
  CEditorHost<CListBox> m_records;
  CButton m_deleteRecord;
  CButton m_addRecord;
  CEdit m_recordEditor;
};

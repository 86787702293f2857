// CDlgAxisArray: the coordinate axis grid (801 orthogonal, 802 polar), its
// two axis lists with their in-place editors, and the preview CFxAxisPreview.
#pragma once

#include <memory>
#include <vector>

#include "frame.h"
#include "dialogs/numedit.h"

// The picture of the grid kind: the kind's bitmap tiled inside a frame.
class CFxAxisPreview : public CStatic {
 public:
  void SetKind(DWORD mode) { m_mode = mode; }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CBitmap m_bitmap;
  DWORD m_mode = 801;
};

class CDlgAxisArray : public CSymbolDialog {
 public:
  explicit CDlgAxisArray(CWnd* parent);
  int Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);

  // Replaces the block's axes by the stored default axes of the kind; the
  // insertion point is then to be picked in the drawing.
  void LoadDefaultAxes(DWORD type);
  // Reads the stored default axes of the kind into m_storedAxes.
  void ReadStoredAxes(DWORD type);
  void LoadControls(GEOTYPE_DEFINITION::IGeoBlock* block);
  void StoreControls();
  void FillPositionLists();
  void SelectPositions(GEOTYPE_DEFINITION::IGeoBlock* block);
  void SelectType(DWORD type);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnTypeChosen();
  afx_msg void OnLetterPositionChosen();
  afx_msg void OnDigitPositionChosen();
  afx_msg void OnPointByCoordinates();
  afx_msg void OnAngleByValue();
  afx_msg void OnDimensionBox(UINT id);
  afx_msg void OnAxisButton(UINT id);
  afx_msg void OnRowChanging(UINT id, NMHDR* hdr, LRESULT* result);
  afx_msg void OnListFocus(UINT id, NMHDR* hdr, LRESULT* result);
  afx_msg void OnListScrollOrDelete(UINT id, NMHDR* hdr, LRESULT* result);
  afx_msg void OnEditorUpdate(UINT id);
  afx_msg void OnEditorKillFocus(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  // One axis list: its rows, its two in-place editors and the row they edit.
  // Each row keeps the spacing it was given (typed or read) under its item
  // data; the cell shows it rounded.
  struct AxisList {
    int listId, addId, deleteId, nameId, spacingId;
    DWORD itemKind;
    const char* newName;
    CEditorHost<CListCtrl> list;
    CEdit name;
    CNumEdit spacing;
    int current = -1;
  };

  AxisList* ListOf(UINT id);
  void BeginRowEdit(AxisList& axes, const NMLISTVIEW* change);
  void HideRowEditors(AxisList& axes, bool focusTest, bool redraw);
  void AddRow(AxisList& axes);
  void DeleteRow(AxisList& axes);
  void InsertRow(AxisList& axes, int index, const CString& name, const CString& cell, double spacing);
  // The spacing a row holds (its cell's number when it holds none).
  double RowSpacing(const AxisList& axes, int row) const;
  void SetRowSpacing(AxisList& axes, int row, double spacing);
  CString FormatNumber(double value) const;
  void ReadNumberFormat();
  // The type of the type list's selected entry, 0 with none.
  DWORD SelectedType() const;
  // Whether a family of the block holds more axes than a drawing needs
  // (kMaxAxesPerFamily, traits/sylvor.h).
  bool TooManyAxes(GEOTYPE_DEFINITION::IGeoBlock* block) const;
  // Whether every spacing of the lists, and every sum of the spacings of a
  // list up to a row, is a number within the range of a numeric field; the
  // user is told of the first that is not.
  bool SpacingsInRange();
  // Whether the block takes its kind's defaults: a new grid always, an
  // existing one once it has been switched to the other kind.
  bool TakesKindDefaults() const;

  // The stored default axes of the block's kind as the dialog read them,
  // which a confirmed grid replaces; null when they could not be read.
  std::unique_ptr<GEOTYPE_DEFINITION::TGeoBlock> m_storedAxes;
  int m_asPrimitives = 1;
  DWORD m_ownType = 0;     // the kind the block came with
  bool m_switched = false;  // the kind was switched away from it
  DWORD m_letterPosition = 0;
  DWORD m_digitPosition = 0;
  double m_dimensionChain = 0.0;
  double m_overallDimension = 0.0;
  DWORD m_decimals = 0;
  std::vector<double> m_spacings;  // under the rows' item data, from 1
  AxisList m_axes[2];
  CComboBoxEx m_types;
  CComboBoxEx m_positions[2];
  CFxAxisPreview m_preview;
  CButton m_pointCheck;
  CButton m_angleCheck;
  CButton m_chainCheck;
  CButton m_overallCheck;
  CNumEdit m_x;
  CNumEdit m_y;
  CNumEdit m_angle;
};

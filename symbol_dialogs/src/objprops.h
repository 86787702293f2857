// CDlgObjProperties: the numbered parameters ("Геометрия") and drafting
// traits ("Графика") of a block's object type, edited in place in a list and
// stored as the type's defaults through the drafting-traits library.
#pragma once

#include <memory>
#include <vector>

#include "controls.h"
#include "geospace/HostServices.h"
#include "framework/framework.h"
#include "geometry/block.h"
#include "traits/colorpicker.h"

class CDlgObjProperties : public CDialog {
 public:
  explicit CDlgObjProperties(CWnd* parent);
  ~CDlgObjProperties() override;

  // Shows the dialog over the block of a symbol; true when its parameters or
  // traits were stored. The block is edited in place.
  bool Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);

  // The rows of the traits page, in order.
  enum TraitRow { kColor, kMainLineType, kMainWeight, kThinLineType, kThinWeight, kTextStyle, kLayer, kTraitRows };

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnItemChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnEditUpdate();
  afx_msg void OnChoice();
  afx_msg void OnTabChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnColumnResized(NMHDR* hdr, LRESULT* result);
  afx_msg void OnSettings();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The pages' values are read once, as the dialog opens, and kept while
  // the user turns pages: the list shows the page chosen.
  void ReadPages();
  void FillPage();
  void FillParameters();
  void FillTraits();
  void ShowPage(int tab);
  void ShowScheme();
  void HideEditors();
  CString FormatParameter(double value) const;
  // The item data of the colour row's "Другой цвет..." entry.
  bool IsOtherColorEntry(int entry) const;
  // The row of a parameter number on the first page, -1 when none.
  int RowOfParameter(DWORD number) const;
  // False, after telling the user, when a row holds a text that is no number
  // or the values would give a weld a step the base stores as 0.
  bool CheckParameters();
  // False, after telling the user, when a row the user changed holds an id
  // of 0, which the base reads as "keep the stored trait".
  bool CheckTraits();
  // Writes to the base, in one write, only the values of both pages the
  // user changed, while what they replace is as the dialog read it
  // (m_opened); the block takes them all.
  void Store();

  CStatic m_scheme;
  CButton m_settings;
  CButton m_iconButton;
  CTabCtrl m_tabs;
  CEdit m_edit;
  CButton m_more;
  CButton m_saveCheck;
  CClrListBox m_list;
  CColorPickerCB m_choice;
  std::unique_ptr<CBitmap> m_schemeBitmap;
  GEOTYPE_DEFINITION::IGeoBlock* m_block = nullptr;
  GEOSPACE::IDrawingSpace* m_space = nullptr;
  int m_row = -1;
  int m_tab = 0;
  // The rows of the first page: the parameter numbers and headings, and the
  // values as held, whatever number of decimals the list shows.
  std::vector<DWORD> m_numbers;
  std::vector<CString> m_headings;
  std::vector<double> m_values;
  // The values of the first page and the ids of the second as the page was
  // filled: a row that still holds them is not written.
  std::vector<double> m_shown;
  int m_shownIds[kTraitRows] = {};
  // The rows of the second page as the user chose them.
  int m_traitIds[kTraitRows] = {};
  CString m_traitNames[kTraitRows];
  // The kind's defaults as the base held them when the dialog opened; null
  // when they could not be read.
  std::unique_ptr<GEOTYPE_DEFINITION::TGeoBlock> m_opened;
  // Per row, what its editor's text is (ReadValue): 0 read, or a number out
  // of range or no number, which stores nothing while a row holds one.
  std::vector<int> m_unreadable;
  std::vector<CString> m_typed;
  DWORD m_decimals = 0;
  bool m_settingEditor = false;
  bool m_stored = false;
};

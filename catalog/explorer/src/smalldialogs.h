// The explorer library's small dialogs (scale, dimension switches, a new
// name, the layer book, the collection being built, about) and the numeric
// in-place editor of an object parameter.
#pragma once

#include "framework/framework.h"
#include "objdialog.h"

// Whether OK of a dialog that places a catalog object has something to
// place: an object chosen (`objectChosen`) and geometry in its block. When
// not, the dialog's user is told why and the dialog stays open.
bool CanPlace(CWnd* dialog, bool objectChosen, const GEOTYPE_DEFINITION::IGeoBlock* block);

// The largest size an object's geometry reaches once scaled, per unit of the
// scale (its largest coordinate or text height, three times): what
// CDialogScale keeps within the number range.
double LargestScaledSize(const GEOTYPE_DEFINITION::IGeoBlock* block);

// A scale as a ratio of two values: choosing a value on one side sets the
// other side to 1, so the result is n : 1 or 1 : n.
class CDialogScale : public CDialog {
 public:
  explicit CDialogScale(CWnd* parent = nullptr) : CDialog(27036, parent) {}
  // The new scale on OK, `current` otherwise (also when no value was chosen).
  // A scale that takes `largest` (the largest size of the object's geometry)
  // past the number range is refused with a message, and the dialog stays.
  double Run(double current, double largest = 0.0);

  double m_dScale = 1.0;
  double m_dLargest = 0.0;
  CString m_strCurrent;
  CString m_strLeft;
  CString m_strRight;
  int m_nFocus = 0;  // 0 none, 1 the left list, 2 the right list

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnLeftFocus();
  afx_msg void OnRightFocus();
  afx_msg void OnFocusLost();
  afx_msg void OnLeftChanged();
  afx_msg void OnRightChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void Changed(bool left);
  CComboBoxEx m_left;
  CComboBoxEx m_right;
};

class CDlgDefSzs : public CDialog {
 public:
  explicit CDlgDefSzs(CWnd* parent = nullptr) : CDialog(27179, parent) {}
  // The five switches in and out; true on OK.
  bool Run(bool& d1, bool& d2, bool& d3, bool& d4, bool& join, CWnd* parent);
  int m_nChecks[5] = {0, 0, 0, 0, 1};

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

class CDialogNewObject : public CDialog {
 public:
  explicit CDialogNewObject(CWnd* parent = nullptr) : CDialog(27091, parent) {}
  CString m_strName;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

// The layer reference list of a catalog database: choose, add, delete.
class CDialogBook : public CDialog {
 public:
  explicit CDialogBook(CWnd* parent = nullptr) : CDialog(27132, parent) {}
  int Run(CString baseKey);
  // The row chosen: its name and record key (0: none).
  CString GetChosenLayer() const { return m_strLayer; }
  int GetChosenLayerId() const { return m_nLayerId; }
  int IsSaveDefault() const { return m_bSaveDefault; }

  CString m_strBaseKey;
  int m_bSaveDefault = 0;
  int m_nRow = 0;
  CString m_strLayer;
  int m_nLayerId = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnRowChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnAdd();
  afx_msg void OnDelete();
  DECLARE_MESSAGE_MAP()

 private:
  void Refill();
  CListCtrl m_list;
};

// The blocks the object properties dialog is building, listed by id with
// their comment (or caption).
class CDialogCollection : public CDialog {
 public:
  explicit CDialogCollection(CWnd* parent = nullptr) : CDialog(27123, parent) {}
  void Refresh();
  void SetCollection(FxObjectDialog* owner);

  GEOTYPE_DEFINITION::TGeoBlockCollection* m_pCollection = nullptr;
  FxObjectDialog* m_pOwner = nullptr;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnRowChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnAdd();
  afx_msg void OnRemove();
  DECLARE_MESSAGE_MAP()

 private:
  CListCtrl m_list;
  bool m_bRefreshing = false;
};

class CDlgAbout : public CDialog {
 public:
  explicit CDlgAbout(CWnd* parent = nullptr) : CDialog(27187, parent) {}

 protected:
  BOOL OnInitDialog() override;
};

// A numeric in-place editor: a keystroke that leaves no number is undone.
class CPropertyEdit : public CEdit {
 public:
  void SetRow(int row) { m_nRow = row; }
  int GetRow() const { return m_nRow; }
  void SetParamId(DWORD id) { m_nParamId = id; }
  DWORD GetParamId() const { return m_nParamId; }
  double GetValue() const { return m_dValue; }
  bool IsValid() const { return m_bValid; }
  // A number and nothing but blanks after it.
  static bool IsNumberText(const CString& text);

 protected:
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg BOOL OnTextChanged();
  DECLARE_MESSAGE_MAP()

 private:
  int m_nRow = 0;
  DWORD m_nParamId = 0;
  double m_dValue = 0.0;
  bool m_bValid = false;
};

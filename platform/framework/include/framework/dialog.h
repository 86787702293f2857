// Dialogs. A dialog class names its template id (kvx::DialogTemplate,
// resources.h), maps its controls' notifications in its message map and moves
// values between members and controls in DoDataExchange:
//
//   class CDlgName : public CDialog {
//    public:
//     explicit CDlgName(CWnd* parent) : CDialog(12028, parent) {}
//     CString m_name;
//    protected:
//     void DoDataExchange(CDataExchange* dx) override {
//       CDialog::DoDataExchange(dx);
//       DDX_Control(dx, 12019, m_edit);
//       DDX_Text(dx, 12019, m_name);
//     }
//     CEdit m_edit;
//   };
//
// DoModal creates the window and its controls from the template, runs
// OnInitDialog (which loads the members into the controls) and then asks the
// UI driver for the user's actions until the dialog ends. A driver with no
// further answers ends the dialog as Escape would (IDCANCEL), so DoModal
// always returns.
#pragma once

#include <vector>

#include "framework/ctrls.h"
#include "framework/resources.h"
#include "framework/wnd.h"

class KVX_PLATFORM_API CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate);
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The control of the id; a template without it is a programming error,
  // reported as a resource exception.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Focuses the control last prepared (selecting an edit's text) and ends
  // the exchange; UpdateData then answers FALSE.
  [[noreturn]] void Fail();

 private:
  HWND m_hWndLastControl = nullptr;
  bool m_bEditLastControl = false;
};

// Data exchange: control <-> member. A number that does not parse is
// reported ("Введите число.") and fails the exchange.
KVX_PLATFORM_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
KVX_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, CString& value);
KVX_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, int& value);
KVX_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, UINT& value);  // also DWORD
KVX_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, long& value);
KVX_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, float& value);
KVX_PLATFORM_API void DDX_Text(CDataExchange* dx, int id, double& value);
KVX_PLATFORM_API void DDX_Check(CDataExchange* dx, int id, int& value);  // also BOOL
// Index of the checked radio button of the group that starts at id (-1: none).
KVX_PLATFORM_API void DDX_Radio(CDataExchange* dx, int id, int& value);
KVX_PLATFORM_API void DDX_CBIndex(CDataExchange* dx, int id, int& index);
KVX_PLATFORM_API void DDX_CBString(CDataExchange* dx, int id, CString& value);
KVX_PLATFORM_API void DDX_CBStringExact(CDataExchange* dx, int id, CString& value);
KVX_PLATFORM_API void DDX_LBIndex(CDataExchange* dx, int id, int& index);
KVX_PLATFORM_API void DDX_LBString(CDataExchange* dx, int id, CString& value);
// Validation after the matching DDX_Text, when saving.
KVX_PLATFORM_API void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);
KVX_PLATFORM_API void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue);
KVX_PLATFORM_API void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue);
KVX_PLATFORM_API void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minValue, double maxValue);
KVX_PLATFORM_API void DDV_MinMaxFloat(CDataExchange* dx, const float& value, float minValue, float maxValue);

// A field's own check, asked of every visible enabled control of a dialog
// before a storing command (CDialog::CheckFields): a control that refuses
// what it holds tells the user, takes the focus and answers non-zero. Controls
// that do not know the message answer 0.
#define KVXM_CHECKFIELD 0x7EFF

namespace kvx {
// Whether `button` is a button whose command runs the check of every field
// of its dialog first (IDOK, or one the dialog named with CheckFieldsOn):
// a field that the focus leaves for it leaves its text as typed and says
// nothing, since the check judges it a moment later.
KVX_PLATFORM_API bool IsCheckingButton(HWND button);
}  // namespace kvx

class KVX_PLATFORM_API CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog: IDOK / IDCANCEL / the value given to EndDialog; -1 when
  // the template is not registered or the window could not be created.
  virtual INT_PTR DoModal();
  using CWnd::Create;
  // A modeless dialog (or, for a WS_CHILD template, a page inside `parent`).
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Ends a modal dialog with `result`; hides a modeless one.
  void EndDialog(int result);
  // A command that stores or places what the dialog holds: IDOK and the
  // buttons named here. However it comes (a click, Enter in any field, a
  // handler that sends it) and however the dialog handles it (OnOK, a map
  // entry, OnCommand), the control with the focus first ends its edit, so
  // that it hands over what it holds, and the command runs CheckFields; a
  // refusal drops it: the dialog stays open with the field as typed and the
  // focus on it.
  void CheckFieldsOn(UINT buttonId);
  bool ChecksFieldsOn(UINT id) const;
  // The data exchange of the dialog and of the pages it shows
  // (UpdateData(TRUE)), then the own check of every visible enabled control
  // (KVXM_CHECKFIELD). FALSE at the first refusal, which has told the user.
  virtual BOOL CheckFields();
  BOOL IsModal() const { return m_bModal; }

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id);
  DWORD GetDefID() const;
  void MapDialogRect(LPRECT rect) const;
  // Dialog keys: Enter presses the default button (IDOK when there is none),
  // Escape sends IDCANCEL, Tab moves the focus, F1 asks for help (WM_HELP).
  BOOL IsDialogMessage(LPMSG msg);
  BOOL PreTranslateMessage(MSG* msg) override;

  UINT m_nIDHelp = 0;  // the template id
  CWnd* m_pParentWnd = nullptr;

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) override;
  DECLARE_MESSAGE_MAP()

 private:
  BOOL CreateFromTemplate(CWnd* parent);
  void RunModalLoop();
  // Before a storing command: the control with the focus ends its edit, so
  // that it hands over what it holds.
  void HandOverFocusedField();

  std::vector<UINT> m_checkingButtons;
  int m_nModalResult = -1;
  bool m_bModal = false;
  bool m_bEnded = false;
};

// A page used as a plain child dialog (created with Create inside a frame or
// a tab control); no property sheet is involved.
class KVX_PLATFORM_API CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  virtual BOOL OnApply();
  virtual void OnReset();
  void SetModified(BOOL changed = TRUE) { m_bModified = changed != FALSE; }
  BOOL IsModified() const { return m_bModified; }

 protected:
  UINT m_nCaptionId;
  bool m_bModified = false;
};

#define CF_SCREENFONTS 0x00000001u
#define CF_INITTOLOGFONTSTRUCT 0x00000040u
#define CF_EFFECTS 0x00000100u

// The font chooser: asks the UI driver for a face name (a choice of kind
// "font"); size and style are not chosen here. IDOK or IDCANCEL.
class KVX_PLATFORM_API CFontDialog {
 public:
  explicit CFontDialog(LPLOGFONT initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS, CDC* printer = nullptr,
                       CWnd* parent = nullptr);
  virtual ~CFontDialog();
  virtual INT_PTR DoModal();
  CString GetFaceName() const { return CString(m_lf.lfFaceName); }
  void GetCurrentFont(LPLOGFONT font) const {
    if (font) *font = m_lf;
  }

  LOGFONT m_lf{};
  DWORD m_flags;
  CWnd* m_pParentWnd;
};

// The application object of a library or program. The latest one constructed
// and not yet destroyed is the current application; without one, AfxGetApp
// answers the process's own.
class KVX_PLATFORM_API CWinApp {
 public:
  explicit CWinApp(LPCTSTR appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  HICON LoadIcon(UINT resourceId) const;

  CWnd* m_pMainWnd = nullptr;
  CString m_pszAppName;
  CString m_lpCmdLine;
};

KVX_PLATFORM_API CWinApp* AfxGetApp();
KVX_PLATFORM_API CWnd* AfxGetMainWnd();

/*
 * Provides the dialog layer: default dialog message handling, data exchange between controls and
 * member variables, dialogs built from templates, and a modal loop driven by the UI driver.
 * DoModal disables the owner and calls CreateFromTemplate, which builds the window and its
 * controls and sends WM_INITDIALOG; OnInitDialog then loads the fields through UpdateData(FALSE).
 * RunModalLoop runs until EndDialog sets m_bEnded. A storing command (IDOK or a registered button)
 * first passes OnWndMsg's check of the dialog's own fields, then of every shown nested page and
 * self-checking control. A failed exchange goes through CDataExchange::Fail, which focuses the
 * offending control and throws a user exception.
 */
#include "framework/dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <typeinfo>

#include "framework/exceptions.h"
#include "framework/uidriver.h"
#include "window_impl.h"

namespace kvx {
namespace {

// The default processing of dialog windows.
class DialogImpl : public ControlImpl {
 public:
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case DM_GETDEFID: {
        // A DM_SETDEFID value wins; otherwise the first child button styled BS_DEFPUSHBUTTON.
        // Example: nothing set and button 1 styled as default gives MAKELONG(1, DC_HASDEFID); no
        // such button gives 0.
        UINT id = m_defId;
        for (Window* c : w.children)
          if (!id && TextEquals(c->className, WC_BUTTON) && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            id = static_cast<UINT>(c->id);
        return id ? MAKELONG(id, DC_HASDEFID) : 0;
      }
      case DM_SETDEFID:
        // Setting 0 falls back to the style lookup.
        m_defId = static_cast<UINT>(wp);
        return TRUE;
      case WM_CLOSE:
        // The close box is the cancel button.
        ::SendMessage(w.Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(w.Handle(), IDCANCEL)));
        return 0;
      case WM_INITDIALOG:
        // TRUE, which CreateFromTemplate reads as a request to focus the first tab item.
        return TRUE;
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

 private:
  UINT m_defId = 0;
};

void FocusControl(HWND h) {
  ::SetFocus(h);
  // Entering an edit field by the keyboard selects its text.
  if (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessage(h, EM_SETSEL, 0, -1);
}

// Fail throws, so control does not come back here.
void NumberFailed(CDataExchange* dx, const char* message) {
  AfxMessageBox(message, MB_ICONEXCLAMATION);
  dx->Fail();
}

// Whole text as a number of type T, in the "C" locale; false for anything else.
template <class T>
bool ParseNumber(const CString& raw, T& value) {
  CString text = raw;
  text.Trim();
  // Blank or all-space text is refused; value is assigned only on success, so a failure leaves it
  // unchanged.
  if (text.IsEmpty()) return false;
  char* end = nullptr;
  // Cleared so that ERANGE reflects this conversion alone.
  errno = 0;
  if constexpr (std::is_floating_point_v<T>) {
    double v = StrToDouble(text, &end);
    // Any character left after the number is refused.
    if (*end || errno == ERANGE) return false;
    value = static_cast<T>(v);
  } else if constexpr (std::is_signed_v<T>) {
    long long v = std::strtoll(text, &end, 10);
    // The range is checked against T after parsing as long long. Example: for int, "3000000000"
    // parses but exceeds the maximum and is refused.
    if (*end || errno == ERANGE || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
    value = static_cast<T>(v);
  } else {
    // A leading minus is refused because strtoull accepts "-1" and wraps it to the largest value.
    if (text[0] == '-') return false;
    unsigned long long v = std::strtoull(text, &end, 10);
    if (*end || errno == ERANGE || v > std::numeric_limits<T>::max()) return false;
    value = static_cast<T>(v);
  }
  return true;
}

template <class T>
void ExchangeNumber(CDataExchange* dx, int id, T& value, const char* format, const char* failure) {
  // Registered as an edit control, so a failure selects its text.
  HWND h = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    ::SetWindowText(h, Format(format, value).c_str());
    return;
  }
  // A failed parse shows a message and throws.
  if (!ParseNumber(WindowText(h), value)) NumberFailed(dx, failure);
}

// The radio buttons of the group that starts at `first`.
std::vector<HWND> RadioGroup(HWND first) {
  std::vector<HWND> group;
  Window* w = Find(first);
  // No window, or no parent, gives an empty group.
  if (!w || !w->parent) return group;
  auto& siblings = w->parent->children;
  for (auto it = std::find(siblings.begin(), siblings.end(), w); it != siblings.end(); ++it) {
    // The group ends at the next sibling with WS_GROUP. Other controls in between are skipped
    // without ending it, so an index counts radio buttons only.
    if (*it != w && ((*it)->style & WS_GROUP)) break;
    UINT type = (*it)->style & BS_TYPEMASK;
    if (TextEquals((*it)->className, WC_BUTTON) && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON))
      group.push_back((*it)->Handle());
  }
  return group;
}

std::vector<CWinApp*>& Apps() {
  // Heap-allocated and never freed, so CWinApp destructors that run during static destruction
  // still find it.
  static auto* apps = new std::vector<CWinApp*>;
  return *apps;
}

}  // namespace

std::unique_ptr<ControlImpl> MakeDialogImpl() { return std::make_unique<DialogImpl>(); }

}  // namespace kvx

// --- data exchange --------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

HWND CDataExchange::PrepareCtrl(int id) {
  HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
  // Throws when there is no dialog or no control with that id.
  if (!h) throw new CSimpleException(kvx::Format("В шаблоне диалога нет элемента %d.", id).c_str());
  m_hWndLastControl = h;
  // Fail selects text only after PrepareEditCtrl, which sets this back to true.
  m_bEditLastControl = false;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  m_bEditLastControl = true;
  return h;
}

void CDataExchange::Fail() {
  // The focus moves only if the control still exists; the user exception is thrown either way.
  if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  // An already attached object is left alone, so repeated UpdateData calls do not subclass again.
  if (control.m_hWnd) return;
  HWND h = dx->PrepareCtrl(id);
  // Failure to subclass throws.
  if (!control.SubclassWindow(h))
    throw new CSimpleException(kvx::Format("Элемент %d диалога уже связан с другим объектом.", id).c_str());
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = kvx::WindowText(h);
  else
    ::SetWindowText(h, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  kvx::ExchangeNumber(dx, id, value, "%d", "Введите целое число.");
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
  kvx::ExchangeNumber(dx, id, value, "%u", "Введите целое неотрицательное число.");
}
void DDX_Text(CDataExchange* dx, int id, long& value) {
  // Parsed as long long and checked against long's limits.
  kvx::ExchangeNumber(dx, id, value, "%ld", "Введите целое число.");
}
// Written with as many digits as the type keeps (FLT_DIG, DBL_DIG).
void DDX_Text(CDataExchange* dx, int id, float& value) {
  kvx::ExchangeNumber(dx, id, value, "%.6g", "Введите число.");
}
void DDX_Text(CDataExchange* dx, int id, double& value) {
  kvx::ExchangeNumber(dx, id, value, "%.15g", "Введите число.");
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
  else
    ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  std::vector<HWND> group = kvx::RadioGroup(dx->PrepareCtrl(id));
  // On save, -1 when no button is checked; if several are checked, the last one wins.
  if (dx->m_bSaveAndValidate) value = -1;
  for (size_t i = 0; i < group.size(); ++i) {
    if (dx->m_bSaveAndValidate) {
      if (::SendMessage(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) value = static_cast<int>(i);
    } else {
      ::SendMessage(group[i], BM_SETCHECK, static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
  else
    ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(static_cast<INT_PTR>(index)), 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = kvx::WindowText(h);
  } else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
             CB_ERR) {
    ::SetWindowText(h, value);
  }
}

void DDX_CBStringExact(CDataExchange* dx, int id, CString& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = kvx::WindowText(h);
    return;
  }
  LRESULT index = ::SendMessage(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString()));
  // Only a whole-string match selects an item; otherwise the text is set as given.
  if (index == CB_ERR)
    ::SetWindowText(h, value);
  else
    ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
  else
    ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(static_cast<INT_PTR>(index)), 0);
}

void DDX_LBString(CDataExchange* dx, int id, CString& value) {
  auto* list = static_cast<CListBox*>(CWnd::FromHandle(dx->PrepareCtrl(id)));
  if (dx->m_bSaveAndValidate) {
    int index = list->GetCurSel();
    value.Empty();
    // On save, the value is empty when nothing is selected.
    if (index >= 0) list->GetText(index, value);
  } else {
    // Searches from the first item.
    list->SelectString(-1, value);
  }
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  if (dx->m_bSaveAndValidate) {
    // Checked only on save; the length is counted with Utf8CharCount on the stored string.
    if (static_cast<int>(kvx::Utf8CharCount(value.str())) > maxChars) {
      AfxMessageBox(kvx::Format("Введите не более %d символов.", maxChars).c_str(), MB_ICONEXCLAMATION);
      dx->Fail();
    }
  }
}

namespace {
template <class T>
void CheckRange(CDataExchange* dx, T value, T low, T high, const std::string& message) {
  // Only on save, and the bounds are inclusive; the caller builds the message even when the value
  // passes.
  if (!dx->m_bSaveAndValidate || (value >= low && value <= high)) return;
  AfxMessageBox(message.c_str(), MB_ICONEXCLAMATION);
  dx->Fail();
}
}  // namespace

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
  CheckRange(dx, value, minValue, maxValue, kvx::Format("Введите целое число от %d до %d.", minValue, maxValue));
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minValue, UINT maxValue) {
  CheckRange(dx, value, minValue, maxValue, kvx::Format("Введите целое число от %u до %u.", minValue, maxValue));
}
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minValue, double maxValue) {
  CheckRange(dx, value, minValue, maxValue, kvx::Format("Введите число от %.15g до %.15g.", minValue, maxValue));
}
void DDV_MinMaxFloat(CDataExchange* dx, const float& value, float minValue, float maxValue) {
  CheckRange(dx, value, minValue, maxValue,
             kvx::Format("Введите число от %.7g до %.7g.", static_cast<double>(minValue), static_cast<double>(maxValue)));
}

// --- dialogs ---------------------------------------------------------------------

CDialog::CDialog() = default;

// The template id is kept in m_nIDHelp, which CreateFromTemplate uses to find the template.
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, &ThisClass::OnOK)
  ON_COMMAND(IDCANCEL, &ThisClass::OnCancel)
END_MESSAGE_MAP()

BOOL CDialog::CreateFromTemplate(CWnd* parent) {
  // The template of the module whose class this dialog is.
  const kvx::DialogTemplate* t = kvx::FindDialogTemplate(m_nIDHelp, &typeid(*this));
  // No template, or a window that already exists, means failure.
  if (!t || m_hWnd) return FALSE;
  bool child = (t->style & WS_CHILD) != 0;
  HWND parentHandle = parent ? parent->m_hWnd : nullptr;
  // A child template cannot be created without a parent window.
  if (child && !parentHandle) return FALSE;
  // The window shows after its initialisation, as the template says.
  CRect rect = kvx::DialogUnitsToPixels(t->x, t->y, t->cx, t->cy);
  HWND h = kvx::CreateWindowInternal(WC_DIALOG, t->caption, t->style & ~WS_VISIBLE, 0, rect, parentHandle, 0, this,
                                     nullptr);
  if (!h) return FALSE;
  // The stock GUI font is set on the dialog and on each of its controls.
  auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  ::SendMessage(h, WM_SETFONT, font, 0);
  for (const kvx::DialogItem& item : t->items) {
    CRect r = kvx::DialogUnitsToPixels(item.x, item.y, item.cx, item.cy);
    // WS_CHILD is forced on every control.
    HWND c = kvx::CreateWindowInternal(item.className, item.text, item.style | WS_CHILD, item.exStyle, r, h, item.id,
                                       nullptr, nullptr);
    // A single control that fails destroys the whole dialog.
    if (!c) {
      ::DestroyWindow(h);
      return FALSE;
    }
    ::SendMessage(c, WM_SETFONT, font, 0);
  }
  LRESULT focusFirst = ::SendMessage(h, WM_INITDIALOG, 0, 0);
  // The WM_INITDIALOG handler may destroy the dialog.
  if (!::IsWindow(h)) return FALSE;
  // The first tab item gets the focus only for modal dialogs, when the handler returned nonzero
  // and did not end the dialog.
  if (m_bModal && focusFirst && !m_bEnded) {
    if (CWnd* first = GetNextDlgTabItem(nullptr)) kvx::FocusControl(first->m_hWnd);
  }
  // A modeless dialog whose template lacks WS_VISIBLE stays hidden.
  if (m_bModal || (t->style & WS_VISIBLE)) ::ShowWindow(h, SW_SHOW);
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  m_bModal = true;
  m_bEnded = false;
  // Stays -1 until EndDialog sets a result.
  m_nModalResult = -1;
  HWND owner = nullptr;
  if (m_pParentWnd && ::IsWindow(m_pParentWnd->m_hWnd)) owner = m_pParentWnd->GetTopLevelParent()->m_hWnd;
  HWND focusBefore = ::GetFocus();
  // Only an owner that was enabled is disabled, and only that owner is enabled again afterwards.
  bool reenable = owner && ::IsWindowEnabled(owner);
  if (reenable) ::EnableWindow(owner, FALSE);
  CWnd* parent = owner ? CWnd::FromHandle(owner) : nullptr;
  // Creation runs inside kvx::Guarded; a result of 0 counts as failure.
  BOOL created = kvx::Guarded([&] { return static_cast<LRESULT>(CreateFromTemplate(parent)); }) != 0;
  // A dialog ended during WM_INITDIALOG skips the loop.
  if (created && !m_bEnded) RunModalLoop();
  if (reenable && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
  if (m_hWnd) DestroyWindow();
  if (focusBefore && ::IsWindow(focusBefore)) ::SetFocus(focusBefore);
  m_bModal = false;
  // -1 when creation failed; otherwise the value EndDialog stored.
  return created ? m_nModalResult : -1;
}

// Until the dialog ends: dispatch what is queued, paint, ask the driver. A
// driver with nothing more to say ends the dialog as Escape would; a dialog
// that refuses to end then is ended by force, so DoModal always returns.
void CDialog::RunModalLoop() {
  HWND self = m_hWnd;
  while (!m_bEnded && ::IsWindow(self)) {
    // Pumping stops early once m_bEnded is set.
    kvx::PumpQueue(&m_bEnded);
    if (m_bEnded || !::IsWindow(self)) break;
    kvx::PaintPendingWindows();
    // A nonzero answer from the driver runs another round.
    if (kvx::Guarded([this] { return static_cast<LRESULT>(kvx::GetUiDriver()->NextDialogAction(*this)); })) continue;
    ::SendMessage(self, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(self, IDCANCEL)));
    kvx::PumpQueue(&m_bEnded);
    // If the cancel command did not end the dialog, it is ended with IDCANCEL here.
    if (!m_bEnded) EndDialog(IDCANCEL);
  }
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDHelp = templateId;
  m_pParentWnd = parent;
  m_bModal = false;
  // Modeless: no owner is disabled and there is no loop; the call returns after creation.
  return kvx::Guarded([&] { return static_cast<LRESULT>(CreateFromTemplate(parent)); }) != 0;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  // A storing command passes the check of every field first, whatever
  // handles it further on.
  if (message == WM_COMMAND && (HIWORD(wp) == BN_CLICKED) && ChecksFieldsOn(LOWORD(wp))) {
    HandOverFocusedField();
    if (!CheckFields()) {
      *result = 0;
      return TRUE;
    }
  }
  if (message != WM_INITDIALOG) return CWnd::OnWndMsg(message, wp, lp, result);
  *result = OnInitDialog();
  return TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // On a failed exchange the dialog stays open.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::CheckFieldsOn(UINT buttonId) {
  // Registering a button twice adds it once.
  if (!ChecksFieldsOn(buttonId)) m_checkingButtons.push_back(buttonId);
}

bool CDialog::ChecksFieldsOn(UINT id) const {
  // IDOK always checks the fields.
  return id == IDOK || std::find(m_checkingButtons.begin(), m_checkingButtons.end(), id) != m_checkingButtons.end();
}

namespace kvx {
namespace {

// The pages shown in `w` and the controls that check themselves, in tab
// order (children in creation order, depth first); hidden or disabled
// windows and what lies in them are passed over, as the user cannot reach
// them.
bool CheckShownFields(Window* w) {
  // Iterates over a copy, since checks can create or destroy child windows.
  for (Window* c : std::vector<Window*>(w->children)) {
    if (!::IsWindow(c->Handle()) || c->destroying || !c->IsChild() || !c->Visible() || !c->Enabled()) continue;
    HWND h = c->Handle();
    // A nested dialog validates through its own UpdateData; any other control answers
    // KVXM_CHECKFIELD with nonzero to fail.
    if (auto* page = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h))) {
      if (!page->UpdateData(TRUE)) return false;
    } else if (::SendMessage(h, KVXM_CHECKFIELD, 0, 0) != 0) {
      return false;
    }
    // Looked up again because the check may have destroyed the window; its children are then
    // checked depth first.
    Window* again = Find(h);
    if (again && !CheckShownFields(again)) return false;
  }
  return true;
}

}  // namespace

bool IsCheckingButton(HWND button) {
  Window* w = Find(button);
  if (!w || !TextEquals(w->className, WC_BUTTON)) return false;
  UINT type = w->style & BS_TYPEMASK;
  // Only push-type buttons can be checking buttons.
  if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW) return false;
  const auto id = static_cast<UINT>(w->id);
  // The dialog the button belongs to is the nearest one around it.
  for (Window* p = w->IsChild() ? w->parent : nullptr; p; p = p->IsChild() ? p->parent : nullptr)
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(p->Handle()))) return dialog->ChecksFieldsOn(id);
  return false;
}

}  // namespace kvx

// Enter, or a handler that sends the command, leaves the focus where it was:
// a control that hands its text over only when its edit ends (an extended
// combo box's edit, a tree's label editor) ends that edit first, as Enter
// ends it, so that the check judges what the field holds and not what it
// handed over before.
void CDialog::HandOverFocusedField() {
  kvx::Window* self = kvx::Find(m_hWnd);
  HWND focus = ::GetFocus();
  // The dialog itself and windows outside it are not asked to end an edit.
  if (self != nullptr && focus != nullptr && focus != m_hWnd && kvx::InSubtree(focus, self))
    ::SendMessage(focus, kvx::KVXM_ENDEDIT, 0, 0);
}

BOOL CDialog::CheckFields() {
  // With no window there is nothing to check, so the result is TRUE.
  if (!m_hWnd) return TRUE;
  // The dialog's own fields are checked first, then the shown pages and self-checking controls.
  if (!UpdateData(TRUE)) return FALSE;
  kvx::Window* w = kvx::Find(m_hWnd);
  return w == nullptr || kvx::CheckShownFields(w);
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  // Modal: the loop sees the flag and DoModal destroys the window; modeless: the window is only
  // hidden, not destroyed.
  if (m_bModal)
    m_bEnded = true;
  else
    ShowWindow(SW_HIDE);
}

void CDialog::NextDlgCtrl() const {
  // FALSE asks for the next item forward.
  if (CWnd* next = GetNextDlgTabItem(CWnd::GetFocus(), FALSE)) kvx::FocusControl(next->m_hWnd);
}

void CDialog::PrevDlgCtrl() const {
  if (CWnd* prev = GetNextDlgTabItem(CWnd::GetFocus(), TRUE)) kvx::FocusControl(prev->m_hWnd);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control) kvx::FocusControl(control->m_hWnd);
}

void CDialog::SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID)); }

void CDialog::MapDialogRect(LPRECT rect) const {
  // The rectangle is read as dialog units and converted in place.
  if (rect) *rect = kvx::DialogUnitsToPixels(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
}

BOOL CDialog::IsDialogMessage(LPMSG msg) {
  // Only key presses from windows inside this dialog are handled.
  if (!msg || !m_hWnd || msg->message != WM_KEYDOWN) return FALSE;
  if (!kvx::InSubtree(msg->hwnd, kvx::Find(m_hWnd))) return FALSE;
  auto code = static_cast<UINT>(::SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)));
  HWND focus = ::GetFocus();
  switch (msg->wParam) {
    case VK_RETURN: {
      // A control that wants every key keeps Enter.
      if (code & DLGC_WANTALLKEYS) return FALSE;
      // A focused push button is pressed; otherwise the default button (IDOK when there is none).
      UINT id = IDOK;
      // The code is asked of the window that received the key, so a push button there presses
      // itself.
      if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        id = static_cast<UINT>(CWnd::FromHandle(msg->hwnd)->GetDlgCtrlID());
      } else if (DWORD def = GetDefID(); HIWORD(def) == DC_HASDEFID) {
        id = LOWORD(def);
      }
      HWND button = kvx::FindControl(m_hWnd, static_cast<int>(id));
      // Enter on a disabled button is swallowed without a command.
      if (button && !::IsWindowEnabled(button)) return TRUE;
      // The command goes even when no button has that id, with a null handle as lp.
      SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return TRUE;
    }
    case VK_ESCAPE:
      if (code & DLGC_WANTALLKEYS) return FALSE;
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(kvx::FindControl(m_hWnd, IDCANCEL)));
      return TRUE;
    case VK_TAB:
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return FALSE;
      // Shift held moves backward.
      if (CWnd* next = GetNextDlgTabItem(CWnd::FromHandle(focus), GetKeyState(VK_SHIFT) < 0))
        kvx::FocusControl(next->m_hWnd);
      return TRUE;
    case VK_F1: {
      // Help goes to the focused control if it lies inside the dialog, otherwise to the dialog
      // itself.
      HWND target = focus && kvx::InSubtree(focus, kvx::Find(m_hWnd)) ? focus : m_hWnd;
      POINT cursor;
      ::GetCursorPos(&cursor);
      HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, CWnd::FromHandle(target)->GetDlgCtrlID(), target, 0, cursor};
      ::SendMessage(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// A page inside another window leaves the dialog keys to the dialog around it.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (GetStyle() & WS_CHILD) return FALSE;
  return IsDialogMessage(msg);
}

// A page has no parent of its own.
CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId, nullptr), m_nCaptionId(captionId) {}
BOOL CPropertyPage::OnSetActive() { return TRUE; }
// Leaving a page requires its fields to pass the exchange.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() { return TRUE; }
void CPropertyPage::OnReset() {}

// --- common dialogs -----------------------------------------------------------------

CFontDialog::CFontDialog(LPLOGFONT initial, DWORD flags, CDC*, CWnd* parent) : m_flags(flags), m_pParentWnd(parent) {
  if (initial) m_lf = *initial;
}

CFontDialog::~CFontDialog() = default;

INT_PTR CFontDialog::DoModal() {
  std::string face;
  // The driver is offered the current face name; a refusal leaves m_lf unchanged.
  if (!kvx::GetUiDriver()->AskChoice({"font", "Шрифт", m_lf.lfFaceName}, face)) return IDCANCEL;
  // Only the face name changes, copied into the fixed LF_FACESIZE array.
  kvx::CopyText(face, m_lf.lfFaceName, LF_FACESIZE);
  return IDOK;
}

// --- the application object ---------------------------------------------------------

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName) { kvx::Apps().push_back(this); }

CWinApp::~CWinApp() {
  auto& apps = kvx::Apps();
  // Removes every registration of this object.
  apps.erase(std::remove(apps.begin(), apps.end(), this), apps.end());
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
// Loads with a null instance, not from any module.
HICON CWinApp::LoadIcon(UINT resourceId) const { return ::LoadIcon(nullptr, MAKEINTRESOURCE(resourceId)); }

// A library without an application object of its own uses the process's,
// which exists from the first question on.
CWinApp* AfxGetApp() {
  if (kvx::Apps().empty()) {
    // Created once and never deleted; its constructor registers it in Apps.
    static CWinApp* process = new CWinApp(AfxGetAppName());
    (void)process;
  }
  // The most recently constructed application still alive.
  return kvx::Apps().back();
}

CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

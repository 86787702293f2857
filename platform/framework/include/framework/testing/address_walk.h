// For tests that every control of a library's dialogs can be reached by the
// script and console driver: a scripted driver that, before it answers a
// dialog, walks every window inside it (hidden ones and those of its pages
// and panels too) and looks each control up by the address the driver gives
// it. The dialogs and pages walked are counted by their templates.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/dlgdriver.h"
#include "framework/uidriver.h"
#include "framework/wnd.h"

namespace kvx::testing {

class AddressWalkingDriver : public ScriptedUiDriver {
 public:
  bool NextDialogAction(CDialog& dialog) override {
    Walk(dialog.m_hWnd, dialog.m_hWnd);
    return ScriptedUiDriver::NextDialogAction(dialog);
  }
  // Walks a window that is not modal (a dialog shown beside another) now.
  void WalkNow(CDialog& dialog) { Walk(dialog.m_hWnd, dialog.m_hWnd); }

  std::set<UINT> walked;             // templates of the dialogs and of the pages and panels inside them
  std::vector<std::string> missed;   // "<dialog>: <control id> <class> ...": controls no address reached
  size_t controls = 0;               // controls looked up

 private:
  static UINT TemplateOf(HWND h) {
    auto* d = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h));
    return d != nullptr ? d->m_nIDHelp : 0;
  }
  void Walk(HWND dialog, HWND parent) {
    if (parent == dialog) walked.insert(TemplateOf(dialog));
    for (CWnd* child = CWnd::FromHandle(parent)->GetWindow(GW_CHILD); child != nullptr;
         child = child->GetWindow(GW_HWNDNEXT)) {
      const HWND h = child->m_hWnd;
      const std::string kind = GetClassName(h);
      if (kind == TOOLTIPS_CLASS || kind == WC_HEADER) continue;
      if (kind == WC_DIALOG && TemplateOf(h) != 0) {
        walked.insert(TemplateOf(h));
      } else if (child->GetDlgCtrlID() != 0 && child->GetDlgCtrlID() != -1) {
        CString text;
        child->GetWindowText(text);
        ++controls;
        // The address as "dlg click" takes it, looked up as the driver does.
        const std::string address = ControlAddress(dialog, h);
        DialogCommand command;
        std::string error;
        if (address.empty() || !ParseDialogCommand("dlg click " + address, command, error) ||
            FindAddressedControl(dialog, command.within, command.control) != h)
          missed.push_back(Format("%u: %d %s \"%s\" (address \"%s\")", TemplateOf(dialog), child->GetDlgCtrlID(),
                                  kind.c_str(), text.GetString(), address.c_str()));
      }
      Walk(dialog, h);
    }
  }
};

}  // namespace kvx::testing

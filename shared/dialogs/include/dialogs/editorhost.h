// A control that holds in-place editors as its children (an editor laid
// over a list's cell) and hands their notifications on to its own parent,
// the dialog or page that works the editors.
#pragma once

#include "framework/framework.h"

template <class Base>
class CEditorHost : public Base {
 protected:
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    HWND from = reinterpret_cast<HWND>(lp);
    CWnd* parent = this->GetParent();
    if (from != nullptr && ::GetParent(from) == this->m_hWnd && parent != nullptr) {
      parent->SendMessage(WM_COMMAND, wp, lp);
      return TRUE;
    }
    return Base::OnCommand(wp, lp);
  }
};

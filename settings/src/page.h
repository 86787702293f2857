// The frame of the settings dialog and its pages: a dialog that knows
// whether it holds unsaved changes, and the page base class with the protocol
// between them. The dialog loads, reloads and saves a page; a page tells the
// dialog of every edit (SetChanged true) and ends each save with SetChanged
// false.
#pragma once

#include <functional>
#include <vector>

#include "dialogs/replaced.h"
#include "framework/framework.h"
#include "registry/FxLoadedValues.h"

class CFxDialog : public CDialog {
 public:
  using CDialog::CDialog;
  virtual bool IsChanged() { return m_changed; }
  virtual void SetChanged(bool changed) { m_changed = changed; }

 protected:
  bool m_changed = false;
};

// A page: a plain child dialog inside the settings dialog's frame (no
// property sheet).
class CFxSettingsProPage : public CPropertyPage {
 public:
  explicit CFxSettingsProPage(UINT templateId) : CPropertyPage(templateId) {}

  virtual void LoadValues() {}
  // Runs once, after the framework has initialised the page's window.
  virtual void Initialize() {}
  // Runs when the page's window is destroyed.
  virtual void Release() { ClearOwner(); }
  // The argument is a list index or an object identifier, as the page defines.
  virtual void Reload(int) {}
  virtual void Save() {}
  virtual void SetOwner(CFxDialog* owner) { m_owner = owner; }
  virtual void ClearOwner() { m_owner = nullptr; }

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  // Tells the owning dialog, when there is one, whether the page holds
  // unsaved changes.
  void SetChanged(bool changed) {
    if (m_owner != nullptr) m_owner->SetChanged(changed);
  }

  // A value a save wrote over what another run stored since the page loaded it.
  using Replaced = kvx::ReplacedValue;
  // Says in one box which values the last save replaced; nothing when none.
  void TellReplaced(const std::vector<Replaced>& replaced);
  // The same for the registry values of m_values; `label` names a value as
  // the page shows it.
  void TellOverwritten(const std::function<CString(const CString& name)>& label);

  CFxDialog* m_owner = nullptr;
  // The registry values the page loaded, as stored then: a save writes only
  // the ones its user changed.
  FxLoadedValues m_values;
};

// Menus. A popup menu shown with TrackPopupMenu asks the UI driver which
// entry the user chooses (kvx::IUiDriver::ChooseMenuItem); nothing waits.
#pragma once

#include "framework/module.h"
#include "framework/wintypes.h"

class CWnd;

#define MF_STRING 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_SEPARATOR 0x0800u
#define TPM_LEFTBUTTON 0x0000u
#define TPM_LEFTALIGN 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

class KVX_PLATFORM_API CMenu {
 public:
  CMenu() = default;
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU h);

  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  // A menu from a registered menu resource (kvx::MenuTemplate) of the
  // asking module (the caller's unless said otherwise).
  BOOL LoadMenu(UINT resourceId, const void* asking = KVX_THIS_MODULE);
  BOOL LoadMenu(LPCTSTR name, const void* asking = KVX_THIS_MODULE);
  BOOL DestroyMenu();
  BOOL Attach(HMENU h);
  HMENU Detach();

  BOOL AppendMenu(UINT flags, UINT_PTR idOrSubmenu = 0, LPCTSTR text = nullptr);
  CMenu* GetSubMenu(int position) const;
  // Asks the driver for a choice. With TPM_RETURNCMD returns the chosen
  // command (0 when dismissed); otherwise posts WM_COMMAND to `owner` and
  // returns TRUE.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);
};

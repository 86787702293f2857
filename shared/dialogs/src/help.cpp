#include "dialogs/help.h"

#include "registry/FxSettings.h"

// GAP: HTML Help joins the Windows stand-in on another branch; until it is
// merged the help button opens nothing.
#if __has_include("win/help.h")
#include "win/help.h"
#define KVX_HAS_HTML_HELP 1
#endif

void ShowHelpTopic(HWND owner, const char* topic, UINT command, DWORD_PTR data) {
  const CString folder = FxSettings().GetRootFolder(CString());
  if (folder.IsEmpty()) return;
#ifdef KVX_HAS_HTML_HELP
  HtmlHelp(owner, kvx::Format("%sHelp\\%s", folder.GetString(), topic).c_str(), command, data);
#else
  (void)owner, (void)topic, (void)command, (void)data;
#endif
}

#include "dialogs/help.h"

#include "registry/FxSettings.h"
#include "win/help.h"

// A help button never ends its dialog: a failure on the way is reported.
void ShowHelpTopic(HWND owner, const char* topic, UINT command, DWORD_PTR data) {
  kvx::GuardedCall([&] {
    const CString folder = FxSettings().GetRootFolder(CString());
    if (folder.IsEmpty()) return;
    HtmlHelp(owner, kvx::Format("%sHelp\\%s", folder.GetString(), topic).c_str(), command, data);
  });
}

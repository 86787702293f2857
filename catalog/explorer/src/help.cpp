#include "help.h"

#include "client.h"
#include "registry/FxSettings.h"
#include "win/help.h"

void ShowObjectDocument(DWORD objectId) {
  kvx::GuardedCall([&] {
    if (objectId == 0) return;
    CString helpFile;
    if (!FxSettings().GetModulePath("ID", helpFile) || helpFile.IsEmpty()) return;
    const CString page = FxCatalogClient().GetObjInfodoc("ARM", static_cast<int>(objectId));
    if (page.IsEmpty()) return;
    // The page is a topic of the help file, never a word of a command line:
    // the help call refuses a page name with a path or control characters.
    // The catalog names the page with or without its ending.
    const std::string lower = kvx::Utf8ToLower(page.str());
    const bool ended = lower.size() > 5 && (lower.substr(lower.size() - 5) == ".html" || lower.substr(lower.size() - 4) == ".htm");
    HtmlHelp(nullptr, kvx::Format(ended ? "%s::%s" : "%s::%s.html", helpFile.GetString(), page.GetString()).c_str(),
             HH_DISPLAY_TOPIC, 0);
  });
}

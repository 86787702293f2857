// The library's application object and its exports.
#include "explore.h"
#include "explorer/ferlin.h"

namespace {

// The library's application object: one while the library is loaded. Help
// reaches the user only through the dialogs' own help handlers.
class CFerlinApp : public CWinApp {
 public:
  CFerlinApp() : CWinApp("Ferlin") {}
  BOOL InitInstance() override { return CWinApp::InitInstance(); }
  void WinHelpInternal(DWORD_PTR, UINT) {}
};

CFerlinApp theApp;
const BOOL initialised = theApp.InitInstance();

}  // namespace

DWORD ExploreDialog(HWND parent) {
  (void)initialised;
  return kvx::GuardedValue<DWORD>(0, [&] {
    auto dialog = std::make_unique<CDialogExplore>(CWnd::FromHandle(parent));
    bool objectsBase = true;
    const DWORD chosen = dialog->RunModal(objectsBase);
    // An object travels with the base it was chosen in; a request for a new
    // object of the user base passes unchanged.
    if (chosen != 0 && chosen < ParamIdBase && !objectsBase) return chosen + UserDbIdOffset;
    return chosen;
  });
}

// The library's application object and its exports.
#include "import/pellor.h"
#include "importrun.h"

namespace {

class CPellorApp : public CWinApp {
 public:
  CPellorApp() : CWinApp("Pellor") {}
  BOOL InitInstance() override { return CWinApp::InitInstance(); }
};

CPellorApp theApp;
// InitInstance runs once, while the library's statics are initialised and before any export can be
// called; SImport only casts the result to void.
const BOOL initialised = theApp.InitInstance();

}  // namespace

bool SImport(HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block) {
  (void)initialised;
  return kvx::GuardedValue(false, [&] {
    // The flag is set before RunImport because the dialog reads it in OnInitDialog to mark its
    // caption as the system base; UImport clears it again.
    gImportObjectsBase = true;
    return RunImport("ARM", parent, block);
  });
}

bool UImport(HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block) {
  return kvx::GuardedValue(false, [&] {
    gImportObjectsBase = false;
    return RunImport("USDB", parent, block);
  });
}

bool EditDbObject(CString dbKey, HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block) {
  return kvx::GuardedValue(false, [&] { return RunEdit(dbKey, parent, block); });
}

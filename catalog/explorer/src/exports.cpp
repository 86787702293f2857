// The library's application object and its exports. Every export catches
// what its dialog throws and answers its neutral value.
#include <sys/stat.h>

#include "explore.h"

#include "explorer/ferlin.h"
#include "framework/quoting.h"
#include "help.h"
#include "host/application/edcommand.h"
#include "objattributes.h"
#include "registry/FxSettings.h"
#include "smalldialogs.h"
#include "win/path.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlockCollection;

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

// Empties the slot's collection and frees it.
void DropCollection() {
  if (gCollection == nullptr) return;
  gCollection->RemoveAll();
  delete gCollection;
  gCollection = nullptr;
}

// Why the objects base the registry names cannot be browsed at all, in the
// words its every reading shows; empty when its file is there (or no file
// is named, when the readings stay quiet).
std::string MissingObjectsBase() {
  CString path;
  if (!FxSettings().GetModulePath(CatalogBaseKey(true), path) || path.IsEmpty()) return std::string();
  if (path.GetLength() >= 2 && path[0] == '"' && path[path.GetLength() - 1] == '"') path = path.Mid(1, path.GetLength() - 2);
  struct stat st {};
  if (stat(kvx::ToNativePath(path.GetString()).c_str(), &st) != 0) return "Не удалось найти файл «" + kvx::EscapedValue(path.str()) + "».";
  if (!S_ISREG(st.st_mode)) return "«" + kvx::EscapedValue(path.str()) + "» не является файлом базы данных.";
  return std::string();
}

}  // namespace

TGeoBlockCollection* gCollection = nullptr;

DWORD ExploreDialog(HWND parent) {
  (void)initialised;
  return kvx::GuardedValue<DWORD>(0, [&] {
    // Without its objects base the explorer still shows the user base, but
    // the command has failed: the host learns it, whatever the user does next.
    const std::string missing = MissingObjectsBase();
    if (!missing.empty()) kvx::host::FailCommand(missing.c_str());
    auto dialog = std::make_unique<CDialogExplore>(CWnd::FromHandle(parent));
    bool objectsBase = true;
    const DWORD chosen = dialog->RunModal(objectsBase);
    // An object travels with the base it was chosen in; a request for a new
    // object of the user base passes unchanged.
    if (chosen != 0 && chosen < ParamIdBase && !objectsBase) return chosen + UserDbIdOffset;
    return chosen;
  });
}

int DlgAbout(HWND parent) {
  kvx::GuardedCall([&] {
    auto dialog = std::make_unique<CDlgAbout>(CWnd::FromHandle(parent));
    dialog->DoModal();
  });
  return 0;
}

int HelpDocument(HWND parent) {
  kvx::GuardedCall([&] { ShowHelpTopic(parent, "Application.chm", 0, 0); });
  return 0;
}

double GlobalScale(HWND parent, GEOSPACE::IDrawingSpace*, IGeoBlock* block) {
  return kvx::GuardedValue(1.0, [&] {
    auto dialog = std::make_unique<CDialogScale>(CWnd::FromHandle(parent));
    return dialog->Run(block != nullptr ? block->GetScale() : 1.0, LargestScaledSize(block));
  });
}

extern "C" __attribute__((visibility("default"), alias("GlobalScale"))) double ObjectScale(
    HWND parent, GEOSPACE::IDrawingSpace* unused, IGeoBlock* block);

double Scale(HWND, double current) {
  return kvx::GuardedValue(1.0, [&] {
    auto dialog = std::make_unique<CDialogScale>(nullptr);
    return dialog->Run(current);
  });
}

TGeoBlockCollection* ObjectCreate(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  kvx::GuardedCall([&] {
    auto dialog = std::make_unique<CDlgObjectAttributes>(CWnd::FromHandle(parent));
    gCollection = new TGeoBlockCollection;
    TGeoBlockCollection working;
    if (block != nullptr && !block->IsEmpty()) working.SetBlock(1, block);
    const int result = dialog->Run(space, &working, block != nullptr ? block->GetType() : 0);
    if (result == IDOK)
      gCollection->CopyFrom(&working);
    else
      DropCollection();
    working.RemoveAll();
  });
  return gCollection;
}

TGeoBlockCollection* ObjectEdit(HWND parent, GEOSPACE::IDrawingSpace*, IGeoBlock* block) {
  kvx::GuardedCall([&] {
    gCollection = new TGeoBlockCollection;
    if (block != nullptr && !block->IsEmpty()) {
      gCollection->SetBlock(1, block);
      return;
    }
    ::MessageBox(parent, "Укажите объек , подлежащий изменению", "Обработка объекта", MB_ICONQUESTION | MB_OKCANCEL);
  });
  return gCollection;
}

bool ObjectRemove(HWND parent) {
  return kvx::GuardedValue(false, [&] {
    return ::MessageBox(parent, "Укажите объект, обозначаемый как удаленный", "Обработка объекта",
                        MB_ICONQUESTION | MB_OKCANCEL) == IDOK;
  });
}

void ModuleFreeGeoBlock(TGeoBlockCollection* collection) {
  kvx::GuardedCall([&] { delete collection; });
}

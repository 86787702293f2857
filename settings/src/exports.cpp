// The module's exports: the settings dialog, for no object or for the object
// of a block, and the default scale of catalog objects.
#include <memory>

#include "dialogs/scales.h"
#include "registry/FxSettings.h"
#include "settings/wendra.h"
#include "setupdlg.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

void RunSettings(HWND parent, int objectId) {
  kvx::GuardedCall([&] {
    auto dialog = std::make_unique<CDlgSetup>(CWnd::FromHandle(parent));
    dialog->RunModal(objectId);
  });
}

}  // namespace

int SettingsDialog(HWND parent, int) {
  RunSettings(parent, 0);
  return 0;
}

int SettingsObject(HWND parent, IGeoBlock* block) {
  int objectId = 0;
  if (!kvx::GuardedCall([&] { objectId = static_cast<int>(block->GetType()); })) return 0;
  RunSettings(parent, objectId);
  return 0;
}

IGeoBlock* GetProperties() {
  return kvx::GuardedValue<IGeoBlock*>(nullptr, [] { return new TGeoBlock(); });
}

double GetDefaultScale() {
  return kvx::GuardedValue(1.0, [] {
    // Every object placed at the default scale would collapse at 0, and
    // stand out of reach at a scale no dialog takes.
    const double scale = StoredDefaultScale("Scl");
    return scale > 0.0 ? scale : 1.0;
  });
}

void SetDefaultScale(double scale) {
  if (!IsDialogScale(scale)) return;
  kvx::GuardedCall([&] { FxSettings().SetString("", "Scl", StoredScaleText(scale), false); });
}

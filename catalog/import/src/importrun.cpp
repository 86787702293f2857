#include "importrun.h"

#include <memory>
#include <string>

#include "framework/quoting.h"
#include "importdlg.h"
#include "win/stores.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

bool gImportObjectsBase = false;

namespace {

void TellFailure(const char* text) { AfxMessageBox(text, MB_ICONERROR | MB_OK); }

// A write the catalog refused has told in its box what changed (the group,
// object, view or parameter another run changed) and noted the failed
// store that fails the run: this box would only say it again. A failure it
// did not explain (a disk or SQL error) is told here after its error.
void TellStoreFailure(unsigned long since, const char* text) {
  if (!kvx::StoreFailuresToldSince(since)) TellFailure(text);
}

// The view as the question names it: "вид «Фронтальный вид» подтипа «…»
// объекта «…»".
std::string ViewAsAsked(TGeoBlock* work) {
  return kvx::Format("вид «%s» подтипа «%s» объекта «%s»", ViewKindName(work->GetIntValue3()).GetString(),
                     kvx::EscapedValue(work->GetExtData()->GetComment().str()).c_str(),
                     kvx::EscapedValue(work->GetExtData()->GetCaption().str()).c_str());
}

// A view the stored variant already holds is replaced only on the user's
// Yes; No, the default (also a script that gives no answer), keeps it, and
// the run says that nothing was stored. True when the store may go on;
// `shown` then holds the stamp of the view the question showed (empty when
// the variant holds none of that kind and nothing was asked): the store
// replaces that view and no other another run stored since.
bool MayReplaceStoredView(FxCatalogClient& catalog, const CString& dbKey, TGeoBlock* work, CString& shown) {
  const int kind = work->GetIntValue3();
  if (!catalog.GetViewStamp(dbKey, static_cast<int>(work->GetSubtype()), kind, shown)) {
    // Not knowing what the variant holds, nothing is replaced unasked.
    TellFailure("Объект не сохранен в базе данных: не удалось прочитать, какие виды объекта хранятся");
    return false;
  }
  if (shown.IsEmpty()) return true;
  const std::string what = ViewAsAsked(work);
  if (AfxMessageBox(("Заменить хранимый " + what + "? Его геометрия будет заменена выбранной в чертеже.").c_str(),
                    MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES) {
    return true;
  }
  AfxMessageBox(("Объект не сохранен в базе данных: хранимый " + what + " не заменен").c_str(),
                MB_ICONINFORMATION | MB_OK);
  return false;
}

enum class Mode { kImport, kEdit };

bool Run(Mode mode, const CString& dbKey, HWND parent, IGeoBlock* block) {
  if (block == nullptr || block->IsEmpty()) return false;
  // The group tree is the explorer's: it writes to the base of this run.
  gObjectsBase = gImportObjectsBase;
  auto work = std::make_unique<TGeoBlock>();
  work->CopyFrom(block);
  TFxFieldHeaderList params;
  CDlgImportObject dialog(CWnd::FromHandle(parent));
  const INT_PTR answer = mode == Mode::kImport ? dialog.RunImport(dbKey, work.get(), &params)
                                               : dialog.RunEdit(dbKey, work.get(), &params);
  if (answer != IDOK) return false;
  FxCatalogClient catalog;
  const ShownParams shown{dialog.IsParamsChanged(), &dialog.ShownParams(), dialog.ShownVariant(),
                          dialog.ShownGroup()};
  if (mode == Mode::kImport) return StoreImport(catalog, dbKey, work.get(), &params, shown);
  const unsigned long since = kvx::GetStoreFailureCount();
  if (shown.changed && !catalog.StoreShownParams(dbKey, static_cast<int>(work->GetType()),
                                                 static_cast<int>(work->GetSubtype()), &params,
                                                 shown.rows, shown.variant)) {
    TellStoreFailure(since, "Параметры объекта не сохранены в базе данных");
    return false;
  }
  return true;
}

}  // namespace

bool StoreImport(FxCatalogClient& catalog, const CString& dbKey, TGeoBlock* work, TFxFieldHeaderList* params,
                 const ShownParams& shown) {
  CString view;
  if (work->GetType() != 0 && work->GetSubtype() != 0 && !MayReplaceStoredView(catalog, dbKey, work, view))
    return false;
  // The geometry and the parameters the user changed are one write: a
  // refused parameter leaves no object, size or view without them.
  const int group = static_cast<int>(work->GetExtData()->GetValueB());
  // A refusal names the view as the question did, capitalised as a box's first word.
  const std::string viewName = "Вид" + ViewAsAsked(work).substr(std::string("вид").size());
  const unsigned long since = kvx::GetStoreFailureCount();
  if (catalog.InsertShownGeoBlock(dbKey, group, work, view, shown.changed ? params : nullptr, shown.rows,
                                  shown.variant, shown.group, viewName.c_str()) != 0) {
    return true;
  }
  TellStoreFailure(since, "Объект не сохранен в базе данных");
  return false;
}

bool RunImport(const CString& dbKey, HWND parent, IGeoBlock* block) { return Run(Mode::kImport, dbKey, parent, block); }

bool RunEdit(const CString& dbKey, HWND parent, IGeoBlock* block) { return Run(Mode::kEdit, dbKey, parent, block); }

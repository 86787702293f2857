#include "importrun.h"

#include <memory>
#include <string>

#include "framework/quoting.h"
#include "importdlg.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

bool gImportObjectsBase = false;

namespace {

void TellFailure(const char* text) { AfxMessageBox(text, MB_ICONERROR | MB_OK); }

// Deletes the stored parameters whose rows the user deleted, with their
// values; a parameter the catalog keeps is told by its name.
bool DeleteParams(FxCatalogClient& catalog, const CString& dbKey, const std::vector<TFxFieldHeader>& deleted) {
  for (const TFxFieldHeader& param : deleted) {
    if (catalog.DeleteObjectParam(dbKey, static_cast<int>(param.GetId()))) continue;
    TellFailure(kvx::Format("Параметр объекта «%s» не удален из базы данных", kvx::EscapedValue(param.GetHeader().str()).c_str()).c_str());
    return false;
  }
  return true;
}

// A view the stored variant already holds is replaced only on the user's
// Yes; No, the default (also a script that gives no answer), keeps it, and
// the run says that nothing was stored. True when the store may go on.
bool MayReplaceStoredView(FxCatalogClient& catalog, const CString& dbKey, TGeoBlock* work) {
  const int kind = work->GetIntValue3();
  TFxIndexMap views;
  if (!catalog.FillIndexesGeoViews(dbKey, static_cast<int>(work->GetType()), static_cast<int>(work->GetSubtype()),
                                   views)) {
    // Not knowing what the variant holds, nothing is replaced unasked.
    TellFailure("Объект не сохранен в базе данных: не удалось прочитать, какие виды объекта хранятся");
    return false;
  }
  DWORD view = 0;
  if (!views.Lookup(static_cast<DWORD>(kind), view)) return true;
  const std::string what =
      kvx::Format("вид «%s» подтипа «%s» объекта «%s»", ViewKindName(kind).GetString(),
                  kvx::EscapedValue(work->GetExtData()->GetComment().str()).c_str(),
                  kvx::EscapedValue(work->GetExtData()->GetCaption().str()).c_str());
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
  if (mode == Mode::kImport)
    return StoreImport(catalog, dbKey, work.get(), &params, dialog.IsParamsChanged(), dialog.DeletedParams());
  // The dialog emptied the list when nothing changed: nothing to write.
  if (!params.IsEmpty() && !catalog.InsertObjectParams(dbKey, static_cast<int>(work->GetType()),
                                                       static_cast<int>(work->GetSubtype()), &params)) {
    TellFailure("Параметры объекта не сохранены в базе данных");
    return false;
  }
  return DeleteParams(catalog, dbKey, dialog.DeletedParams());
}

}  // namespace

bool StoreImport(FxCatalogClient& catalog, const CString& dbKey, TGeoBlock* work, TFxFieldHeaderList* params,
                 bool paramsChanged, const std::vector<TFxFieldHeader>& deletedParams) {
  const bool newObject = work->GetType() == 0;
  const bool newVariant = work->GetSubtype() == 0;
  if (!newObject && !newVariant && !MayReplaceStoredView(catalog, dbKey, work)) return false;
  const int group = static_cast<int>(work->GetExtData()->GetValueB());
  const int objectId = catalog.InsertGeoBlock(dbKey, group, work);
  if (objectId == 0) {
    TellFailure("Объект не сохранен в базе данных");
    return false;
  }
  if (params == nullptr || params->IsEmpty() || !paramsChanged ||
      catalog.InsertObjectParams(dbKey, static_cast<int>(work->GetType()), static_cast<int>(work->GetSubtype()),
                                 params)) {
    return DeleteParams(catalog, dbKey, deletedParams);
  }
  if (newObject) {
    // The object is only whole with its parameters: the geometry goes again,
    // unless the base takes no write any more (made read-only or held by
    // another program since the geometry went in): then the user is told
    // what it holds.
    TellFailure(catalog.DeleteObjectDb(dbKey, objectId)
                    ? "Параметры объекта не сохранены в базе данных. Объект не сохранен"
                    : "Параметры объекта не сохранены в базе данных. Объект сохранен без параметров");
  } else {
    TellFailure(newVariant ? "Параметры объекта не сохранены в базе данных. Новый подтип сохранен без параметров"
                           : "Параметры объекта не сохранены в базе данных. Геометрический вид сохранен");
  }
  return false;
}

bool RunImport(const CString& dbKey, HWND parent, IGeoBlock* block) { return Run(Mode::kImport, dbKey, parent, block); }

bool RunEdit(const CString& dbKey, HWND parent, IGeoBlock* block) { return Run(Mode::kEdit, dbKey, parent, block); }

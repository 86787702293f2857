// The import run behind the exports: the caller's block copied into a
// working block, the import dialog over it, and the writes through the
// catalog database library when the user saves.
#pragma once

#include <vector>

#include "catalog/FxCatalogClient.h"
#include "framework/framework.h"
#include "geometry/block.h"

// True while the run imports into the objects base ("ARM"): the dialog warns
// in its caption and its group tree writes there; false for the user base.
extern bool gImportObjectsBase;

// SImport and UImport after the key and the flag are set.
bool RunImport(const CString& dbKey, HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block);
// EditDbObject: the parameters of a stored object only.
bool RunEdit(const CString& dbKey, HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block);

// The writes of a confirmed import: a view the stored variant already holds
// asked about first ("Заменить хранимый вид …?", No by default: nothing is
// stored, which the run says in a box that only informs); the geometry,
// then, when the dialog changed them, the parameters of the stored object
// and variant, then the
// deletion of the stored parameters whose rows the user deleted. A failed
// parameter write of a new object deletes the object the geometry write made,
// so that a failure leaves no object without its parameters. Every failure is
// told; true only when everything asked for was stored.
bool StoreImport(FxCatalogClient& catalog, const CString& dbKey, GEOTYPE_DEFINITION::TGeoBlock* work,
                 TFxFieldHeaderList* params, bool paramsChanged, const std::vector<TFxFieldHeader>& deletedParams);

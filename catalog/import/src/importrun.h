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

// What the dialog's parameter rows were when it read them: whether the
// user changed them, the rows as read (`rows`, id, name and value) and the
// variant whose values they showed (0: the names alone).
// `group`: the name of the group a new object is filed under, as the
// dialog's node showed it.
struct ShownParams {
  bool changed;
  TFxFieldHeaderList* rows;
  int variant;
  CString group;
};

// The write of a confirmed import, acting only on what the dialog showed:
// a view the stored variant already holds asked about first ("Заменить
// хранимый вид …?", No by default: nothing is stored, which the run says in
// a box that only informs) and replaced only as the question showed it;
// then the geometry with, when the dialog changed them, the parameter rows,
// each row it read written back or deleted only while the catalog holds it
// as read, all in one write. Every failure is told once: a refusal in the
// catalog's box naming what changed, any other failure also in the import's
// own; true only when everything asked for was stored.
bool StoreImport(FxCatalogClient& catalog, const CString& dbKey, GEOTYPE_DEFINITION::TGeoBlock* work,
                 TFxFieldHeaderList* params, const ShownParams& shown);

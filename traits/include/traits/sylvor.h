// The exports of the drafting-traits library (libsylvor.so). Callers load the
// library by the registry value "SYLDB", look an export up by its name and
// call it; a block it returns goes back to its FreeBlock. Every export works
// on the base of settings and symbols (registry value "GBASES") and opens and
// closes its own connection.
#pragma once

#include "framework/ctrls.h"
#include "framework/cstring.h"
#include "geometry/block.h"
#include "traits/colorpicker.h"
#include "traits/shown.h"

#define SYLVOR_API extern "C" __attribute__((visibility("default")))

// Colours and line types.
SYLVOR_API int AppendColorDb(short colorIndex, CString name, short red, short green, short blue);
SYLVOR_API int AppendLineTypeDb(CString name);
SYLVOR_API int GetColorFromDB(int colorId);
SYLVOR_API int GetColorFromDbByIx(int colorIndex);
// kind: 0 colours, 1 and 3 line types, 2 and 4 line weights, 5 text styles, 6 layers.
SYLVOR_API bool FillComboBox(int kind, int selectedId, CColorPickerCB* combo);

// Layer names. A code is never given twice.
SYLVOR_API void FillLayersList(CListCtrl* list);
SYLVOR_API void InsertLayerName(CString name);
SYLVOR_API void DeleteLayerName(CString name);
// Deletes the layer a list showed, by its code, while it is there under the
// name the list showed; otherwise deletes nothing, says what another run did
// to it, notes a failed store and answers false.
SYLVOR_API bool DeleteShownLayerName(int code, CString name);

// Default traits and numbered parameters.
SYLVOR_API GEOTYPE_DEFINITION::TGeoBlock* GetAttribs(int objectId);
SYLVOR_API GEOTYPE_DEFINITION::TGeoBlock* ReadTraits(int objectId);
SYLVOR_API bool UpdateAttributes(GEOTYPE_DEFINITION::IGeoBlock* block);
SYLVOR_API bool DescribeAttributes(GEOTYPE_DEFINITION::IGeoBlock* block);
SYLVOR_API void FillParamRecs(int objectId, CListCtrl* list);
SYLVOR_API double GetObjAttribute(int objectId, int paramNumber);
SYLVOR_API int ObjectColor(int objectId);

// The stores of a dialog that shows an object's defaults (traits/shown.h):
// the parameters the user changed;
SYLVOR_API int UpdateShownParameters(int objectId, const ShownParameter* rows, int count);
// the traits of `block` whose id is not 0, each the row of its table the
// user chose under the name the block holds, replace the object's traits
// (the block's type) that `shown` holds as the dialog read them; with
// `rows`, the parameters the user changed too, in the same write.
SYLVOR_API int UpdateShownTraits(GEOTYPE_DEFINITION::IGeoBlock* block, GEOTYPE_DEFINITION::IGeoBlock* shown,
                                 const ShownParameter* rows, int count);

// Default axes. No drawing needs more than kMaxAxesPerFamily axes in one
// family (letters or digits) of a grid: the axis grid dialog takes no more,
// SaveDefaultAxis refuses a block with more (false; the stored rows stay) and
// GetDefaultAxis reads no more of each family. SaveDefaultAxis refuses as
// well a block whose axis coordinates, or their sums, are not finite numbers
// within ±FLT_MAX. A refusal is told and is a failed store of the run.
constexpr int kMaxAxesPerFamily = 500;
// What the user reads when a grid has more (its argument: kMaxAxesPerFamily).
constexpr const char* kTooManyAxesFormat = "В ряду сетки больше %d осей: такую сетку диалог не открывает.";
SYLVOR_API GEOTYPE_DEFINITION::TGeoBlock* GetDefaultAxis(int objectId);
SYLVOR_API bool SaveDefaultAxis(GEOTYPE_DEFINITION::IGeoBlock* block);
// As SaveDefaultAxis, where the stored axes of the block's type are still
// those of `shown` (as GetDefaultAxis gave them to the dialog), and only
// when the block's axes differ from them; another run's axes stored since
// are refused as every store of a dialog's defaults is (above).
SYLVOR_API int SaveShownDefaultAxis(GEOTYPE_DEFINITION::IGeoBlock* block, GEOTYPE_DEFINITION::IGeoBlock* shown);

SYLVOR_API void FreeBlock(void* block);

// The rows a store names and did not make itself: the group an object goes
// into, the object of a membership, the parent of a new group, the size of
// a view, the view of an item... Another program may delete any of them
// between the moment the user chose it and the store, so every store checks
// them inside its own transaction, where the database holds them still until
// it commits: rows written under a key that names nothing would pass to the
// row made later under that key.
#pragma once

#include <initializer_list>
#include <string>

#include "FxDataService.h"

namespace FxDataServices {

enum class RowKind {
  // The coded tables.
  kGroup,      // a718.ia; 0 (the top level) and the favourites stand without a row
  kObject,     // a210.a0
  kSize,       // a192.s0
  kView,       // a5720.o0
  kItem,       // a0920.it0
  kLayer,      // k212.kt0
  kParameter,  // a196.p0
  // The named tables.
  kNamedGroup,       // ttGroup.ID; 0 and the favourites stand without a row
  kNamedObject,      // defObj.dobID
  kNamedView,        // defObjGeo.gitID
  kNamedScopePoint,  // gitScPoints.gscID
  kNamedItem,        // gitItems.gtmID
  kNamedLayer,       // defLayers.lrId
};

struct RowRef {
  RowKind kind;
  int key;
};

// Whether every row named is in the database, read on the service inside the
// store's transaction. The first one missing is refused as Missing refuses it.
bool StandsOn(FxDataService& service, std::initializer_list<RowRef> rows, const char* unwritten);

// The file of the service's database, as the refusals name it.
std::string FileOf(FxDataService& service);

// Refuses a store before it writes: a box with the error icon and a failed
// store noted for the run (win/stores.h), naming the file, as one the base
// refused is; noted as told, so a caller adds no box of its own in general
// words (kvx::StoreFailuresToldSince). Answers false.
bool RefuseStore(FxDataService& service, const std::string& text);

// Refuses a store whose row `what` ("Группа 5 не найдена") is not there:
// "<what> в базе данных «<file>»: <unwritten>." Answers false.
bool Missing(FxDataService& service, const std::string& what, const char* unwritten);

}  // namespace FxDataServices

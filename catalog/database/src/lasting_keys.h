// Keys that name one row for ever: an object's id and a group's key. Another
// run may still show a row that this one deleted, and act on it by its key
// (delete it, store a view into it, file an object into it); were the key
// given again, that step would act on a row the user never saw. So the
// largest key a table ever gave is kept in the base (a000), as SQLite's
// AUTOINCREMENT keeps it, and a new key goes above it; a base without that
// mark (made before it was kept) takes the largest key it holds, which every
// deletion records before it takes a row.
#pragma once

#include "FxDataService.h"

namespace FxDataServices {

enum class LastingTable {
  kObjects = 210,  // a210.a0
  kGroups = 718,   // a718.ia, with the keys memberships and parents name
};

// The largest key the table ever gave, read on the service inside the
// writer's transaction; 0 when the base kept none, -1 when it could not be
// read (its error was shown).
int LargestKeyGiven(FxDataService& service, LastingTable table);

// Records that the table gave `key`, unless a larger one was given before.
bool KeepKeyGiven(FxDataService& service, LastingTable table, int key);

// Records the largest key the table holds now, before a deletion takes rows:
// the mark of a base that kept none starts from what it holds.
bool KeepKeysHeld(FxDataService& service, LastingTable table);

}  // namespace FxDataServices

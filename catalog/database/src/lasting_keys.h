// Keys that name one row for ever: every key a list or a dialog holds (an
// object, a group, a size, a view, a parameter, a layer) and those a view's
// stamp is made of (its scope points, nodes and items). Another run may
// still show a row that this one deleted, and act on it by its key (delete
// it, store into it, write a value of it); were the key given again, that
// step would act on a row the user never saw. So the largest key a table
// ever gave is kept in the base (a000), as SQLite's AUTOINCREMENT keeps it,
// and a new key goes above it and above every key the table holds: a mark
// deleted or lowered by hand never gives a key a row holds. A base made
// before the mark was kept starts from what it holds, which every deletion
// records before it takes a row; the keys of rows deleted before that are
// not known to it.
#pragma once

#include <initializer_list>

#include "FxDataService.h"
#include "operation.h"

namespace FxDataServices {

enum class LastingTable {
  kObjects = 210,       // a210.a0
  kGroups = 718,        // a718.ia, with the keys memberships and parents name
  kSizes = 192,         // a192.s0
  kViews = 5720,        // a5720.o0
  kScopePoints = 1916,  // a1916.sp0
  kNodes = 716,         // a0716.pp0
  kItems = 920,         // a0920.it0
  kParameters = 196,    // a196.p0
  kLayers = 212,        // k212.kt0
};

// The key of a new row of the table, read on the service inside the
// writer's transaction and recorded there as given: above the table's mark,
// every key it holds and `above`. 0 when there is none to give: the mark is
// no number or the key would pass `largest` (each refused with a box and a
// failed store, nothing made), or a statement failed (its error shown).
int NextLastingKey(FxDataService& service, LastingTable table, int largest = kLargestKey, int above = 0);

// Records that the table gave every key up to `key` (a writer that took a
// run of keys from NextLastingKey); a mark above it stays.
bool KeepKeyGiven(FxDataService& service, LastingTable table, int key);

// Records the largest key each table holds now, before a deletion takes rows:
// the mark of a base that kept none starts from what it holds.
bool KeepKeysHeld(FxDataService& service, std::initializer_list<LastingTable> tables);

// Brings a base made before the library wrote them up to the tables and
// indexes it writes (the marks, one favourite per object), in the
// transaction of its first store. Every store that takes a key or a
// favourite comes through here.
bool BringUpToDate(FxDataService& service);

}  // namespace FxDataServices

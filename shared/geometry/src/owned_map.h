// Helpers for the model's keyed sets of owned objects (items, points, scope
// points, blocks) and its error handling.
#pragma once

#include <memory>

#include "framework/exceptions.h"
#include "framework/types.h"

namespace GEOTYPE_DEFINITION {
namespace detail {

// Stores `value` under `key`. An object stored there before is destroyed only
// once the new one is in place; if storing throws, the new one is freed.
template <class Map, class T>
void StoreOwned(Map& map, DWORD key, std::unique_ptr<T> value) {
  T* old = nullptr;
  map.Lookup(key, old);
  map.SetAt(key, value.get());
  value.release();
  delete old;
}

// Destroys every object of the map and empties it.
template <class Map>
void DeleteAll(Map& map) {
  for (const auto& entry : map) delete entry.second;
  map.RemoveAll();
}

// The object stored under `key`, or null.
template <class Map>
auto FindOwned(const Map& map, DWORD key) {
  auto* slot = map.PLookup(key);
  return slot ? *slot : nullptr;
}

// The first key from `from` on under which nothing is stored. Appending under
// count + 1 alone would overwrite an entry when the keys in use have gaps.
template <class Map>
DWORD NextFreeKey(const Map& map, DWORD from) {
  while (map.PLookup(from) != nullptr) ++from;
  return from;
}

// Visits every (key, object) entry of a keyed set of the model through its
// walking interface, in the set's order (ascending keys); null entries skipped.
template <class Value, class Set, class F>
void ForEachEntry(const Set& set, F&& visit) {
  DWORD key = 0;
  Value* value = nullptr;
  for (POSITION pos = set.GetStartPosition(); pos != set.GetEndPosition();) {
    set.GetNextAssoc(pos, key, value);
    if (value != nullptr) visit(key, value);
  }
}

}  // namespace detail
}  // namespace GEOTYPE_DEFINITION

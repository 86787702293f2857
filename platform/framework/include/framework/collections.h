// Class-library collections: growable arrays and keyed maps.
//
// Keyed maps are ordered: GetStartPosition / GetNextAssoc walk the entries in
// ascending key order. Callers rely on that order (numbered parameters, points,
// scope points and blocks are walked by ascending key).
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "framework/cstring.h"

// Array over std::vector with int indices; sizes and indices convert between int and size_t at
// each call.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  int GetSize() const { return static_cast<int>(m_data.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return m_data.empty(); }
  // A negative size empties the array; the growth hint is ignored.
  void SetSize(int size, int /*growBy*/ = -1) { m_data.resize(size < 0 ? 0 : size); }
  void RemoveAll() { m_data.clear(); }
  void FreeExtra() { m_data.shrink_to_fit(); }

  // Checked maps a negative index to SIZE_MAX, so at() throws std::out_of_range instead of reading
  // out of bounds.
  const TYPE& GetAt(int index) const { return m_data.at(Checked(index)); }
  TYPE& GetAt(int index) { return m_data.at(Checked(index)); }
  TYPE& ElementAt(int index) { return m_data.at(Checked(index)); }
  void SetAt(int index, ARG_TYPE value) { m_data.at(Checked(index)) = value; }
  // A negative index is silently ignored. Growth fills any gap with default values: on size 2,
  // SetAtGrow(5, x) gives size 6 with indices 2 to 4 default-constructed.
  void SetAtGrow(int index, ARG_TYPE value) {
    if (index < 0) return;
    if (index >= GetSize()) m_data.resize(index + 1);
    m_data[index] = value;
  }
  const TYPE& operator[](int index) const { return GetAt(index); }
  TYPE& operator[](int index) { return GetAt(index); }
  const TYPE* GetData() const { return m_data.data(); }
  TYPE* GetData() { return m_data.data(); }

  // Returns the index of the new element, which is the new upper bound.
  int Add(ARG_TYPE value) { m_data.push_back(value); return GetUpperBound(); }
  // Returns the index at which other's first element now sits, which is the old size.
  int Append(const CArray& other) {
    int first = GetSize();
    m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
    return first;
  }
  void Copy(const CArray& other) { if (this != &other) m_data = other.m_data; }
  // An index past the end first pads with default values: on size 2, InsertAt(4, v, 2) resizes to
  // 4, then puts v at 4 and 5, giving size 6.
  void InsertAt(int index, ARG_TYPE value, int count = 1) {
    if (index < 0 || count <= 0) return;
    if (index > GetSize()) m_data.resize(index);
    m_data.insert(m_data.begin() + index, count, value);
  }
  // The count is clamped to the end: on size 5, RemoveAt(3, 10) erases indices 3 and 4. An
  // out-of-range start or a non-positive count does nothing.
  void RemoveAt(int index, int count = 1) {
    if (index < 0 || count <= 0 || index >= GetSize()) return;
    int last = std::min(GetSize(), index + count);
    m_data.erase(m_data.begin() + index, m_data.begin() + last);
  }

  typename std::vector<TYPE>::const_iterator begin() const { return m_data.begin(); }
  typename std::vector<TYPE>::const_iterator end() const { return m_data.end(); }
  typename std::vector<TYPE>::iterator begin() { return m_data.begin(); }
  typename std::vector<TYPE>::iterator end() { return m_data.end(); }

 private:
  // An index outside the array is a caller fault; std::vector::at turns it into
  // std::out_of_range rather than a wild read.
  static size_t Checked(int index) { return index < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(index); }
  std::vector<TYPE> m_data;
};

class CStringArray : public CArray<CString, const CString&> {
 public:
  int Add(const char* s) { return CArray::Add(CString(s)); }
  int Add(const CString& s) { return CArray::Add(s); }
};

typedef CArray<DWORD, DWORD> CDWordArray;
typedef CArray<UINT, UINT> CUIntArray;
typedef CArray<WORD, WORD> CWordArray;
typedef CArray<BYTE, BYTE> CByteArray;
typedef CArray<void*, void*> CPtrArray;

// Keyed map. A POSITION points at an entry; the walk goes in ascending key
// order, and the position after the last entry is NULL.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
 public:
  int GetCount() const { return static_cast<int>(m_map.size()); }
  int GetSize() const { return GetCount(); }
  bool IsEmpty() const { return m_map.empty(); }

  // Copies the value out on a hit; on a miss, value is left unchanged.
  bool Lookup(ARG_KEY key, VALUE& value) const {
    auto it = m_map.find(key);
    if (it == m_map.end()) return false;
    value = it->second;
    return true;
  }
  // Gives a pointer into the map's own entry, so writes through the non-const overload change the
  // stored value.
  const VALUE* PLookup(ARG_KEY key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
  }
  VALUE* PLookup(ARG_KEY key) {
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : &it->second;
  }
  // Unlike Lookup, a missing key is inserted with a default value.
  VALUE& operator[](ARG_KEY key) { return m_map[key]; }
  void SetAt(ARG_KEY key, ARG_VALUE value) { m_map[key] = value; }
  bool RemoveKey(ARG_KEY key) { return m_map.erase(key) > 0; }
  void RemoveAll() { m_map.clear(); }

  POSITION GetStartPosition() const { return ToPosition(m_map.begin()); }
  // A null pos leaves key and value untouched. Otherwise pos holds the address of the current
  // entry, and the next one is found by upper_bound on its key, so each step costs one tree
  // search.
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    auto* entry = reinterpret_cast<const typename Map::value_type*>(pos);
    if (entry == nullptr) return;
    key = entry->first;
    value = entry->second;
    pos = ToPosition(m_map.upper_bound(entry->first));
  }

  typename std::map<KEY, VALUE>::const_iterator begin() const { return m_map.begin(); }
  typename std::map<KEY, VALUE>::const_iterator end() const { return m_map.end(); }

 private:
  typedef std::map<KEY, VALUE> Map;
  // The end iterator becomes nullptr, which ends a GetNextAssoc walk.
  POSITION ToPosition(typename Map::const_iterator it) const {
    if (it == m_map.end()) return nullptr;
    return reinterpret_cast<POSITION>(const_cast<typename Map::value_type*>(&*it));
  }
  Map m_map;
};

typedef CMap<CString, const CString&, CString, const CString&> CMapStringToString;
typedef CMap<CString, const CString&, void*, void*> CMapStringToPtr;
typedef CMap<int, int, void*, void*> CMapIntToPtr;
typedef CMap<WORD, WORD, void*, void*> CMapWordToPtr;
typedef CMap<void*, void*, void*, void*> CMapPtrToPtr;

// The host's growable array, with the host's member names. Indexes outside the
// array throw std::out_of_range instead of reading wild memory.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
class ZcArray {
 public:
  explicit ZcArray(int physicalLength = 0, int /*growLength*/ = 8) {
    if (physicalLength > 0) m_data.reserve(static_cast<size_t>(physicalLength));
  }

  int length() const { return static_cast<int>(m_data.size()); }
  int logicalLength() const { return length(); }
  int physicalLength() const { return static_cast<int>(m_data.capacity()); }
  bool isEmpty() const { return m_data.empty(); }

  // Index maps a negative index to the largest size_t, so std::vector::at throws std::out_of_range
  // for it as for any index at or past the end; at(-1) on a 3-element array throws.
  const T& at(int i) const { return m_data.at(Index(i)); }
  T& at(int i) { return m_data.at(Index(i)); }
  const T& operator[](int i) const { return at(i); }
  T& operator[](int i) { return at(i); }
  const T& first() const { return at(0); }
  T& first() { return at(0); }
  // On an empty array this asks for at(-1), which throws.
  const T& last() const { return at(length() - 1); }
  T& last() { return at(length() - 1); }

  // Answers the index the value now has: the old length.
  int append(const T& value) { m_data.push_back(value); return length() - 1; }
  ZcArray& append(const ZcArray& other) {
    m_data.insert(m_data.end(), other.m_data.begin(), other.m_data.end());
    return *this;
  }
  ZcArray& setAt(int i, const T& value) { at(i) = value; return *this; }
  ZcArray& insertAt(int i, const T& value) {
    // An index past the end inserts at the end, and a negative one does too, since Index turns it
    // into the largest size_t and min clamps it: insertAt(-1, v) on 3 elements puts v at index 3.
    m_data.insert(m_data.begin() + std::min<size_t>(Index(i), m_data.size()), value);
    return *this;
  }
  ZcArray& removeAt(int i) {
    m_data.at(Index(i));  // throws for an index outside the array
    // Reached only after the check above, so i is known to be a valid iterator offset.
    m_data.erase(m_data.begin() + i);
    return *this;
  }
  ZcArray& removeLast() { if (!m_data.empty()) m_data.pop_back(); return *this; }
  ZcArray& removeAll() { m_data.clear(); return *this; }
  // A negative length empties the array; growing value-initializes the new elements.
  ZcArray& setLogicalLength(int n) { m_data.resize(n < 0 ? 0 : static_cast<size_t>(n)); return *this; }
  // Only ever reserves more, never shrinks capacity; length is unchanged.
  ZcArray& setPhysicalLength(int n) { if (n > 0) m_data.reserve(static_cast<size_t>(n)); return *this; }
  ZcArray& reverse() { std::reverse(m_data.begin(), m_data.end()); return *this; }

  bool find(const T& value, int& index, int start = 0) const {
    // A negative start searches from 0; `index` is left untouched when nothing matches.
    for (int i = std::max(start, 0); i < length(); ++i)
      if (m_data[i] == value) { index = i; return true; }
    return false;
  }
  bool contains(const T& value, int start = 0) const { int i; return find(value, i, start); }

  const T* asArrayPtr() const { return m_data.data(); }
  T* asArrayPtr() { return m_data.data(); }

  typename std::vector<T>::const_iterator begin() const { return m_data.begin(); }
  typename std::vector<T>::const_iterator end() const { return m_data.end(); }
  typename std::vector<T>::iterator begin() { return m_data.begin(); }
  typename std::vector<T>::iterator end() { return m_data.end(); }

  friend bool operator==(const ZcArray& a, const ZcArray& b) { return a.m_data == b.m_data; }

 private:
  static size_t Index(int i) { return i < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(i); }
  std::vector<T> m_data;
};

typedef ZcArray<int> ZcDbIntArray;
typedef ZcArray<int> ZcGeIntArray;
typedef ZcArray<double> ZcGeDoubleArray;
typedef ZcArray<void*> ZcDbVoidPtrArray;

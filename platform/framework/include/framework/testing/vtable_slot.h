// For tests that freeze the slot order of interfaces crossing deliverables.
#pragma once

#include <cstddef>
#include <cstring>

namespace kvx::testing {

// Under the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its slot in the virtual table.
template <class M>
long VirtualSlot(M member) {
  struct Representation {
    std::ptrdiff_t pointer;
    std::ptrdiff_t adjustment;
  };
  static_assert(sizeof(M) == sizeof(Representation), "Itanium member pointer");
  Representation r;
  std::memcpy(&r, &member, sizeof r);
  return static_cast<long>((r.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

}  // namespace kvx::testing

// For tests that freeze the slot order of interfaces crossing deliverables:
// Slot(&Interface::Operation) is the operation's slot, ExpectSlotsFrom checks
// that a list of them runs on from a first slot, and a fixture derived from
// SlotOrderTest skips where the member-pointer encoding is not x86's.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "framework/testing/vtable_slot.h"

namespace kvx::testing {

template <class M>
long Slot(M member) {
  return VirtualSlot(member);
}

inline void ExpectSlotsFrom(long first, const std::vector<long>& slots) {
  for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], first + static_cast<long>(i)) << "entry " << i;
}

inline void ExpectConsecutive(const std::vector<long>& slots) { ExpectSlotsFrom(0, slots); }

class SlotOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(__x86_64__) && !defined(__i386__)
    GTEST_SKIP() << "slot numbers are read from the x86 member-pointer encoding";
#endif
  }
};

}  // namespace kvx::testing

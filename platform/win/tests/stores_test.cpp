// Whether the failures since a point were each a store a box told: a caller
// then adds no box of its own; any failure no box explained, noted before or
// after a told one, has the caller tell its own.
#include "win/stores.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Stores, OnlyFailuresEachToldInABoxOfTheirOwnSpareTheCallersBox) {
  enum Kind { kTold, kStore, kModule };
  const struct {
    const char* what;
    std::vector<Kind> before;  // noted before the caller's point
    std::vector<Kind> since;   // noted after it
    bool told;
  } cases[] = {
      {"nothing failed", {}, {}, false},
      {"a refusal told", {}, {kTold}, true},
      {"two refusals told", {}, {kTold, kTold}, true},
      {"a store no box explained", {}, {kStore}, false},
      {"a library not loaded", {}, {kModule}, false},
      {"a refusal, then a store no box explained", {}, {kTold, kStore}, false},
      {"a store no box explained, then a refusal", {}, {kStore, kTold}, false},
      {"a store no box explained before the point, nothing since", {kStore}, {}, false},
      {"a store no box explained before the point, a refusal since", {kStore}, {kTold}, true},
  };
  const auto note = [](Kind kind) {
    if (kind == kTold) kvx::NoteToldStoreFailure("f: refused");
    if (kind == kStore) kvx::NoteStoreFailure("f: disk I/O error");
    if (kind == kModule) kvx::NoteModuleFailure("L: missing");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (Kind kind : c.before) note(kind);
    const unsigned long since = kvx::GetStoreFailureCount();
    for (Kind kind : c.since) note(kind);
    EXPECT_EQ(kvx::StoreFailuresToldSince(since), c.told);
    EXPECT_EQ(kvx::GetStoreFailureCount(), since + c.since.size());
  }
  // A told failure is a failed store of the run as any other.
  kvx::NoteToldStoreFailure("f: refused");
  EXPECT_EQ(kvx::GetRunFailure(), "a store was not made: f: refused");
}

}  // namespace

// What each export of a library that reaches a base opens, checked against
// the library's own list of exports: a store opens every connection of its
// call to store, so that any failure on the way (the open included) fails
// the run (win/stores.h); a reading opens its connection to read, and its
// failure is shown but fails no store; a freeing export opens nothing. The
// bases the test names are missing files, so every connection's open fails
// and shows which kind it was.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "framework/uidriver.h"
#include "framework/testing/dynamic_symbols.h"
#include "win/stores.h"

namespace kvx::test {

enum class Opens { kNothing, kToRead, kToStore };

struct ExportCase {
  Opens kind;
  std::function<void()> call;  // null for an export that is no function
};

inline const char* OpensName(Opens kind) {
  switch (kind) {
    case Opens::kNothing:
      return "nothing";
    case Opens::kToRead:
      return "a connection to read";
    case Opens::kToStore:
      return "a connection to store";
  }
  return "?";
}

// Every export of `library` is a case of `exports`, and each call opens
// what its case says; a failed store names a file that `failedFile` begins.
inline void ExpectEveryExportOpensWhatItSays(const std::string& library,
                                             const std::map<std::string, ExportCase>& exports,
                                             kvx::ScriptedUiDriver& ui, const std::string& failedFile) {
  std::set<std::string> named;
  for (const auto& entry : exports) named.insert(entry.first);
  EXPECT_EQ(kvx::testing::DefinedDynamicSymbols(library), named)
      << "every export of the library is named here with the connections it opens";
  for (const auto& [name, c] : exports) {
    if (!c.call) continue;
    SCOPED_TRACE(name + " opens " + OpensName(c.kind));
    ui.ClearLog();
    const unsigned long failures = kvx::GetStoreFailureCount();
    c.call();
    const unsigned long noted = kvx::GetStoreFailureCount() - failures;
    const std::string lastBox = ui.Boxes().empty() ? std::string() : ui.Boxes().back().text;
    switch (c.kind) {
      case Opens::kNothing:
        EXPECT_EQ(noted, 0u);
        EXPECT_TRUE(ui.Boxes().empty()) << lastBox;
        break;
      case Opens::kToRead:
        EXPECT_EQ(noted, 0u) << kvx::GetStoreFailure();
        // It did try: its failed open was shown.
        EXPECT_FALSE(ui.Boxes().empty());
        break;
      case Opens::kToStore:
        EXPECT_NE(noted, 0u) << lastBox;
        EXPECT_EQ(kvx::GetStoreFailure().rfind(failedFile, 0), 0u) << kvx::GetStoreFailure();
        break;
    }
  }
}

}  // namespace kvx::test

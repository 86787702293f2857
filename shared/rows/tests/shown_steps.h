// The table a database library's test of the shown row runs: every step a
// list or a dialog drives, each against what another run did to its row
// since it was shown. Each step is expected to write nothing, to say what
// the other run did, and to fail the store; as shown, to write.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/testing.h"

namespace kvx::testing {

// What another run did (through the library, as another run does, or by
// hand where no writer of the system does it), and the box the step then
// shows, "{f}" standing for the base's file.
struct Change {
  const char* what;
  std::function<void()> run;
  std::string said;
};

// A step of a list or a dialog: what its user is shown first (null: what
// the base holds), then the step itself, true when it wrote.
struct Writer {
  const char* step;
  std::function<void()> show;
  std::function<bool()> act;
  std::vector<Change> changes;
};

// The words of a box, "{f}" replaced by the base's file.
inline std::string WithFile(std::string text, const std::string& file) {
  const size_t at = text.find("{f}");
  return at == std::string::npos ? text : text.replace(at, 3, file);
}

// Every row of every table of the base, but for the tables whose names are
// LIKE `leftOut` (none when empty).
inline std::string EveryRow(const std::string& db, const std::string& leftOut = "") {
  std::string dump;
  const std::string tables =
      Rows(db, "SELECT name FROM sqlite_master WHERE type = 'table'" +
                   (leftOut.empty() ? std::string() : " AND name NOT LIKE '" + leftOut + "'") + " ORDER BY name");
  for (size_t at = 0; at < tables.size();) {
    const size_t end = std::min(tables.find("; ", at), tables.size());
    const std::string table = tables.substr(at, end - at);
    dump += table + ": " + Rows(db, "SELECT * FROM " + table + " ORDER BY rowid") + "\n";
    at = end + 2;
  }
  return dump;
}

}  // namespace kvx::testing

// The build tool refuses a schema that breaks the conventions of
// data/README.md, names the column, and leaves no database behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/testing.h"

namespace {

// status is the tool's exit code, or -1 when the spawn or the wait fails or the tool does not exit
// normally; errors is what it wrote to standard error.
struct Outcome {
  int status = -1;
  std::string errors;
};

// Writes the schema as the only script, spawns the tool on it with standard error sent to a file,
// waits, and reads that file back; after any nonzero status it also expects no output file.
Outcome Build(const kvx::testing::TempDir& dir, const std::string& schema) {
  std::string script = dir.File("10-schema.sql");
  std::string output = dir.File("out.db");
  std::string errors = dir.File("errors.txt");
  std::ofstream(script) << schema;
  // An out.db left by an earlier case must go, or a refused schema would be blamed for a file it
  // never made.
  std::filesystem::remove(output);
  std::string tool = std::string(std::getenv("KVX_BUILD_DIR")) + "/bin/kvx_dbbuild";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 is standard error; O_TRUNC leaves only this run's messages in the file.
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  char* argv[] = {tool.data(), output.data(), script.data(), nullptr};
  pid_t pid = 0;
  Outcome outcome;
  // status stays -1 unless the spawn and the wait both succeed.
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ) == 0 && waitpid(pid, &outcome.status, 0) == pid) {
    outcome.status = WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  outcome.errors = kvx::testing::ReadFile(errors);
  if (outcome.status != 0) {
    EXPECT_FALSE(std::filesystem::exists(output)) << schema;
  }
  return outcome;
}

}  // namespace

TEST(DbBuild, RefusesASchemaThatBreaksTheConventions) {
  kvx::testing::TempDir dir;
  struct Case {
    const char* schema;
    const char* named;
  } cases[] = {
      {"CREATE TABLE t (id INTEGER PRIMARY KEY, n TEXT COLLATE NOCASE);", "t.id: a key must be INTEGER NOT NULL"},
      {"CREATE TABLE t (a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY (a, b));", "t.b: a key must be"},
      {"CREATE TABLE t (id INTEGER NOT NULL, n TEXT);", "t.n: a text column must be declared COLLATE NOCASE"},
      {"CREATE TABLE t (id INTEGER NOT NULL, n VARCHAR(50) COLLATE BINARY);", "t.n: a text column must"},
      {"CREATE TABLE t (id INTEGER NOT NULL, n TEXT COLLATE NOCASE); CREATE INDEX tByName ON t (n);",
       "t.n: index tByName orders by NOCASE"},
      {"CREATE TABLE t (id INTEGER); CREATE UNIQUE INDEX tKey ON t (id);",
       "t.id: every column of the unique index tKey must be NOT NULL"},
  };
  for (const Case& c : cases) {
    Outcome o = Build(dir, c.schema);
    // 1 is what the tool returns for any failed build; 2 is only its usage error.
    EXPECT_EQ(o.status, 1) << c.schema;
    EXPECT_NE(o.errors.find(c.named), std::string::npos) << c.schema << "\n" << o.errors;
  }

  // Passes because strcasecmp takes "nocase", k's INT keeps it out of the text check, the key is
  // INTEGER PRIMARY KEY AUTOINCREMENT, and madeByKey is neither unique nor NOCASE.
  Outcome good = Build(dir, R"(
    CREATE TABLE t (id INTEGER NOT NULL, n TEXT COLLATE NOCASE, v REAL, m CLOB COLLATE nocase, k INT);
    CREATE UNIQUE INDEX tKey ON t (id);
    CREATE TABLE made (id INTEGER PRIMARY KEY AUTOINCREMENT, n VARCHAR(20) COLLATE NOCASE);
    CREATE INDEX madeByKey ON made (id, id);
    INSERT INTO made (n) VALUES ('Первый');
  )");
  EXPECT_EQ(good.status, 0) << good.errors;
  // AUTOINCREMENT gives the first row of a new table the key 1, and the upper-case name must find
  // it.
  EXPECT_EQ(kvx::testing::Rows(dir.File("out.db"), "SELECT id FROM made WHERE n = 'ПЕРВЫЙ'"), "1");
}

// Drawings as text for the tests: a fixture's file, a drawing saved, and
// the checker scripts other readers run on one.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"
#include "host_fixture.h"

namespace kvx {
namespace host {
namespace testing {

// The sources' folder: KVX_SOURCE_DIR, else here.
inline std::string SourceDir() { return std::getenv("KVX_SOURCE_DIR") ? std::getenv("KVX_SOURCE_DIR") : "."; }

// A file of platform/host/tests/fixtures.
inline std::string Fixture(const char* name) {
  std::ifstream in(SourceDir() + "/platform/host/tests/fixtures/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where two texts first differ: the line and both lines, for a message.
inline std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t at = 0, line = 1;
  while (at < a.size() && at < b.size() && a[at] == b[at]) line += a[at++] == '\n';
  auto lineAt = [&](const std::string& text) {
    size_t from = text.rfind('\n', at == 0 ? 0 : at - 1);
    from = from == std::string::npos || at == 0 ? 0 : from + 1;
    return text.substr(from, text.find('\n', at) - from);
  };
  return "line " + std::to_string(line) + ": \"" + lineAt(a) + "\" against \"" + lineAt(b) + "\"";
}

// While one stands, the tests' saves are held to open again alone: a test
// class that draws what it does not file (TestMarker's drawsAll and
// zigzag) draws otherwise once read again, and so saves other graphics.
struct DrawsWhatItDoesNotFile {
  DrawsWhatItDoesNotFile() { Standing() = true; }
  ~DrawsWhatItDoesNotFile() { Standing() = false; }
  static bool& Standing() {
    static bool standing = false;
    return standing;
  }
};

// What a save wrote opens again in the host, and a save of that drawing
// writes the same again, byte for byte: the writer writes nothing the
// reader refuses or reads otherwise. Every save of the tests is held to it.
inline void ExpectOpensAndSavesAgain(const std::string& text) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> again = ReadDxf(text, report);
  ASSERT_NE(again, nullptr) << "the save does not open again in the host: " << report.error;
  std::string second, error;
  ASSERT_EQ(WriteDxf(again.get(), second, &error), Zcad::eOk) << error;
  if (DrawsWhatItDoesNotFile::Standing()) return;
  EXPECT_TRUE(second == text) << "the save of the saved drawing differs, " << FirstDifference(text, second);
}

// The drawing saved, with the save's notes; it opens again and saves the same.
inline std::string Save(ZcDbDatabase& db, std::vector<std::string>* notes = nullptr) {
  std::string text, error;
  EXPECT_EQ(WriteDxf(&db, text, &error, notes), Zcad::eOk) << error;
  ExpectOpensAndSavesAgain(text);
  return text;
}

// Whether one of a save's or an open's notes holds `what`.
inline bool Noted(const std::vector<std::string>& notes, const std::string& what) {
  for (const std::string& note : notes)
    if (note.find(what) != std::string::npos) return true;
  return false;
}

// Runs a shell command line: its exit status and output (stderr too).
inline int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  for (size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  int status = pipe != nullptr ? pclose(pipe) : -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a checker script of the tests (platform/host/tests) with its
// arguments: its exit status and output (stderr too); 77 when there is no
// Python.
inline int RunScript(const std::string& scriptAndArguments, std::string& output) {
  output.clear();
  if (access("/usr/bin/python3", X_OK) != 0) return 77;
  return RunCommand("/usr/bin/python3 " + SourceDir() + "/platform/host/tests/" + scriptAndArguments, output);
}

// Runs a checker script of the tests on a drawing's text: its exit status
// and output; 77 when there is no Python.
inline int Check(const char* script, const std::string& text, std::string& output) {
  std::string file = TempPath(std::string(script) + ".dxf");
  std::ofstream(file, std::ios::binary) << text;
  const int status = RunScript(std::string(script) + " " + file, output);
  std::remove(file.c_str());
  return status;
}

// What ezdxf reads of a drawing's layers, blocks and entities, each name
// and text as its bytes (guessed_names.py read): "" without ezdxf.
inline std::string GuessedNamesRead(const std::string& text) {
  const std::string file = TempPath("guessed-read.dxf");
  std::ofstream(file, std::ios::binary) << text;
  std::string output;
  const int status = RunScript("guessed_names.py read " + file, output);
  std::remove(file.c_str());
  EXPECT_TRUE(status == 0 || status == 77) << output;
  return status == 0 ? output : std::string();
}

}  // namespace testing
}  // namespace host
}  // namespace kvx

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

// The drawing saved, with the save's notes.
inline std::string Save(ZcDbDatabase& db, std::vector<std::string>* notes = nullptr) {
  std::string text, error;
  EXPECT_EQ(WriteDxf(&db, text, &error, notes), Zcad::eOk) << error;
  return text;
}

// Whether one of a save's or an open's notes holds `what`.
inline bool Noted(const std::vector<std::string>& notes, const std::string& what) {
  for (const std::string& note : notes)
    if (note.find(what) != std::string::npos) return true;
  return false;
}

// Runs a checker script of the tests (platform/host/tests) on a drawing's
// text: its exit status and output; 77 when there is no Python.
inline int Check(const char* script, const std::string& text, std::string& output) {
  if (access("/usr/bin/python3", X_OK) != 0) return 77;
  std::string file = TempPath(std::string(script) + ".dxf");
  std::ofstream(file, std::ios::binary) << text;
  std::string command = "/usr/bin/python3 " + SourceDir() + "/platform/host/tests/" + script + " " + file + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  output.clear();
  char buffer[4096];
  for (size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  int status = pipe != nullptr ? pclose(pipe) : -1;
  std::remove(file.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace testing
}  // namespace host
}  // namespace kvx

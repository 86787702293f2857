// Drawings as text for the tests: a fixture's file, and a drawing saved.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"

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

}  // namespace testing
}  // namespace host
}  // namespace kvx

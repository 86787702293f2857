// The ground every test of a catalog dialog library stands on: the catalog
// bases' registry and UI driver with copies of the seeded databases, and the
// built catalog database library named by "ORVDB". The test target defines
// KVX_BUILD_DIR and KVX_ORVANA_LIBRARY.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "catalog_bases_test.h"

class CatalogDialogTest : public CatalogBasesTest {
 protected:
  CatalogDialogTest() {
    for (const char* name : {"gbases", "arm", "user"})
      std::filesystem::copy_file(std::string(KVX_BUILD_DIR "/data/") + name + ".db", m_dir.File(std::string(name) + ".db"));
    SetModule("ORVDB", KVX_ORVANA_LIBRARY);
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : m_ui.Boxes()) texts.push_back(box.text);
    return texts;
  }
  std::string Transcript() const {
    std::string all;
    for (const std::string& line : m_ui.Transcript()) all += line + "\n";
    return all;
  }
  bool Shows(const std::string& text) const { return Transcript().find(text) != std::string::npos; }
};

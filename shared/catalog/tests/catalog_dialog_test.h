// The ground every test of a catalog dialog library stands on: a scratch
// registry (KALVEX_ROOT) naming the built catalog database library ("ORVDB")
// and copies of the seeded databases ("GBASES", "ARM", "USDB"), and a
// scripted UI driver whose boxes and transcript the test reads. The test
// target defines KVX_BUILD_DIR and KVX_ORVANA_LIBRARY.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/testing.h"
#include "framework/framework.h"
#include "registry/FxSettings.h"
#include "test_root.h"

class CatalogDialogTest : public ::testing::Test {
 protected:
  CatalogDialogTest() {
    for (const char* name : {"gbases", "arm", "user"})
      std::filesystem::copy_file(std::string(KVX_BUILD_DIR "/data/") + name + ".db", m_dir.File(std::string(name) + ".db"));
    SetModule("GBASES", m_gbases);
    SetModule("ARM", m_arm);
    SetModule("USDB", m_user);
    SetModule("ORVDB", KVX_ORVANA_LIBRARY);
  }
  static void SetModule(const char* name, const std::string& path) {
    FxSettings().SetString(FxSettings::kModuleKey, name, path.c_str(), false);
  }

  std::string Rows(const std::string& db, const std::string& sql) { return kvx::testing::Rows(db, sql); }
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

  kvx::test::TestRoot m_root;
  kvx::testing::TempDir m_dir;
  std::string m_gbases = m_dir.File("gbases.db");
  std::string m_arm = m_dir.File("arm.db");
  std::string m_user = m_dir.File("user.db");
  kvx::ScriptedUiDriver m_ui;
  kvx::ScopedUiDriver m_scope{&m_ui};
};

// What every catalog test stands on: a scratch registry (KALVEX_ROOT) whose
// "GBASES", "ARM" and "USDB" values name three database files in a temporary
// folder, which the derived test makes, and a scripted UI driver whose boxes
// and transcript the test reads.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "data/testing.h"
#include "framework/framework.h"
#include "registry/FxSettings.h"
#include "test_root.h"

class CatalogBasesTest : public ::testing::Test {
 protected:
  CatalogBasesTest() {
    SetModule("GBASES", m_gbases);
    SetModule("ARM", m_arm);
    SetModule("USDB", m_user);
  }
  // The registry value `name` of the modules' key.
  static void SetModule(const char* name, const std::string& path) {
    FxSettings().SetString(FxSettings::kModuleKey, name, path.c_str(), false);
  }
  // The rows of a statement: columns joined by "|", rows by "; ".
  static std::string Rows(const std::string& db, const std::string& sql) { return kvx::testing::Rows(db, sql); }

  kvx::test::TestRoot m_root;
  kvx::testing::TempDir m_dir;
  std::string m_gbases = m_dir.File("gbases.db");
  std::string m_arm = m_dir.File("arm.db");
  std::string m_user = m_dir.File("user.db");
  kvx::ScriptedUiDriver m_ui;
  kvx::ScopedUiDriver m_scope{&m_ui};
};

// Each test: a scratch registry (KALVEX_ROOT) naming the built catalog
// database library ("ORVDB") and copies of the seeded databases ("GBASES",
// "ARM", "USDB"), the explorer library loaded as the catalog module loads it,
// and a scripted UI driver answering the dialogs from queued lines.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/testing.h"
#include "explorer/ferlin.h"
#include "framework/framework.h"
#include "registry/FxSettings.h"
#include "catalog_dialog_test.h"
#include "test_root.h"

// Carries out one "dlg ..." line on a dialog that is not modal, as the
// driver would, and delivers what it queued.
inline void Perform(CDialog& dialog, const std::string& line) {
  kvx::DialogCommand command;
  std::string error;
  ASSERT_TRUE(kvx::ParseDialogCommand(line, command, error)) << error;
  ASSERT_TRUE(kvx::PerformDialogCommand(dialog, command, error)) << line << ": " << error;
  kvx::PumpMessages();
}

class FerlinTest : public CatalogDialogTest {
 protected:
  FerlinTest() {
    m_library = dlopen(KVX_FERLIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    m_explore = m_library ? reinterpret_cast<DWORD (*)(HWND)>(dlsym(m_library, "ExploreDialog")) : nullptr;
  }
  ~FerlinTest() override {
    if (m_library) dlclose(m_library);
  }
  void Answer(std::initializer_list<const char*> lines) {
    for (const char* line : lines) m_ui.QueueLine(line);
  }
  // The explorer through the library's export, with the queued answers.
  DWORD Explore() { return m_explore ? m_explore(nullptr) : 0xDEAD; }

  void* m_library = nullptr;
  DWORD (*m_explore)(HWND) = nullptr;
};

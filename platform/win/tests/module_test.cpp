/*
 * Checks the Windows-style module calls of win/module.h against the test library that
 * KVX_TEST_MODULE names: loading it, looking up its exports, the error codes and texts of
 * failures, and unloading. Each test that loads the library frees it before it ends, and the first
 * asserts it is not loaded at its start.
 */
#include "win/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "test_root.h"

namespace {

TEST(Modules, LoadLookUpAndFree) {
  // Before any load, asking for the handle fails with ERROR_MOD_NOT_FOUND.
  ASSERT_EQ(GetModuleHandleA(KVX_TEST_MODULE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

  HMODULE module = LoadLibraryA(KVX_TEST_MODULE);
  ASSERT_NE(module, nullptr) << kvx::GetModuleErrorText();
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "kvx_testmod_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  // The code is cleared first, so the code read after the lookup can only have come from it.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "kvx_testmod_missing"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // The module error text names the symbol that was not found.
  EXPECT_NE(kvx::GetModuleErrorText().find("kvx_testmod_missing"), std::string::npos);
  // Hidden functions are no exports.
  EXPECT_EQ(GetProcAddress(module, "_Z18kvx_testmod_hiddenv"), nullptr);
  // Loaded locally: its symbols do not resolve anybody else's.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "kvx_testmod_answer"), nullptr);

  // Asking for the handle takes no reference: one FreeLibrary unloads it.
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), module);
  // Two lookups in a row give the same handle. Since they add no reference, the single FreeLibrary
  // below must leave the library unloaded.
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), nullptr);
  // A null name stands for the program itself, which stays loaded.
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

TEST(Modules, APathWithBackslashesNamesTheSameLibrary) {
  std::string windowsPath = KVX_TEST_MODULE;
  // Only the last slash turns into a backslash: "a/b/mod" becomes "a/b\mod".
  size_t slash = windowsPath.find_last_of('/');
  windowsPath[slash] = '\\';
  HMODULE module = LoadLibraryA(windowsPath.c_str());
  ASSERT_NE(module, nullptr) << kvx::GetModuleErrorText();
  // Both spellings must give the one handle that the load returned.
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), module);
  EXPECT_EQ(GetModuleHandleA(windowsPath.c_str()), module);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Modules, FailuresGiveTheirCodes) {
  kvx::test::TestRoot root;
  SetLastError(0);
  // The fresh root holds no such file, so the load fails as not found, and the error text names
  // the file.
  EXPECT_EQ(LoadLibraryA((root.Path() + "/Absent.dll").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_NE(kvx::GetModuleErrorText().find("Absent.dll"), std::string::npos);

  const std::string text = root.Path() + "/Text.dll";
  kvx::test::TestRoot::WriteFile(text, "not a library");
  // A file that exists but is no library fails with ERROR_BAD_EXE_FORMAT, not as not found.
  EXPECT_EQ(LoadLibraryA(text.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));

  // An empty name counts as no module found.
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace

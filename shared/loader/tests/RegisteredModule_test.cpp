// The loader of libraries by registry value: what it tells the user, whose
// reference it takes, and what its release takes with the library.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "loader/RegisteredModule.h"
#include "registry/FxSettings.h"
#include "test_root.h"

namespace {

using kvx::loader::KeptModule;
using kvx::loader::LoadModuleByRegistryValue;
using kvx::loader::LoadReports;
using kvx::loader::RegisteredModule;

constexpr const char* kValue = "TESTLIB";

// Words of a caller that tells "#1" apart and names failed loads.
class CallerReports : public LoadReports {
 public:
  bool TellsEmptyValueApart() const override { return true; }
  void LoadFailed(const CString& path, DWORD error) const override {
    AfxMessageBox(kvx::Format("%s: %u", path.GetString(), error).c_str(), MB_ICONERROR);
  }
};

class Loader : public ::testing::Test {
 protected:
  static void SetPath(const char* path) { FxSettings().SetString(FxSettings::kModuleKey, kValue, path, false); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : driver.Boxes()) texts.push_back(box.text);
    return texts;
  }

  kvx::test::TestRoot root;
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope{&driver};
};

TEST_F(Loader, TellsWhyALibraryCannotBeHadInTheCallersWords) {
  const std::string missing =
      "Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - конфигурация библиотек. #";
  const CallerReports caller;
  const struct {
    const char* path;  // null: no value
    const LoadReports* reports;
    std::vector<std::string> texts;
  } cases[] = {
      {nullptr, nullptr, {missing + "2"}},
      {"", nullptr, {missing + "2"}},
      {nullptr, &caller, {missing + "1"}},
      {"", &caller, {missing + "1"}},
      {"/nonexistent/lib.so", nullptr, {}},
      {"/nonexistent/lib.so", &caller, {"/nonexistent/lib.so: 126"}},
  };
  for (const auto& c : cases) {
    if (c.path != nullptr) SetPath(c.path);
    driver.ClearLog();
    RegisteredModule module(kValue, c.reports);
    EXPECT_EQ(module.Load(), nullptr);
    EXPECT_FALSE(module.LoadedHere());
    EXPECT_EQ(module.Export<FARPROC>("kvx_testmod_answer"), nullptr);
    EXPECT_EQ(Texts(), c.texts) << (c.path ? c.path : "(none)");
    for (const auto& box : driver.Boxes())
      if (box.Icon() == MB_ICONEXCLAMATION) {
        EXPECT_EQ(box.caption, "Ошибка приложения");
      }
  }
}

TEST_F(Loader, ReleasesOnlyALibraryItLoadedItself) {
  SetPath(KVX_TEST_MODULE);
  {
    RegisteredModule module(kValue);
    ASSERT_NE(module.Load(), nullptr);
    EXPECT_TRUE(module.LoadedHere());
    EXPECT_EQ(module.Export<int (*)()>("kvx_testmod_answer")(), 42);
    EXPECT_EQ(module.Export<int (*)()>("kvx_testmod_hidden"), nullptr);
    // Loading again gives back the first load before taking the library anew.
    ASSERT_NE(module.Load(), nullptr);
    module.Release();
    EXPECT_EQ(module.Get(), nullptr);
    EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), nullptr);
    ASSERT_NE(module.Load(), nullptr);
  }  // the holder's end releases it too
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), nullptr);

  // A library someone else loaded is used without a reference and stays.
  HMODULE held = LoadLibraryA(KVX_TEST_MODULE);
  ASSERT_NE(held, nullptr);
  bool loadedHere = true;
  HMODULE module = LoadModuleByRegistryValue(kValue, loadedHere);
  EXPECT_EQ(module, held);
  EXPECT_FALSE(loadedHere);
  kvx::loader::ReleaseModule(module, loadedHere);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), held);
  FreeLibrary(held);
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), nullptr);
  EXPECT_TRUE(driver.Boxes().empty());
}

TEST_F(Loader, ReleasedLibraryLeavesNoWindowOfItsOwn) {
  SetPath(KVX_WINDOW_MODULE);
  RegisteredModule module(kValue);
  ASSERT_NE(module.Load(), nullptr);
  HWND open = module.Export<HWND (*)()>("OpenModeless")();
  ASSERT_NE(open, nullptr);
  ::PostMessage(open, WM_USER, 0, 0);
  module.Release();
  EXPECT_FALSE(::IsWindow(open));
  EXPECT_EQ(kvx::PumpMessages(), 0);
}

TEST_F(Loader, KeptLibraryStaysUntilTheValueChangesOrItIsReleased) {
  SetPath(KVX_TEST_MODULE);
  KeptModule kept(kValue);
  EXPECT_EQ(kept.Call(0, [&] { return kept.Export<int (*)()>("kvx_testmod_answer")(); }), 42);
  HMODULE first = kept.Get();
  ASSERT_NE(first, nullptr);
  // Kept after the call, and the same library answers the next one.
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), first);
  EXPECT_EQ(kept.Load(), first);

  // Someone else's load and release leave the kept library loaded.
  HMODULE other = LoadLibraryA(KVX_TEST_MODULE);
  ASSERT_EQ(other, first);
  FreeLibrary(other);
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), first);
  EXPECT_EQ(kept.Export<int (*)()>("kvx_testmod_answer")(), 42);

  // A value naming another library gives the kept one back.
  SetPath(KVX_WINDOW_MODULE);
  ASSERT_NE(kept.Load(), nullptr);
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), nullptr);
  EXPECT_EQ(GetModuleHandleA(KVX_WINDOW_MODULE), kept.Get());
  EXPECT_EQ(kept.Export<int (*)()>("kvx_testmod_answer"), nullptr);

  // A value that names nothing any more: told, and nothing stays held.
  SetPath("/nonexistent/lib.so");
  EXPECT_EQ(kept.Call(-1, [] { return 0; }), -1);
  EXPECT_EQ(kept.Get(), nullptr);
  EXPECT_EQ(GetModuleHandleA(KVX_WINDOW_MODULE), nullptr);
  EXPECT_TRUE(driver.Boxes().empty());  // the shared words say nothing of a failed load
  SetPath("");
  EXPECT_EQ(kept.Load(), nullptr);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы "
                                              "установки> - конфигурация библиотек. #2"});

  SetPath(KVX_TEST_MODULE);
  {
    KeptModule again(kValue);
    ASSERT_NE(again.Load(), nullptr);
  }  // the holder's end gives it back
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), nullptr);
}

// The hives are links of a library's chain: one a user could have written
// (in a folder of theirs, or reached through root's link into their files)
// names no library for root's run, and the refusal says which and whose.
TEST_F(Loader, AHiveAnotherUserCouldHaveWrittenNamesNoLibrary) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
  constexpr uid_t kUser = 54321;
  SetPath(KVX_TEST_MODULE);
  const std::string registry = root.Path() + "/registry", theirs = root.Path() + "-theirs";
  const struct {
    const char* what;
    std::function<void()> make;
    std::string refusal;
  } cases[] = {
      {"the hive's folder is the user's", [&] { ASSERT_EQ(chown(registry.c_str(), kUser, kUser), 0); },
       root.UserHive() + " is not taken: " + registry + " belongs to user 54321"},
      {"registry/ is root's link to the user's folder",
       [&] {
         std::filesystem::rename(registry, theirs);
         ASSERT_EQ(chown(theirs.c_str(), kUser, kUser), 0);
         std::filesystem::create_directory_symlink(theirs, registry);
       },
       root.UserHive() + " is not taken: " + theirs + " belongs to user 54321"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    kvx::ResetRegistry();
    driver.ClearLog();
    bool loadedHere = false;
    EXPECT_EQ(LoadModuleByRegistryValue(kValue, loadedHere), nullptr);
    EXPECT_FALSE(loadedHere);
    EXPECT_EQ(GetModuleHandleA(KVX_TEST_MODULE), nullptr);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Библиотека не загружена: " + c.refusal});
    if (std::filesystem::is_symlink(registry)) {
      std::filesystem::remove(registry);
      std::filesystem::rename(theirs, registry);
    }
    ASSERT_EQ(chown(registry.c_str(), 0, 0), 0);
  }
}

}  // namespace

/*
 * Checks FxSettings against a fresh TestRoot, using a separate FxRegistry to look at keys
 * directly. Covered are numbers under the parameters key and its empty-key shorthand, texts and
 * their defaults, module paths, the machine-only root folder, the profile name, the application,
 * and the two user folders. A read-only machine hive is used to show that a write's failure code
 * comes back to the caller.
 */
#include "registry/FxSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "registry/FxRegistry.h"
#include "test_root.h"

namespace {

using kvx::test::TestRoot;

class FxSettingsTest : public ::testing::Test {
 protected:
  TestRoot root;
  FxSettings settings;
  FxRegistry reg;
};

TEST_F(FxSettingsTest, NumbersUnderTheParametersKey) {
  // For GetDword an empty key means the parameters key, so both spellings read the same value.
  EXPECT_EQ(settings.GetDword("", "RoundzLevel"), 0u);
  EXPECT_EQ(settings.GetDword(FxSettings::kParamsKey, "RoundzLevel"), 0u);
  settings.SetDword("", "RoundzLevel", 3);
  EXPECT_EQ(settings.GetDword("", "RoundzLevel"), 3u);
  // The value name in another case reads the same value.
  EXPECT_EQ(settings.GetDword(FxSettings::kParamsKey, "roundzlevel"), 3u);
  settings.SetDword(FxSettings::kParamsKey, "RoundzLevel", 0xFFFFFFFFu);
  // All 32 bits survive the round trip.
  EXPECT_EQ(settings.GetDword("", "RoundzLevel"), 0xFFFFFFFFu);
  // A number stored as text is no number.
  settings.SetString("", "SymScl", "1.000", false);
  EXPECT_EQ(settings.GetDword("", "SymScl"), 0u);

  // An empty value name writes nothing, not even the key.
  settings.SetDword("Software\\Fresh", "", 5);
  // Checked through reg, since FxSettings has no key test.
  EXPECT_EQ(reg.KeyExists("Software\\Fresh", false), ERROR_FILE_NOT_FOUND);

  EXPECT_FALSE(settings.IsAutoload());
  settings.SetDword(FxSettings::kMakerKey, "Autoload", 2);
  // Autoload must be exactly 1; 2 is false.
  EXPECT_FALSE(settings.IsAutoload());
  settings.SetDword(FxSettings::kMakerKey, "Autoload", 1);
  EXPECT_TRUE(settings.IsAutoload());
}

TEST_F(FxSettingsTest, TextsAndTheirDefaults) {
  EXPECT_EQ(settings.GetString(FxSettings::kParamsKey, "SymScl", "1.000", false), "1.000");
  // The returned code is the registry's own, and empty text is stored rather than skipped.
  EXPECT_EQ(settings.SetString("", "SymScl", "", false), static_cast<DWORD>(ERROR_SUCCESS));
  // Stored empty text is the answer, not the default.
  EXPECT_EQ(settings.GetString(FxSettings::kParamsKey, "SymScl", "1.000", false), "");
  // GetString takes an empty key as it is: the hive's root, not the parameters.
  settings.SetString("", "DDIMSCALE", "2.5", false);
  EXPECT_EQ(settings.GetString("", "DDIMSCALE", "none", false), "none");
  EXPECT_EQ(settings.GetString(FxSettings::kParamsKey, "DDIMSCALE", "none", false), "2.5");
  // An empty value name writes the key's unnamed value.
  settings.SetString("Software\\RUDodo\\ZWCAD\\Profiles", "", "Мой профиль", false);
  // Non-ASCII text survives the round trip through the unnamed value.
  EXPECT_EQ(settings.GetString("Software\\RUDodo\\ZWCAD\\Profiles", "", "", false), "Мой профиль");
  // The write's result comes back.
  TestRoot::WriteFile(root.MachineHive(), "REGEDIT4\n");
  // An empty REGEDIT4 file, made read-only, serves as the machine hive.
  ASSERT_EQ(chmod(root.MachineHive().c_str(), 0444), 0);
  EXPECT_EQ(settings.SetString(FxSettings::kMakerKey, "rootfolder", "/x/", true),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(FxSettingsTest, ModulePaths) {
  CString path = "unchanged";
  // A missing path and an empty path both give size 0 and false, and path keeps "unchanged".
  EXPECT_EQ(settings.GetModulePathSize("SYMEXP.DLL"), 0u);
  EXPECT_FALSE(settings.GetModulePath("SYMEXP.DLL", path));
  EXPECT_EQ(path, "unchanged");
  settings.SetString(FxSettings::kModuleKey, "SYMEXP.DLL", "", false);
  EXPECT_EQ(settings.GetModulePathSize("SYMEXP.DLL"), 0u);
  EXPECT_FALSE(settings.GetModulePath("SYMEXP.DLL", path));
  settings.SetString(FxSettings::kModuleKey, "SYMEXP.DLL", "/opt/kvx/Tamsel.so", false);
  // The size is the text's length: 18 bytes.
  EXPECT_EQ(settings.GetModulePathSize("SYMEXP.DLL"), 18u);
  // The value name matches in lower case.
  EXPECT_TRUE(settings.GetModulePath("symexp.dll", path));
  EXPECT_EQ(path, "/opt/kvx/Tamsel.so");
}

TEST_F(FxSettingsTest, RootFolderComesFromTheMachineHiveOnly) {
  // This goes to the user hive, which the root-folder getters do not read.
  settings.SetString(FxSettings::kMakerKey, "rootfolder", "/home/user/", false);
  CString folder = "initial";
  EXPECT_EQ(settings.GetRootFolderSize(), 0u);
  EXPECT_EQ(settings.GetRootFolder(folder), "initial");
  EXPECT_EQ(settings.GetRootFolder(CString("default")), "default");
  ASSERT_EQ(settings.SetString(FxSettings::kMakerKey, "rootfolder", "/opt/kvx/", true),
            static_cast<DWORD>(ERROR_SUCCESS));
  // "/opt/kvx/" is 9 bytes.
  EXPECT_EQ(settings.GetRootFolderSize(), 9u);
  EXPECT_EQ(settings.GetRootFolder(folder), "/opt/kvx/");
  EXPECT_EQ(folder, "/opt/kvx/");
  // A stored value overrides even an empty default.
  EXPECT_EQ(settings.GetRootFolder(""), "/opt/kvx/");
}

TEST_F(FxSettingsTest, ProfileNameApplicationAndUserFolders) {
  CString name;
  EXPECT_EQ(settings.GetProfileNameSize(), 0u);
  EXPECT_FALSE(settings.GetProfileName(name));
  name = "Given";
  // Nothing is stored, yet the result is true because name already held text.
  EXPECT_TRUE(settings.GetProfileName(name));
  EXPECT_EQ(name, "Given");
  EXPECT_TRUE(settings.SetProfileName("UserVIDU"));
  // "UserVIDU" is 8 bytes.
  EXPECT_EQ(settings.GetProfileNameSize(), 8u);
  EXPECT_TRUE(settings.GetProfileName(name));
  EXPECT_EQ(name, "UserVIDU");

  // The application's name is where the setup program records it.
  EXPECT_EQ(settings.GetApplication("none"), "none");
  settings.SetString(FxSettings::kMakerKey, "Application", "ZWCAD", false);
  EXPECT_EQ(settings.GetApplication("none"), "ZWCAD");
  settings.SetApplication("ZWCAD 2011");
  // The new 10-character name replaced the old one under the same value.
  EXPECT_EQ(settings.GetApplicationSize(), 10u);
  EXPECT_EQ(settings.GetString(FxSettings::kMakerKey, "Application", "", false), "ZWCAD 2011");

  settings.SetUserFolder(false, "/auto");
  // "/auto" is 5 bytes, and the save folder is still absent.
  EXPECT_EQ(settings.GetAutoSaveSize(), 5u);
  EXPECT_EQ(settings.GetSaveFolderSize(), 0u);
  EXPECT_EQ(settings.GetSaveFolder("dflt"), "dflt");
  settings.SetUserFolder(true, "/save");
  EXPECT_EQ(settings.GetSaveFolder("dflt"), "/save");
  EXPECT_EQ(settings.GetAutoSaveFolder("dflt"), "/auto");
}

}  // namespace

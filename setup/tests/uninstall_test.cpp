// The uninstallation after a real installation, and its parts.
#include "fixture.h"

namespace harlentest {
namespace {

using ::testing::HasSubstr;

class UninstallTest : public SetupTest {
 protected:
  void Install() {
    FxSettings().SetString(kDefaultConfig, "Font", "C:\\Fonts", false);
    TestRoot::WriteFile(AutoLoadPath(), "/opt/other/a.so\r\n");
    ASSERT_TRUE(harlen::RunSetup(nullptr, Options())) << LogText();
    driver.ClearLog();
  }
  std::string Bases() const { return root.Path() + "/Bases"; }
};

TEST_F(UninstallTest, YesToBothRemovesEverythingOfTheProductAndNothingElse) {
  Install();
  TestRoot::WriteFile(Bases() + "/drawing.dxf", "the user's drawing");
  TestRoot::WriteFile(AutoLoadPath(), "/opt/other/a.so\r\n" + ModuleLine("belvik") + "\r\n" + ModuleLine("quorin") +
                                          "\r\n/opt/other/b.so");
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  harlen::RunUninstall();
  ASSERT_EQ(driver.Boxes().size(), 2u);
  EXPECT_EQ(driver.Boxes()[0].text,
            "Удалить профиль пользователя UserVIDU ( ZWCAD 2011 )? \n ДА - Профиль будет удален, \n НЕТ - Будут удалены "
            "только настройки программы из профиля");
  EXPECT_THAT(driver.Boxes()[1].text, HasSubstr("< " + Bases() + "\\UserData\\user.db >"));

  const std::string hive = TestRoot::ReadFile(root.UserHive());
  EXPECT_EQ(hive.find("DORVEK Software\\KVX"), std::string::npos) << hive;
  EXPECT_EQ(hive.find("UserVIDU"), std::string::npos) << hive;
  EXPECT_EQ(UserString(kProfiles, ""), "Default");
  EXPECT_EQ(UserString(kDefaultConfig, "Font"), "C:\\Fonts");
  for (const char* file : {"/Data/arm.db", "/Data/gbases.db", "/UserData/user.db"})
    EXPECT_FALSE(fs::exists(Bases() + file)) << file;
  EXPECT_EQ(TestRoot::ReadFile(Bases() + "/drawing.dxf"), "the user's drawing");
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "/opt/other/a.so\r\n/opt/other/b.so");
  EXPECT_EQ(Record(), "");

  // A second uninstallation finds nothing to ask about.
  driver.ClearLog();
  harlen::RunUninstall();
  EXPECT_TRUE(driver.Boxes().empty());
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "/opt/other/a.so\r\n/opt/other/b.so");
}

TEST_F(UninstallTest, NoKeepsTheProfileAndTheUserBaseButTakesTheProductsSettingsOut) {
  Install();
  // The host remembered the catalog module's menu in the profile.
  const CString profile = "Software\\RUDodo\\ZWCAD 2011\\Profiles\\UserVIDU";
  FxSettings().SetString(profile + "\\Menus", "KVXEX", (product + "KvxExMenu.mns").c_str(), false);
  FxSettings().SetString(profile + "\\Menus", "OTHER", "/opt/other/other.mns", false);
  driver.QueueAnswer(IDNO);
  driver.QueueAnswer(IDNO);
  harlen::RunUninstall();
  const CString config = profile + "\\Config";
  EXPECT_EQ(UserString(config, "QnewTemplate"), "<missing>");
  EXPECT_EQ(UserString(config, "BASEFILE"), "<missing>");
  EXPECT_EQ(UserString(config, "Font"), "C:\\Fonts");
  EXPECT_EQ(UserString(config, "HatchPat"), "");
  EXPECT_EQ(UserString(config, "SRCHPATH"), "C:\\Support");
  EXPECT_EQ(UserString(profile + "\\Menus", "KVXEX"), "<missing>");
  EXPECT_EQ(UserString(profile + "\\Menus", "OTHER"), "/opt/other/other.mns");
  EXPECT_TRUE(fs::exists(Bases() + "/UserData/user.db"));
  EXPECT_FALSE(fs::exists(Bases() + "/Data/arm.db"));
  EXPECT_EQ(UserString(FxSettings::kParamsKey, "Profile"), "<missing>");
}

TEST_F(UninstallTest, ADatabaseTheUserPointedElsewhereIsDeletedOnlyWhenTheUserSaysSo) {
  Install();
  const std::string mine = root.Path() + "/Mine/objects.db";
  TestRoot::WriteFile(mine, "my catalog");
  FxSettings().SetString(FxSettings::kModuleKey, "ARM", mine.c_str(), false);
  driver.QueueAnswer(IDNO);   // profile
  driver.QueueAnswer(IDNO);   // user base
  driver.QueueAnswer(IDNO);   // the file outside
  harlen::RunUninstall();
  ASSERT_EQ(driver.Boxes().size(), 3u);
  EXPECT_THAT(driver.Boxes()[2].text, HasSubstr("< " + mine + " >"));
  EXPECT_EQ(TestRoot::ReadFile(mine), "my catalog");
  EXPECT_FALSE(fs::exists(Bases() + "/Data/gbases.db"));
}

TEST_F(UninstallTest, OnlyWholeModuleLinesOfTheLastInstallationsHostAreRemoved) {
  FxSettings().SetString("Software\\RUDodo\\ZWCAD 2009\\Profiles", "", "Default", false);
  const std::string older = root.Path() + "/AppData/RUDodo/ZWCAD 2009/AppAutoLoad.app";
  const std::string belvik = ModuleLine("belvik"), quorin = ModuleLine("quorin");
  TestRoot::WriteFile(older, belvik + "\r\n" + quorin);
  TestRoot::WriteFile(root.Path() + "/Documents/Kalvex DIVO/install.log",
                      "ZWCAD 2009\r\nDefault\r\n" + belvik + "\r\n" + quorin + "\r\nZWCAD 2011\r\nUserVIDU\r\n" + belvik +
                          "\r\n" + quorin + "\r\n");
  struct Case {
    std::string before;
    std::string after;
  } cases[] = {
      {belvik + "\r\n" + quorin, ""},
      {"A\r\n" + belvik + "\r\n" + quorin + "\r\nB", "A\r\nB"},
      {"A\r\n\r\n" + belvik + ".old\r\n" + quorin + "\r\n", "A\r\n\r\n" + belvik + ".old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    TestRoot::WriteFile(AutoLoadPath(), c.before);
    if (Record().empty())
      TestRoot::WriteFile(root.Path() + "/Documents/Kalvex DIVO/install.log", "ZWCAD 2011\r\nUserVIDU\r\n");
    harlen::RemoveAutoLoad();
    EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), c.after);
  }
  EXPECT_EQ(TestRoot::ReadFile(older), belvik + "\r\n" + quorin);
}

}  // namespace
}  // namespace harlentest

// The removal after real installations into a root that already holds the
// user's own profile, values, autoload lines and drawings: what the user had
// comes back byte for byte.
#include <sys/stat.h>

#include <optional>

#include "fixture.h"

namespace harlentest {
namespace {

using ::testing::HasSubstr;

constexpr const char* kWork = "Software\\RUDodo\\ZWCAD 2011\\Profiles\\Work";

// What the user has before any installation.
struct UsersData {
  std::optional<std::string> autoload;  // their own autoload list, if they have one
  bool otherProduct;     // another product's key under the maker's key
  bool makerValue;       // a value of the maker's key itself
};

class UninstallTest : public SetupTest {
 protected:
  // Starts again in an empty root, as on another user's machine.
  void Restart() {
    for (const auto& entry : fs::directory_iterator(root.Path())) fs::remove_all(entry.path());
    kvx::ResetRegistry();
    driver.ClearLog();
    SetUp();
  }
  // The user's own profile "Work", whose strings the host wrote with their
  // closing zero, with a search path ending in ";" and a DWORD; "Default"
  // stays current. Their autoload list and a drawing.
  void WriteUsersData(const UsersData& data) {
    FxRegistry registry;
    FxSettings settings;
    const CString config = CString(kWork) + "\\Config";
    const char mine[] = "mine.dwt";
    for (const char* name : {"BASEFILE", "QnewTemplate"})
      registry.SetValue(config, name, reinterpret_cast<const BYTE*>(mine), sizeof mine, REG_SZ, false);
    settings.SetString(config, "SRCHPATH", "C:\\Work\\support;", false);
    settings.SetString(config, "Font", "C:\\Fonts", false);
    registry.SetDword(config, "Grid", 1, false);
    if (data.otherProduct) settings.SetString(FxSettings::kUserFolderKey, "Save", "C:\\Saves", false);
    if (data.makerValue) settings.SetString("Software\\DORVEK Software", "Licence", "mine", false);
    if (data.autoload) TestRoot::WriteFile(AutoLoadPath(), *data.autoload);
    TestRoot::WriteFile(Drawing(), "the user's drawing");
  }
  // An installation into the profile, after which the host loads the
  // catalog module's menu into it, as its first run with the product does.
  void Install(const char* profile = "UserVIDU") {
    ASSERT_TRUE(harlen::RunSetup(nullptr, Options(profile))) << LogText();
    FxSettings().SetString(CString(kProfiles) + "\\" + profile + "\\Menus", "KVXEX", (product + "KvxExMenu.mns").c_str(),
                           false);
    driver.ClearLog();
  }
  std::string Hive() const { return TestRoot::ReadFile(root.UserHive()); }
  std::string Bases() const { return root.Path() + "/Bases"; }
  std::string Drawing() const { return root.Path() + "/Documents/Drawings/plan.dxf"; }
  std::string RecordPath() const { return root.Path() + "/Documents/Kalvex DIVO/install.log"; }
};

// Every road ends where the user started: the hive, their profiles and the
// current one, the maker's other keys, their autoload list (even an empty
// one) and drawings; no file the setup made is left behind empty.
TEST_F(UninstallTest, TheRemovalGivesBackEverythingTheUserHadByteForByte) {
  const struct {
    const char* what;
    std::vector<const char*> profiles;  // installed into, one after the other
    std::vector<int> answers;
    UsersData data;
  } roads[] = {
      {"a new profile", {"UserVIDU"}, {IDYES, IDYES}, {"USER-A\nUSER-B\n", true, false}},
      {"a new profile, then the user's Default", {"UserVIDU", "Default"}, {IDYES, IDYES}, {"USER-A\r\nUSER-B", false, true}},
      {"the user's own profile", {"Work"}, {IDYES}, {"\r\n\r\nUSER-A\r\n\r\n", true, true}},
      {"the user's own profile twice", {"Work", "Work"}, {IDNO}, {"USER-A\n", false, false}},
      {"the user's own empty list", {"Work"}, {IDYES}, {"", false, true}},
      {"no list, two installations", {"UserVIDU", "Default"}, {IDYES, IDYES}, {std::nullopt, true, false}},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    Restart();
    WriteUsersData(road.data);
    const std::string hive = Hive();
    for (const char* profile : road.profiles) {
      Install(profile);
      // The user's lines stay as they are, the modules' lines behind them.
      const std::string list = TestRoot::ReadFile(AutoLoadPath());
      const std::string users = road.data.autoload.value_or("");
      EXPECT_EQ(list.substr(0, users.size()), users);
      EXPECT_THAT(list, HasSubstr(ModuleLine("quorin")));
    }
    for (int answer : road.answers) driver.QueueAnswer(answer);
    EXPECT_TRUE(harlen::RunUninstall());
    EXPECT_EQ(driver.Boxes().size(), road.answers.size());
    EXPECT_EQ(Hive(), hive);
    EXPECT_EQ(fs::exists(AutoLoadPath()), road.data.autoload.has_value());
    EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), road.data.autoload.value_or(""));
    EXPECT_EQ(TestRoot::ReadFile(Drawing()), "the user's drawing");
    EXPECT_FALSE(fs::exists(RecordPath()));
    EXPECT_EQ(fs::exists(Bases() + "/UserData/user.db"), road.answers.back() == IDNO);
    EXPECT_FALSE(fs::exists(Bases() + "/Data/arm.db"));
  }
}

TEST_F(UninstallTest, YesToBothRemovesEverythingOfTheProductAndNothingElse) {
  Install();
  TestRoot::WriteFile(Bases() + "/drawing.dxf", "the user's drawing");
  TestRoot::WriteFile(AutoLoadPath(), "/opt/other/a.so\r\n" + ModuleLine("belvik") + "\r\n" + ModuleLine("quorin") +
                                          "\r\n/opt/other/b.so");
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  EXPECT_TRUE(harlen::RunUninstall());
  ASSERT_EQ(driver.Boxes().size(), 2u);
  EXPECT_EQ(driver.Boxes()[0].text,
            "Удалить профиль пользователя UserVIDU ( ZWCAD 2011 )? \n ДА - Профиль будет удален, \n НЕТ - Будут удалены "
            "только настройки программы из профиля");
  EXPECT_THAT(driver.Boxes()[1].text, HasSubstr("< " + Bases() + "\\UserData\\user.db >"));

  const std::string hive = Hive();
  EXPECT_EQ(hive.find("DORVEK Software"), std::string::npos) << hive;
  EXPECT_EQ(hive.find("UserVIDU"), std::string::npos) << hive;
  EXPECT_EQ(UserString(kProfiles, ""), "Default");
  for (const char* file : {"/Data/arm.db", "/Data/gbases.db", "/UserData/user.db"})
    EXPECT_FALSE(fs::exists(Bases() + file)) << file;
  EXPECT_EQ(TestRoot::ReadFile(Bases() + "/drawing.dxf"), "the user's drawing");
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "/opt/other/a.so\r\n/opt/other/b.so");
  EXPECT_FALSE(fs::exists(RecordPath()));

  // A second removal finds nothing to ask about.
  driver.ClearLog();
  EXPECT_TRUE(harlen::RunUninstall());
  EXPECT_TRUE(driver.Boxes().empty());
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "/opt/other/a.so\r\n/opt/other/b.so");
}

// "No" keeps the profile the setup made, as it was copied: the values the
// setup added go (not emptied), the ones it replaced come back, the host's
// other menus stay and the profile that was current is current again.
TEST_F(UninstallTest, NoKeepsTheProfileAsItWasCopiedAndTheUserBase) {
  FxSettings().SetString(kDefaultConfig, "Font", "C:\\Fonts", false);
  const std::string before = Hive();
  Install();
  const CString profile = CString(kProfiles) + "\\UserVIDU";
  FxSettings().SetString(profile + "\\Menus", "OTHER", "/opt/other/other.mns", false);
  driver.QueueAnswer(IDNO);
  driver.QueueAnswer(IDNO);
  EXPECT_TRUE(harlen::RunUninstall());
  const CString config = profile + "\\Config";
  for (const char* added : {"BASEFILE", "QnewTemplate", "HatchPat", "ZWCAD"})
    EXPECT_EQ(UserString(config, added), "<missing>") << added;
  EXPECT_EQ(UserString(config, "Font"), "C:\\Fonts");
  EXPECT_EQ(UserString(config, "SRCHPATH"), "C:\\Support");
  EXPECT_EQ(UserString(profile + "\\Menus", "KVXEX"), "<missing>");
  EXPECT_EQ(UserString(profile + "\\Menus", "OTHER"), "/opt/other/other.mns");
  EXPECT_EQ(UserString(kProfiles, ""), "Default");
  EXPECT_TRUE(fs::exists(Bases() + "/UserData/user.db"));
  EXPECT_FALSE(fs::exists(Bases() + "/Data/arm.db"));
  // Apart from the profile the hive is the user's as before.
  FxRegistry().DeleteKeyTree(kProfiles, "UserVIDU");
  EXPECT_EQ(Hive(), before);
}

// A list the setup made is the user's once they put lines of their own in
// it: only the module lines go.
TEST_F(UninstallTest, AListTheSetupMadeStaysWithTheLinesTheUserAddedSince) {
  Install();
  TestRoot::WriteFile(AutoLoadPath(), TestRoot::ReadFile(AutoLoadPath()) + "\r\nUSER-A\r\n");
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  EXPECT_TRUE(harlen::RunUninstall());
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "USER-A\r\n");
}

// A search path the user changed after the installation keeps their change
// and loses only the product's folders; a template they chose stays theirs.
TEST_F(UninstallTest, WhatTheUserChangedSinceStaysTheirs) {
  WriteUsersData({"", false, false});
  Install("Work");
  const CString config = CString(kWork) + "\\Config";
  FxSettings settings;
  const CString search = settings.GetString(config, "SRCHPATH", "", false);
  settings.SetString(config, "SRCHPATH", search + "D:\\Later;", false);
  settings.SetString(config, "QnewTemplate", "later.dwt", false);
  driver.QueueAnswer(IDYES);
  EXPECT_TRUE(harlen::RunUninstall());
  EXPECT_EQ(UserString(config, "SRCHPATH"), "C:\\Work\\support;D:\\Later;");
  EXPECT_EQ(UserString(config, "QnewTemplate"), "later.dwt");
  EXPECT_EQ(UserString(config, "BASEFILE"), "mine.dwt");
}

// A hive that cannot be written: nothing is deleted, so the configuration
// never names files that are gone; the user is told and the status says so.
// Once the hive can be written again, the removal does all of its work.
TEST_F(UninstallTest, ARemovalThatCannotChangeTheRegistrySaysSoAndDeletesNothing) {
  WriteUsersData({"USER-A\r\n", true, false});
  const std::string before = Hive();
  Install();
  const std::string installed = Hive(), list = TestRoot::ReadFile(AutoLoadPath()), record = Record();
  ASSERT_EQ(chmod((root.Path() + "/registry").c_str(), 0555), 0);
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  ASSERT_EQ(driver.Boxes().size(), 3u);
  EXPECT_EQ(driver.Boxes()[2].caption, "Удаление настроек");
  EXPECT_EQ(driver.Boxes()[2].Icon(), static_cast<UINT>(MB_ICONERROR));
  EXPECT_THAT(driver.Boxes()[2].text, HasSubstr("ОШИБКА 5"));
  EXPECT_EQ(Hive(), installed);
  for (const char* file : {"/Data/arm.db", "/Data/gbases.db", "/UserData/user.db"})
    EXPECT_TRUE(fs::exists(Bases() + file)) << file;
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), list);
  EXPECT_EQ(Record(), record);

  ASSERT_EQ(chmod((root.Path() + "/registry").c_str(), 0755), 0);
  driver.ClearLog();
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 0);
  EXPECT_EQ(Hive(), before);
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "USER-A\r\n");
}

TEST_F(UninstallTest, AFileThatCannotBeDeletedIsNamedAndTheStatusSaysSo) {
  Install();
  const std::string blocked = root.Path() + "/Blocked/Data/arm.db";
  TestRoot::WriteFile(blocked + "/inside.txt", "a folder where the database was named");
  FxSettings().SetString(FxSettings::kModuleKey, "ARM", blocked.c_str(), false);
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  ASSERT_EQ(driver.Boxes().size(), 3u);
  EXPECT_EQ(driver.Boxes()[2].caption, "Удаление настроек");
  EXPECT_THAT(driver.Boxes()[2].text, HasSubstr(blocked + " : ОШИБКА "));
  EXPECT_FALSE(fs::exists(Bases() + "/Data/gbases.db"));
  EXPECT_EQ(Hive().find("DORVEK Software"), std::string::npos);
}

TEST_F(UninstallTest, ADatabaseTheUserPointedElsewhereIsDeletedOnlyWhenTheUserSaysSo) {
  Install();
  const std::string mine = root.Path() + "/Mine/objects.db";
  TestRoot::WriteFile(mine, "my catalog");
  FxSettings().SetString(FxSettings::kModuleKey, "ARM", mine.c_str(), false);
  driver.QueueAnswer(IDNO);   // profile
  driver.QueueAnswer(IDNO);   // user base
  driver.QueueAnswer(IDNO);   // the file outside
  EXPECT_TRUE(harlen::RunUninstall());
  ASSERT_EQ(driver.Boxes().size(), 3u);
  EXPECT_THAT(driver.Boxes()[2].text, HasSubstr("< " + mine + " >"));
  EXPECT_EQ(TestRoot::ReadFile(mine), "my catalog");
  EXPECT_FALSE(fs::exists(Bases() + "/Data/gbases.db"));
}

// Each module line goes with the line end it brought, its own or, for the
// last line, the one before it; every other byte of the list stays.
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
      {"A\nB\n" + belvik + "\n" + quorin + "\n", "A\nB\n"},
      {"A\r\nB\r\n" + belvik + "\r\n" + quorin, "A\r\nB"},
      {"\r\n\r\nA\r\n\r\n" + belvik + "\r\n" + quorin + "\r\n", "\r\n\r\nA\r\n\r\n"},
      {"A\r\n\r\n" + belvik + ".old\r\n" + quorin + "\r\n", "A\r\n\r\n" + belvik + ".old\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    TestRoot::WriteFile(AutoLoadPath(), c.before);
    if (Record().empty())
      TestRoot::WriteFile(root.Path() + "/Documents/Kalvex DIVO/install.log", "ZWCAD 2011\r\nUserVIDU\r\n");
    EXPECT_EQ(harlen::RemoveAutoLoad(), 0u);
    EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), c.after);
  }
  EXPECT_EQ(TestRoot::ReadFile(older), belvik + "\r\n" + quorin);
}

}  // namespace
}  // namespace harlentest

// The installation's steps one by one: registry configuration, databases,
// autoload list and host profile.
#include <sys/stat.h>

#include "fixture.h"

namespace harlentest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(HarlenNames, LibrariesNamedTheWindowsWayAreFilesOfTheProductsLibFolder) {
  EXPECT_EQ(harlen::ModuleFileName("Orvana.dll"), "lib/liborvana.so");
  EXPECT_EQ(harlen::ModuleFileName("Belvik.DLL"), "lib/libbelvik.so");
  EXPECT_EQ(harlen::AutoLoadLine("C:\\Prod\\", "Belvik.dll"), "C:/Prod/lib/libbelvik.so");
  EXPECT_EQ(harlen::AutoLoadLine("/opt/kalvex/", "Quorin.dll"), "/opt/kalvex/lib/libquorin.so");
}

using RegisterModulesTest = SetupTest;

TEST_F(RegisterModulesTest, WritesModulePathsAndDefaultsAndSaysWhatWasThereBefore) {
  FxSettings settings;
  settings.SetDword("", "Roundz", 2);
  FxRegistry().SetDword(FxSettings::kMakerKey, "MenuIns", 1, false);
  ASSERT_TRUE(harlen::RegisterModules(Log()));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ORVDB"), CString(product + "lib/liborvana.so"));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ID"), CString(product + "Info\\gost.chm"));
  EXPECT_EQ(UserDword(FxSettings::kParamsKey, "Roundz"), 4u);
  EXPECT_EQ(UserDword(FxSettings::kParamsKey, "InfoTime"), 10u);
  EXPECT_EQ(UserString(FxSettings::kParamsKey, "DocUIFont"), "GOST type B");
  EXPECT_EQ(UserDword(FxSettings::kMakerKey, "MenuIns"), 0u);
  std::string text = LogText();
  // The first row has a blank before the colon, the other nine none.
  EXPECT_THAT(text, HasSubstr("\r\nKVXC.DLL " + product + "lib/liboskern.so (СОЗДАН) : OK\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nWENCFG.DLL " + product + "lib/libwendra.so (СОЗДАН): OK\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nДобавление параметров программы : ОК"));

  ASSERT_TRUE(harlen::RegisterModules(Log()));
  text = LogText();
  EXPECT_THAT(text, HasSubstr("\r\nKVXC.DLL " + product + "lib/liboskern.so (СОЗДАН РАНЕЕ) : OK\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nSYLDB " + product + "lib/libsylvor.so (СОЗДАН РАНЕЕ): OK\r\n"));
}

TEST_F(RegisterModulesTest, KeysThatCannotBeWrittenAreLoggedAsErrorsAndTheStepFails) {
  Log();
  // The user's hive becomes read-only: every write is refused.
  ASSERT_EQ(chmod((root.Path() + "/registry").c_str(), 0555), 0);
  EXPECT_FALSE(harlen::RegisterModules(Log()));
  std::string text = LogText();
  EXPECT_TRUE(InOrder(text, {"\r\n ! Добавление путей библиотек : ОШИБКА 5",
                             "\r\n ! Добавление параметров программы : ОШИБКА 5"}));
  EXPECT_EQ(text.find(": OK"), std::string::npos);
  EXPECT_EQ(text.find(": ОК"), std::string::npos);
}

using DatabasesTest = SetupTest;

TEST_F(DatabasesTest, CopiedOnceThenRegisteredAsTheyStand) {
  TSetupOptions options = Options();
  ASSERT_TRUE(harlen::InstallDatabases(options, Log()));
  const std::string bases = root.Path() + "/Bases";
  EXPECT_EQ(TestRoot::ReadFile(bases + "/Data/arm.db"), "database arm");
  EXPECT_EQ(TestRoot::ReadFile(bases + "/UserData/user.db"), "database user");
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), CString(bases + "\\Data\\arm.db"));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), CString(bases + "\\UserData\\user.db"));
  EXPECT_THAT(LogText(), HasSubstr("\r\nФайл " + bases + "\\Data\\gbases.db : создание - OK "));

  // What the user stored stays: a second installation only registers it.
  TestRoot::WriteFile(bases + "/UserData/user.db", "my objects");
  ASSERT_TRUE(harlen::InstallDatabases(options, Log()));
  EXPECT_EQ(TestRoot::ReadFile(bases + "/UserData/user.db"), "my objects");
  EXPECT_THAT(LogText(), HasSubstr("\r\n Регистрация файла " + bases + "\\UserData\\user.db : ОК "));
}

TEST_F(DatabasesTest, AFailedCopyLeavesNoEmptyFileForTheNextInstallationToRegister) {
  fs::remove(product + "DataRO/arm.db");
  EXPECT_FALSE(harlen::InstallDatabases(Options(), Log()));
  const std::string target = root.Path() + "/Bases/Data/arm.db";
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), "<missing>");
  EXPECT_THAT(LogText(), HasSubstr("\r\nФайл " + root.Path() + "/Bases\\Data\\arm.db : ОШИБКА 2 "));
  // The others are in place; once the source is back the next run copies it.
  EXPECT_TRUE(fs::exists(root.Path() + "/Bases/UserData/user.db"));
  TestRoot::WriteFile(product + "DataRO/arm.db", "database arm");
  EXPECT_TRUE(harlen::InstallDatabases(Options(), Log()));
  EXPECT_EQ(TestRoot::ReadFile(target), "database arm");
}

// An installation killed while it copied leaves the target it reserved, empty:
// the next one copies over it instead of registering an empty database.
TEST_F(DatabasesTest, AnEmptyFileAKilledCopyLeftIsCopiedOver) {
  const std::string bases = root.Path() + "/Bases";
  fs::create_directories(bases + "/Data");
  TestRoot::WriteFile(bases + "/Data/gbases.db", "");
  ASSERT_TRUE(harlen::InstallDatabases(Options(), Log()));
  EXPECT_EQ(TestRoot::ReadFile(bases + "/Data/gbases.db"), "database gbases");
  EXPECT_THAT(LogText(), HasSubstr("\r\nФайл " + bases + "\\Data\\gbases.db : создание - OK "));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "GBASES"), CString(bases + "\\Data\\gbases.db"));
}

TEST_F(DatabasesTest, TheUserBaseIsInstalledEvenWhenTheMainDataFolderCannotBeMade) {
  TestRoot::WriteFile(root.Path() + "/Main/Data", "a file where the folder would go");
  TSetupOptions options = Options();
  options.SetMainDatabaseFolder((root.Path() + "/Main").c_str());
  EXPECT_FALSE(harlen::InstallDatabases(options, Log()));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "GBASES"), "<missing>");
  EXPECT_TRUE(fs::exists(root.Path() + "/Bases/UserData/user.db"));
}

using AutoLoadTest = SetupTest;

TEST_F(AutoLoadTest, ModulesGoToTheEndOfTheListOnceAsWholeLines) {
  const std::string belvik = ModuleLine("belvik"), quorin = ModuleLine("quorin");
  const std::string longLine = "/opt/other/" + std::string(300, 'x') + ".so";
  struct Case {
    const char* what;
    bool exists;
    std::string before;
    std::string after;
  } cases[] = {
      {"missing list", false, "", belvik + "\r\n" + quorin},
      {"empty list", true, "", belvik + "\r\n" + quorin},
      {"other applications first", true, "A.so\r\nB.so\r\n", "A.so\r\nB.so\r\n" + belvik + "\r\n" + quorin},
      {"leading and trailing empty lines", true, "\r\n\r\nA.so\r\n\r\n\r\n", "A.so\r\n" + belvik + "\r\n" + quorin},
      {"already there, Belvik first", true, belvik + "\r\nA.so\r\n" + quorin, belvik + "\r\nA.so\r\n" + quorin},
      {"a longer name is another file", true, belvik + ".old\r\n", belvik + ".old\r\n" + belvik + "\r\n" + quorin},
      {"a line over 259 characters", true, longLine + "\r\n", longLine + "\r\n" + belvik + "\r\n" + quorin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(AutoLoadPath());
    if (c.exists) TestRoot::WriteFile(AutoLoadPath(), c.before);
    ASSERT_TRUE(harlen::RegisterAutoLoad(kHost, Log()));
    EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), c.after);
  }
  EXPECT_THAT(LogText(), HasSubstr("\r\nСоздание файла автозагрузки < " + root.Path() +
                                   "/AppData\\RUDodo\\ZWCAD 2011\\AppAutoLoad.app > : OK"));
  EXPECT_THAT(LogText(), HasSubstr("\r\nДобавление библиотек в автозагрузку : OK"));
  // The record keeps the lines it looked for, on every run.
  EXPECT_THAT(Record(), HasSubstr(belvik + "\r\n" + quorin + "\r\n"));
}

TEST_F(AutoLoadTest, TheListIsReplacedWholeThroughItsLinkAndARefusedListStaysAsItIs) {
  const std::string belvik = ModuleLine("belvik"), quorin = ModuleLine("quorin");
  const std::string real = root.Path() + "/real.app";
  TestRoot::WriteFile(real, "A.so\r\n");
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  fs::remove(AutoLoadPath());
  fs::create_symlink(real, AutoLoadPath());
  ASSERT_TRUE(harlen::RegisterAutoLoad(kHost, Log()));
  EXPECT_TRUE(fs::is_symlink(AutoLoadPath()));
  EXPECT_EQ(TestRoot::ReadFile(real), "A.so\r\n" + belvik + "\r\n" + quorin);
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  fs::remove(AutoLoadPath());
  TestRoot::WriteFile(AutoLoadPath(), "A.so\r\n");
  ASSERT_EQ(chmod(AutoLoadPath().c_str(), 0444), 0);
  EXPECT_FALSE(harlen::RegisterAutoLoad(kHost, Log()));
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "A.so\r\n");
  EXPECT_THAT(LogText(), HasSubstr(">>> Ошибка записи файла автозагрузки < " + root.Path() +
                                   "/AppData\\RUDodo\\ZWCAD 2011\\AppAutoLoad.app > : ОШИБКА 5"));
  EXPECT_THAT(LogText(), Not(HasSubstr("Создание файла автозагрузки")));
}

TEST_F(AutoLoadTest, WithoutTheHostsFolderTheListIsNotWritten) {
  fs::remove_all(root.Path() + "/AppData/RUDodo");
  EXPECT_FALSE(harlen::RegisterAutoLoad(kHost, Log()));
  EXPECT_THAT(LogText(), HasSubstr(">>> Ошибка открытия файла автозагрузки < "));
}

using ProfileTest = SetupTest;

TEST_F(ProfileTest, ANewProfileIsCopiedConfiguredAndMadeCurrent) {
  FxSettings settings;
  settings.SetString(kDefaultConfig, "Font", "C:\\Fonts", false);
  settings.SetString("Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default", "WorkspaceSecurity", "x", false);
  bool complete = false;
  ASSERT_TRUE(harlen::SetupProfile(Options(), Log(), &complete));
  EXPECT_TRUE(complete);
  const CString config = "Software\\RUDodo\\ZWCAD 2011\\Profiles\\UserVIDU\\Config";
  EXPECT_EQ(UserString(config, "QnewTemplate"), "KVXSPDS.dwt");
  EXPECT_EQ(UserString(config, "Font"), CString("C:\\Fonts;" + product + "DrawSpace\\Fonts;"));
  EXPECT_EQ(UserString(config, "HatchPat"), CString(";" + product + "DrawSpace\\Patterns;"));
  // The product folder follows the last entry with its separator.
  const std::string search = product + ";" + product + "DrawSpace\\Patterns;" + product + "DrawSpace\\Lines;" + product +
                             "DrawSpace\\Template;" + product + "UI\\tbar;";
  EXPECT_EQ(UserString(config, "SRCHPATH"), CString("C:\\Support;" + search));
  EXPECT_EQ(UserString(config, "ZWCAD"), CString(search));
  EXPECT_EQ(UserString("Software\\RUDodo\\ZWCAD 2011\\Profiles\\UserVIDU", "WorkspaceSecurity"), "<missing>");
  EXPECT_EQ(UserString(kProfiles, ""), "UserVIDU");
  EXPECT_EQ(UserString(FxSettings::kParamsKey, "Profile"), "UserVIDU");
  EXPECT_EQ(UserString(kDefaultConfig, "QnewTemplate"), "<missing>");  // the source stays as it was
  EXPECT_TRUE(InOrder(LogText(), {"\r\nСоздание профиля UserVIDU в программе ZWCAD 2011 : OK ",
                                  "\r\nШаблон по умолчанию <KVXSPDS.dwt> : OK",
                                  "\r\nШаблон по умолчанию для нового чертежа <KVXSPDS.dwt> : OK",
                                  "\r\nПуть к шрифтам : OK", "\r\nПуть к шаблонам заливки : OK",
                                  "\r\nПути вспомогательных файлов : OK", "\r\nАктивация профиля : OK"}));

  // Again into the same profile: the templates are written again, the paths stay.
  settings.SetString(config, "QnewTemplate", "other.dwt", false);
  ASSERT_TRUE(harlen::SetupProfile(Options(), Log(), &complete));
  EXPECT_EQ(UserString(config, "QnewTemplate"), "KVXSPDS.dwt");
  EXPECT_EQ(UserString(config, "SRCHPATH"), CString("C:\\Support;" + search));
  EXPECT_TRUE(InOrder(LogText(), {"\r\nАктивация профиля : OK", "\r\nПуть к шрифтам : FALSE (найден в списке)",
                                  "\r\nПуть к шаблонам заливки : FALSE(найден в списке)",
                                  "\r\nПути вспомогательных файлов : FALSE (найдены в списке)",
                                  "\r\nАктивация профиля : OK"}));
}

TEST_F(ProfileTest, WritesThatFailAreLoggedAsErrorsNeverAsOk) {
  Log();
  ASSERT_EQ(chmod((root.Path() + "/registry").c_str(), 0555), 0);
  bool complete = true;
  EXPECT_TRUE(harlen::SetupProfile(Options("Default"), Log(), &complete));
  EXPECT_FALSE(complete);
  std::string text = LogText();
  EXPECT_TRUE(InOrder(text, {"\r\nШаблон по умолчанию <KVXSPDS.dwt> : ОШИБКА 5",
                             "\r\nПути вспомогательных файлов : ОШИБКА 5", "\r\nАктивация профиля : ОШИБКА 5"}));
  EXPECT_EQ(text.find(": OK"), std::string::npos);
}

TEST_F(ProfileTest, AProfileNameInOtherLettersIsTheExistingProfile) {
  ASSERT_TRUE(harlen::SetupProfile(Options("dEFAULT"), Log()));
  EXPECT_EQ(FxRegistry().GetSubkeyCount(kProfiles), 1u);
  EXPECT_EQ(UserString(kDefaultConfig, "QnewTemplate"), "KVXSPDS.dwt");
  EXPECT_EQ(UserString(kProfiles, ""), "Default");
  EXPECT_EQ(LogText().find("Создание профиля"), std::string::npos);
}

TEST_F(ProfileTest, WithoutAProfileToCopyFromNothingIsCopiedOrRecorded) {
  for (const char* copyFrom : {"", "Missing"}) {
    SCOPED_TRACE(copyFrom);
    bool complete = true;
    EXPECT_FALSE(harlen::SetupProfile(Options("UserVIDU", copyFrom), Log(), &complete));
    EXPECT_FALSE(complete);
    EXPECT_EQ(FxRegistry().GetSubkeyCount(kProfiles), 1u);
    EXPECT_EQ(FxRegistry().GetSubkeyCount("Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default"), 1u);  // Config only
    EXPECT_EQ(UserString(FxSettings::kParamsKey, "Profile"), "<missing>");
  }
}

}  // namespace
}  // namespace harlentest

// The program's shell and the installation driver, driven through the main
// dialog as a user would.
#include <sys/stat.h>

#include <functional>
#include <map>
#include <regex>

#include "data/testing.h"
#include "fixture.h"

namespace harlentest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(HarlenSwitches, OnlyASwitchAtTheStartInItsOwnLettersUninstalls) {
  for (const char* yes : {"/U", "-U", "/Uninstall", "-Uninstall", "/Uninstall now"}) EXPECT_TRUE(harlen::IsUninstallSwitch(yes)) << yes;
  for (const char* no : {"", "/u", "-uninstall", " /U", "x /U", "U"}) EXPECT_FALSE(harlen::IsUninstallSwitch(no)) << no;
}

using ShellTest = SetupTest;

TEST_F(ShellTest, OnlyHostsWithProfilesAreOffered) {
  FxSettings settings;
  settings.SetString("Software\\RUDodo\\ZWCAD\\Profiles", "", "Default", false);
  settings.SetString("Software\\RUDodo\\Common", "X", "1", false);
  settings.SetString("Software\\RUDodo\\ZZZ\\Profiles", "", "Default", false);
  settings.SetString("Software\\RUDodo\\ZWCAD 2012", "X", "1", false);  // no profiles: never ran
  std::vector<CString> hosts = harlen::FindTargetPrograms();
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0], "ZWCAD 2011");
}

TEST_F(ShellTest, CancellingTheDialogSaysTheProgramWasNotConfigured) {
  driver.QueueLine("dlg cancel");
  EXPECT_EQ(harlen::RunHarlen(""), 1);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Программа не была настроена. Запустите мастер настройки после окончания установки");
  EXPECT_EQ(UserString(FxSettings::kMakerKey, "Application"), "<missing>");
}

TEST_F(ShellTest, AnExistingProfileTakesNothingToCopyAndTheNewNameDoesAgain) {
  driver.QueueLine("dlg select 1008 \"Default\"");
  driver.QueueLine("dlg select 1009 \"Default\"");  // disabled: cannot be used
  driver.QueueLine("dlg select 1008 0");
  driver.QueueLine("dlg select 1009 \"Default\"");
  driver.QueueLine("dlg cancel");
  harlen::RunHarlen("");
  ASSERT_EQ(driver.Errors().size(), 1u);
  EXPECT_THAT(driver.Errors()[0], HasSubstr("1009"));
}

TEST_F(ShellTest, HelpOpensTheSetupsPageAndTheSystemMenuTheAboutBox) {
  driver.QueueLine("dlg key 1007 f1");
  driver.QueueLine("dlg syscommand 16");
  driver.QueueLine("dlg ok");  // the About box
  driver.QueueLine("dlg cancel");
  harlen::RunHarlen("");
  EXPECT_TRUE(driver.Errors().empty()) << driver.Errors()[0];
  ASSERT_EQ(driver.HelpRequests().size(), 1u);
  EXPECT_EQ(driver.HelpRequests()[0].file, product + "Help/Harlen.chm");
  EXPECT_TRUE(InOrder(::testing::PrintToString(driver.Transcript()), {"dlg syscommand 16", "dlg ok", "dlg cancel"}));
}

TEST_F(ShellTest, OkInstallsEverythingAndSaysSo) {
  driver.QueueLine("dlg click 1016");
  driver.QueueLine("dlg choose \"" + root.Path() + "/Documents\"");
  driver.QueueLine("dlg ok");
  const uint64_t saves = UserHiveSaves();
  ASSERT_EQ(harlen::RunHarlen(""), 0) << LogText();
  // One save of the user's hive for the whole run, not one per step or value.
  EXPECT_EQ(UserHiveSaves() - saves, 1u);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Настройки выполнены. Запустите ZWCAD 2011 для начала работы.");
  EXPECT_EQ(driver.Boxes()[0].Icon(), static_cast<UINT>(MB_ICONINFORMATION));
  const std::string main = root.Path() + "/Documents\\Kalvex DIVO 1.0";
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), CString(Recorded(main + "\\Data\\arm.db")));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), CString(Recorded(root.Path() + "/Documents\\UserData\\user.db")));
  EXPECT_EQ(UserString(FxSettings::kMakerKey, "Application"), "ZWCAD 2011");
  EXPECT_EQ(UserString(kProfiles, ""), "UserVIDU");
  EXPECT_EQ(TestRoot::ReadFile(hostFolder + "Template/KVXSPDS.dwt"), "template");
  // The list was missing: the record names it as the setup's.
  EXPECT_EQ(Record(), "ZWCAD 2011\r\nUserVIDU\r\n" + ModuleLine("belvik") + "\r\n" + ModuleLine("quorin") + "\r\n" +
                          Recorded(root.Path() + "/AppData\\RUDodo\\ZWCAD 2011\\AppAutoLoad.app") + "\r\n");
  EXPECT_TRUE(InOrder(LogText(), {" install of Kalvex for ZWCAD 2011( DATE :  ",
                                  "\r\nОпределение целевой программы (ZWCAD 2011) : OK",
                                  "\r\nСОЗДАНИЕ ПАРАМЕТРОВ В РЕЕСТРЕ...", "\r\nДобавление параметров программы : ОК",
                                  "\r\nКОПИРОВАНИЕ И РЕГИСТРАЦИЯ ФАЙЛОВ БАЗ ДАННЫХ...",
                                  "\r\nСОЗДАНИЕ ПРОФИЛЯ В ПРОГРАММЕ ПРОЕКТИРОВАНИЯ...", "\r\nАктивация профиля : OK",
                                  "\r\nКопирование файла шаблона: OK", "\r\nРЕГИСТРАЦИЯ ЗАГРУЖАЕМЫХ БИБЛИОТЕК...",
                                  "\r\nДобавление библиотек в автозагрузку : OK"}));
  EXPECT_EQ(LogText().find("ОШИБКА"), std::string::npos);
}

// On a root set up before, the dialog starts from what is registered and OK
// changes none of it. A folder typed over a registered base's asks before
// the new folder's bases are registered in its place: No, the default (a
// script without the answer), keeps the registered bases and makes nothing
// in the new folder; Yes registers the new ones. A base the settings pointed
// elsewhere (no folder the dialog could show) is asked about the same way.
TEST_F(ShellTest, ARegisteredBaseIsRegisteredInPlaceOfAnotherOnlyOnYes) {
  const std::string mine = root.Path() + "/мои-базы", other = root.Path() + "/другие";
  fs::create_directories(mine);
  fs::create_directories(other);
  for (const char* line : {"dlg set 1008 \"Мой профиль\"", "dlg set 1013 \"MINE\"", "dlg set 1014 \"MINE\"", "dlg ok"})
    driver.QueueLine(std::regex_replace(line, std::regex("MINE"), mine));
  ASSERT_EQ(harlen::RunHarlen(""), 0) << LogText();
  const std::string elsewhere = root.Path() + "/где-то/объекты.db";
  MakeDatabase(elsewhere, "arm_rows");
  const std::string main = Recorded(mine + "\\Data\\arm.db"), user = Recorded(mine + "\\UserData\\user.db");
  const std::string question = "Основные базы данных уже зарегистрированы:\n< " + mine + "/Data/gbases.db >\n< " +
                               mine + "/Data/arm.db >\nЗарегистрировать вместо них базы в папке < " + other + " >?";
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::string arm;  // registered before the run, when not the base in the folder
    std::vector<std::string> asked;
    std::string armAfter;
  } cases[] = {
      {"ok", {"dlg ok"}, "", {}, main},
      {"other folders, unanswered",
       {"dlg set 1013 \"" + other + "\"", "dlg set 1014 \"" + other + "\"", "dlg ok"},
       "",
       {question, "База объектов пользователя уже зарегистрирована:\n< " + mine + "/UserData/user.db >\n"},
       main},
      {"another main folder, Yes", {"dlg set 1013 \"" + other + "\"", "dlg ok", "msg yes"}, "", {question},
       Recorded(other + "\\Data\\arm.db")},
      {"a base the settings pointed elsewhere, ok",
       {"dlg ok"},
       elsewhere,
       {"Основные базы данных уже зарегистрированы:\n< " + elsewhere + " >\nЗарегистрировать вместо них базы в папке < " +
        other + " >?"},
       elsewhere},
      // A relative name would install wherever the setup runs: it is no folder to show.
      {"a base of a relative name, ok",
       {"dlg ok"},
       "мои\\Data\\arm.db",
       {"Основные базы данных уже зарегистрированы:\n< мои/Data/arm.db >\nЗарегистрировать"},
       "мои\\Data\\arm.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.arm.empty()) FxRegistry().SetString(FxSettings::kModuleKey, "ARM", c.arm.c_str(), false);
    const std::string hive = TestRoot::ReadFile(root.UserHive());
    const bool yes = c.lines.back() == "msg yes";
    driver.ClearLog();
    for (const std::string& line : c.lines) driver.QueueLine(line);
    EXPECT_EQ(harlen::RunHarlen(""), 0) << LogText();
    ASSERT_EQ(driver.Boxes().size(), c.asked.size() + 1);
    for (size_t i = 0; i < c.asked.size(); ++i) {
      EXPECT_EQ(driver.Boxes()[i].caption, "Запрос замены базы данных");
      EXPECT_THAT(driver.Boxes()[i].text, HasSubstr(c.asked[i]));
      EXPECT_EQ(driver.Answers()[i].answer, yes ? IDYES : IDNO);
    }
    EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), CString(c.armAfter));
    EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), CString(user));
    EXPECT_EQ(UserString(kProfiles, ""), "Мой профиль");
    if (!yes) {
      EXPECT_TRUE(TestRoot::ReadFile(root.UserHive()) == hive) << "the registry changed";
    }
    // Nothing is made in a folder answered No; Yes copies the product's bases there.
    if (c.armAfter == main) {
      EXPECT_TRUE(fs::is_empty(other));
    }
    if (yes) {
      EXPECT_TRUE(TestRoot::ReadFile(other + "/Data/arm.db") == Source("arm"));
    }
    EXPECT_FALSE(fs::exists(other + "/UserData"));
    EXPECT_FALSE(fs::exists(root.Path() + "/Documents/Kalvex DIVO 1.0"));
  }
}

// A field the setup cannot work with is named in words when OK is pressed,
// and the dialog stays open for the user to mend it; the mended field then
// installs as typed.
TEST_F(ShellTest, ARelativeFolderOrABackslashInTheProfileIsNamedInWordsAndTheDialogStaysOpen) {
  const std::string bases = root.Path() + "/Bases";
  const struct {
    const char* what;
    std::string wrong, right;
    std::string told;
  } cases[] = {
      {"a relative main folder", "dlg set 1013 \"мои базы\"", "dlg set 1013 \"" + bases + "\"",
       "Папка основных баз данных \"мои базы\" задана относительным путём"},
      {"a relative user folder", "dlg set 1014 \"./мои\"", "dlg set 1014 \"" + bases + "\"",
       "Папка базы пользовательских объектов \"./мои\" задана относительным путём"},
      {"an empty user folder", "dlg set 1014 \"\"", "dlg set 1014 \"" + bases + "\"",
       "Не указана папка базы пользовательских объектов."},
      {"a backslash in the profile", "dlg set 1008 \"Мой\\\\профиль\"", "dlg set 1008 \"Мой профиль\"",
       "Имя профиля \"Мой\\\\профиль\" содержит «\\»: в реестре это разделитель разделов."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver.ClearLog();
    for (const std::string& line : {"dlg set 1013 \"" + bases + "\"", "dlg set 1014 \"" + bases + "\"", c.wrong,
                                    std::string("dlg ok"), c.right, std::string("dlg ok")})
      driver.QueueLine(line);
    EXPECT_EQ(harlen::RunHarlen(""), 0) << LogText();
    ASSERT_EQ(driver.Boxes().size(), 2u) << ::testing::PrintToString(driver.Boxes()[1].text);
    EXPECT_THAT(driver.Boxes()[0].text, HasSubstr(c.told));
    EXPECT_EQ(driver.Boxes()[0].Icon(), static_cast<UINT>(MB_ICONERROR));
    EXPECT_THAT(driver.Boxes()[1].text, HasSubstr("Настройки выполнены"));
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors()[0];
    EXPECT_THAT(LogText(), Not(HasSubstr("ОШИБКА")));
  }
  EXPECT_EQ(UserString(kProfiles, ""), "Мой профиль");
  EXPECT_FALSE(fs::exists(root.Path() + "/Documents/Kalvex DIVO 1.0"));
}

// After the first setup the profile it made is offered once, as the first
// entry: picking it copies from none, as any existing profile.
TEST_F(ShellTest, TheProfileTheFirstSetupMadeIsOfferedOnce) {
  ASSERT_TRUE(harlen::RunSetup(nullptr, Options())) << LogText();
  std::string shown;
  driver.SetOutputSink([&](const std::string& text) { shown += text; });
  driver.QueueLine("dlg show");
  driver.QueueLine("dlg select 1009 \"Default\"");  // disabled: the profile exists
  driver.QueueLine("dlg cancel");
  harlen::RunHarlen("");
  driver.SetOutputSink(nullptr);
  const size_t list = shown.find("#1008");
  ASSERT_NE(list, std::string::npos) << shown;
  const std::string combo = shown.substr(list, shown.find("#1009") - list);
  size_t offered = 0;
  for (size_t at = combo.find("UserVIDU"); at != std::string::npos; at = combo.find("UserVIDU", at + 1)) ++offered;
  EXPECT_EQ(offered, 2u) << combo;  // its text and its one entry
  ASSERT_EQ(driver.Errors().size(), 1u);
  EXPECT_THAT(driver.Errors()[0], HasSubstr("1009"));
}

// The user moved the folder their bases were set up in (mv ~/мои-базы
// ~/архив/) and runs the setup again. However it ends, the registered bases
// that are gone are named in the question and the log; kept so (No, the
// default), the run fails and the closing box says what to do; fresh bases
// are never made at the old place unasked; Yes with the new folder
// registers the moved bases as they are.
TEST_F(ShellTest, RegisteredBasesTheUserMovedAreNamedAsMissingAndNeverKeptWithStatusZero) {
  const std::string mine = root.Path() + "/мои-базы", moved = root.Path() + "/архив/мои-базы";
  fs::create_directories(mine);
  for (const char* line : {"dlg set 1013 \"MINE\"", "dlg set 1014 \"MINE\"", "dlg ok"})
    driver.QueueLine(std::regex_replace(line, std::regex("MINE"), mine));
  ASSERT_EQ(harlen::RunHarlen(""), 0) << LogText();
  kvx::testing::RunScript(mine + "/UserData/user.db", "CREATE TABLE mine (what TEXT); INSERT INTO mine VALUES ('К-1');");
  std::map<std::string, std::string> bases;
  for (const char* base : {"/Data/gbases.db", "/Data/arm.db", "/UserData/user.db"})
    bases[base] = WholeBase(mine + base);
  fs::create_directories(root.Path() + "/архив");
  fs::rename(mine, moved);
  const std::string at = "dlg set 1013 \"" + moved + "\"", atUser = "dlg set 1014 \"" + moved + "\"";
  const std::string gone = " - файла нет (перенесён или удалён)";
  const std::string mainNamed = "< " + mine + "/Data/gbases.db >" + gone + "\n< " + mine + "/Data/arm.db >" + gone;
  const std::string userNamed = "< " + mine + "/UserData/user.db >" + gone;
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> asked;  // the two questions, in order
    bool complete;
  } cases[] = {
      {"the defaults, unanswered",
       {"dlg ok"},
       {mainNamed + "\nСоздать новые пустые базы в папке < " + mine + " >?",
        userNamed + "\nСоздать новую пустую базу в папке < " + mine + " >?"},
       false},
      {"the new folder, unanswered",
       {at, atUser, "dlg ok"},
       {mainNamed + "\nЗарегистрировать вместо них базы в папке < " + moved + " >?",
        userNamed + "\nЗарегистрировать вместо неё базу в папке < " + moved + " >?"},
       false},
      {"the new folder, Yes", {at, atUser, "dlg ok", "msg yes", "msg yes"}, {mainNamed, userNamed}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string hive = TestRoot::ReadFile(root.UserHive());
    fs::remove(LogPath());
    driver.ClearLog();
    for (const std::string& line : c.lines) driver.QueueLine(line);
    EXPECT_EQ(harlen::RunHarlen(""), c.complete ? 0 : 1) << LogText();
    ASSERT_EQ(driver.Boxes().size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(driver.Boxes()[i].caption, "Запрос замены базы данных");
      EXPECT_THAT(driver.Boxes()[i].text, HasSubstr(c.asked[i]));
    }
    const std::string closing = driver.Boxes()[2].text, log = LogText();
    for (const char* value : {"GBASES", "ARM", "USDB"})
      EXPECT_THAT(log, HasSubstr(std::string(" ! Зарегистрированная база ") + value + " < " + mine));
    if (c.complete) {
      EXPECT_THAT(closing, HasSubstr("Настройки выполнены"));
      EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), CString(Recorded(moved + "\\Data\\arm.db")));
      EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), CString(Recorded(moved + "\\UserData\\user.db")));
    } else {
      EXPECT_THAT(closing, HasSubstr("Зарегистрированной базы < " + mine + "/Data/arm.db > нет на месте."));
      EXPECT_THAT(closing, HasSubstr("Зарегистрированной базы < " + mine + "/UserData/user.db > нет на месте."));
      EXPECT_THAT(log, HasSubstr("не найдена и оставлена зарегистрированной"));
      EXPECT_TRUE(TestRoot::ReadFile(root.UserHive()) == hive) << "the registry changed";
    }
    EXPECT_FALSE(fs::exists(mine)) << "fresh bases were made where the moved ones were";
    for (const auto& [base, whole] : bases) EXPECT_EQ(WholeBase(moved + base), whole) << base;
  }
}

// A product folder the machine hive names that holds nothing of the product
// (a folder staged before the staging checked it) is refused before anything
// is written, naming what it lacks; one that lacks a part is a product,
// whose steps that need the part fail and are logged (below).
TEST_F(ShellTest, AProductFolderThatHoldsNoProductIsRefusedBeforeAnythingIsWritten) {
  const std::string empty = root.Path() + "/Empty/";
  fs::create_directories(empty);
  FxSettings().SetString(FxSettings::kMakerKey, "rootfolder", empty.c_str(), true);
  const std::string hive = TestRoot::ReadFile(root.UserHive());
  EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Установка невозможна: папка продукта \"" + root.Path() +
                                        "/Empty\", которую называет реестр компьютера, не содержит продукта: нет "
                                        "bin/harlen, lib/libbelvik.so, lib/libquorin.so, DataRO/gbases.db, "
                                        "DataRO/arm.db, DataRO/user.db, DrawSpace/Template/kvxspds.dwt.");
  EXPECT_EQ(TestRoot::ReadFile(root.UserHive()), hive);
  EXPECT_FALSE(fs::exists(root.Path() + "/Documents/Kalvex DIVO/HRLOG.txt"));
  EXPECT_FALSE(fs::exists(AutoLoadPath()));
}

// A user folder that cannot be made fails only the user's base: the main
// databases install beside the user's own base of objects, which stays byte
// for byte; the log names the folder with its code and the box says the
// setup is incomplete.
TEST_F(ShellTest, AUserFolderThatCannotBeMadeLeavesTheMainDatabasesInstalled) {
  const std::string main = root.Path() + "/Documents\\Kalvex DIVO 1.0";
  const std::string objects = root.Path() + "/Documents/Kalvex DIVO 1.0/Data/arm.db";
  MakeDatabase(objects, "arm_rows");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(objects.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "create table mine(y); insert into mine values ('my objects');", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string mine = TestRoot::ReadFile(objects);
  const std::string user = root.Path() + "/new/deep/user";
  driver.QueueLine("dlg set 1014 \"" + user + "\"");
  driver.QueueLine("dlg ok");
  EXPECT_EQ(harlen::RunHarlen(""), 1);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_THAT(driver.Boxes()[0].text, HasSubstr("Настройки выполнены не полностью"));
  EXPECT_THAT(driver.Boxes()[0].text, HasSubstr("HRLOG.txt"));
  EXPECT_TRUE(TestRoot::ReadFile(root.Path() + "/Documents/Kalvex DIVO 1.0/Data/gbases.db") == Source("gbases"));
  EXPECT_TRUE(TestRoot::ReadFile(objects) == mine) << "the user's own base changed";
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "GBASES"), CString(Recorded(main + "\\Data\\gbases.db")));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), CString(Recorded(main + "\\Data\\arm.db")));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), "<missing>");
  EXPECT_FALSE(fs::exists(root.Path() + "/new"));
  EXPECT_TRUE(InOrder(LogText(), {"\r\nКОПИРОВАНИЕ И РЕГИСТРАЦИЯ ФАЙЛОВ БАЗ ДАННЫХ...",
                                  "\r\nФайл " + main + "\\Data\\gbases.db : создание - OK ",
                                  "\r\n Регистрация файла " + main + "\\Data\\arm.db : ОК ",
                                  "\r\nФайл " + user +
                                      " : ОШИБКА 3 \r\nОшибка при копировании и регистрации файлов баз данных: ОШИБКА 3\r\n",
                                  "\r\nДобавление библиотек в автозагрузку : OK"}));
}

TEST_F(ShellTest, WithoutADocumentsFolderTheLogGoesIntoTheProductFolder) {
  fs::remove_all(root.Path() + "/Documents");
  TestRoot::WriteFile(root.Path() + "/Documents", "a file where the folder would be");
  harlen::RunSetup(nullptr, Options());
  EXPECT_THAT(TestRoot::ReadFile(product + "HRLOG.txt"), HasSubstr("\r\nРЕГИСТРАЦИЯ ЗАГРУЖАЕМЫХ БИБЛИОТЕК..."));
  EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(ShellTest, AHostThatNeverRanRefusesTheInstallationAndChangesNothing) {
  fs::remove_all(root.Path() + "/AppData/RUDodo");
  EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].caption, "Ошибка установки");
  EXPECT_THAT(driver.Boxes()[0].text, HasSubstr("\n Требуется запуск программы ZWCAD 2011 для создания"));
  EXPECT_FALSE(fs::exists(LogPath()));
  EXPECT_EQ(UserString(FxSettings::kMakerKey, "Application"), "<missing>");
}

TEST_F(ShellTest, AFailedStepIsLoggedAndTheClosingBoxSaysTheSetupIsIncomplete) {
  fs::remove(product + "DataRO/gbases.db");
  EXPECT_FALSE(harlen::RunSetup(nullptr, Options("UserVIDU", "Missing")));
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_THAT(driver.Boxes()[0].text, HasSubstr("Настройки выполнены не полностью"));
  EXPECT_THAT(driver.Boxes()[0].text, HasSubstr("HRLOG.txt"));
  EXPECT_EQ(driver.Boxes()[0].Icon(), static_cast<UINT>(MB_ICONWARNING));
  std::string text = LogText();
  // Each failure line carries the code of what failed in its step: the
  // missing source, the missing profile to copy from.
  EXPECT_THAT(text, HasSubstr("\r\nОшибка при копировании и регистрации файлов баз данных: ОШИБКА 2\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nОшибка при cоздани профиля в программе проектирования: ОШИБКА 2\r\n"));
  // The other steps ran; without the profile no template was copied, and its name is still recorded.
  EXPECT_THAT(text, HasSubstr("\r\nДобавление библиотек в автозагрузку : OK"));
  EXPECT_FALSE(fs::exists(hostFolder + "Template/KVXSPDS.dwt"));
  EXPECT_THAT(Record(), HasSubstr("ZWCAD 2011\r\nUserVIDU\r\n"));
}

// With the user's hive read-only every registry step fails with the code of
// the refused write, not with whatever an earlier call left behind.
TEST_F(ShellTest, ARefusedRegistryIsLoggedWithItsOwnCode) {
  Log();
  ASSERT_EQ(chmod((root.Path() + "/registry").c_str(), 0555), 0);
  EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
  EXPECT_TRUE(InOrder(LogText(), {"\r\nОпределение целевой программы (ZWCAD 2011) : ОШИБКА 5\r\n",
                                  "\r\nОшибка при создании параметров в реестре: ОШИБКА 5\r\n",
                                  "\r\nОшибка при копировании и регистрации файлов баз данных: ОШИБКА 5\r\n",
                                  "\r\nОшибка при cоздани профиля в программе проектирования: ОШИБКА 5\r\n"}));
}

// A template that cannot be copied fails the profile step; one already in
// the host's folder is the product's and counts as copied.
TEST_F(ShellTest, OnlyATemplateInPlaceCountsAsCopied) {
  fs::remove(product + "DrawSpace/Template/kvxspds.dwt");
  EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
  EXPECT_THAT(LogText(), HasSubstr("\r\n! Копирование файла шаблона в < " + hostFolder + "Template\\KVXSPDS.dwt > : ОШИБКА 2"));
  EXPECT_THAT(LogText(), HasSubstr("\r\nОшибка при cоздани профиля в программе проектирования: ОШИБКА 2\r\n"));
  TestRoot::WriteFile(product + "DrawSpace/Template/kvxspds.dwt", "template");
  TestRoot::WriteFile(hostFolder + "Template/KVXSPDS.dwt", "the template in place");
  EXPECT_TRUE(harlen::RunSetup(nullptr, Options()));
  EXPECT_EQ(TestRoot::ReadFile(hostFolder + "Template/KVXSPDS.dwt"), "the template in place");
}

// A setup log that cannot be written (a FIFO, a link, a folder, a read-only
// file of a user who is not root) fails the installation: the log's failure
// is told once, and the closing box names the file. A link is never
// written through.
TEST_F(ShellTest, ASetupLogThatCannotBeWrittenFailsTheInstallationWithOneMessage) {
  const std::string elsewhere = root.Path() + "/elsewhere.txt";
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(LogPath().c_str(), 0600), 0); }},
      {"a link", [&] { fs::create_symlink(elsewhere, LogPath()); }},
      {"a folder", [&] { fs::create_directories(LogPath()); }},
      {"a read-only file",
       [&] {
         TestRoot::WriteFile(LogPath(), "kept");
         ASSERT_EQ(chmod(LogPath().c_str(), 0444), 0);
       }},
  };
  TestRoot::WriteFile(elsewhere, "");
  for (const auto& c : cases) {
    // Root may write a read-only file.
    if (geteuid() == 0 && std::string(c.what) == "a read-only file") continue;
    SCOPED_TRACE(c.what);
    fs::remove_all(LogPath());
    c.make();
    driver.ClearLog();
    EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
    size_t logBoxes = 0;
    for (const kvx::MessageBoxRequest& box : driver.Boxes())
      if (box.text.rfind("Error on create log file: ", 0) == 0) ++logBoxes;
    EXPECT_EQ(logBoxes, 1u);
    ASSERT_FALSE(driver.Boxes().empty());
    EXPECT_THAT(driver.Boxes().back().text,
                HasSubstr("Журнал установки не записан (" + root.Path() + "/Documents\\Kalvex DIVO\\HRLOG.txt)."));
    EXPECT_EQ(TestRoot::ReadFile(elsewhere), "");
  }
}

// Where no log could be written the closing box does not send the user to it.
TEST_F(ShellTest, WithoutAnyLogTheClosingBoxSaysNoneWasWritten) {
  fs::remove_all(root.Path() + "/Documents");
  TestRoot::WriteFile(root.Path() + "/Documents", "a file where the folder would be");
  fs::create_directories(product + "HRLOG.txt");  // a folder where the log would be
  fs::remove(product + "DrawSpace/Template/kvxspds.dwt");
  EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
  ASSERT_FALSE(driver.Boxes().empty());
  const kvx::MessageBoxRequest& closing = driver.Boxes().back();
  EXPECT_EQ(closing.caption, "Завершение установки");
  EXPECT_THAT(closing.text, HasSubstr("Журнал установки не записан (" + product + "HRLOG.txt)."));
  EXPECT_THAT(closing.text, Not(HasSubstr("Подробности в журнале")));
}

}  // namespace
}  // namespace harlentest

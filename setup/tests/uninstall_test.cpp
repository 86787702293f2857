// The removal after real installations into a root that already holds the
// user's own profile, values, autoload lines and drawings: what the user had
// comes back byte for byte.
#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "data/testing.h"
#include "fixture.h"
#include "processes.h"
#include "win/windows.h"

namespace harlentest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kWork = "Software\\RUDodo\\ZWCAD 2011\\Profiles\\Work";
constexpr const char* kRemovalKey = "Software\\DORVEK Software\\KVX\\Removal";

// The entries below the folder: a file's bytes, "<folder>" for a folder; the
// registry's lock files only as names, their counter is the registry's own.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_directory())
      tree[name] = "<folder>";
    else
      tree[name] = entry.path().extension() == ".lock" ? "<lock>" : TestRoot::ReadFile(entry.path().string());
  }
  return tree;
}

// The names of the entries that the two trees do not hold alike.
std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b) {
  std::vector<std::string> names;
  for (const auto& [name, content] : a) {
    auto other = b.find(name);
    if (other == b.end() || other->second != content) names.push_back(name);
  }
  for (const auto& entry : b)
    if (a.count(entry.first) == 0) names.push_back(entry.first);
  return names;
}

// The names the second tree holds that the first does not. Nothing of the
// first may be changed or gone.
std::vector<std::string> AddedTo(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::vector<std::string> added;
  for (const std::string& name : Differences(before, after)) {
    EXPECT_EQ(before.count(name), 0u) << name << " of the user's was changed";
    added.push_back(name);
  }
  return added;
}

// A folder outside the root, gone with the test.
struct WorkFolder {
  WorkFolder() {
    path = (fs::temp_directory_path() / "kvxsetup-XXXXXX").string();
    if (mkdtemp(&path[0]) == nullptr) path.clear();
  }
  ~WorkFolder() {
    if (!path.empty()) fs::remove_all(path);
  }
  std::string path;
};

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
  // The paths the installation registered are in the root: a state of it is
  // copied back there to start from it again.
  void SaveRoot(const std::string& copy) const { fs::copy(root.Path(), copy, fs::copy_options::recursive); }
  void RestoreRoot(const std::string& copy) const {
    for (const auto& entry : fs::directory_iterator(root.Path())) fs::remove_all(entry.path());
    fs::copy(copy, root.Path(), fs::copy_options::recursive);
  }
  // Kills the program 40 times, each at a random system call of its own
  // fortieth of the run, counted from its opening of the script, so that
  // every step between two changes on disk is met however loaded the
  // machine is. Each run starts from the state `start` copied back into the
  // root; after each kill `finish` checks what the next runs make of it.
  // False when this system does not let a process trace its child.
  bool KillAtAnyMoment(const std::vector<std::string>& program, const std::string& script, const std::string& start,
                       const std::function<void()>& finish) {
    RestoreRoot(start);
    const TracedRun whole = RunKilledAt(program, script, -1);
    if (!whole.traced) return false;
    EXPECT_GT(whole.calls, 40);
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(whole.calls) + " system calls");
    std::mt19937 random(seed);
    constexpr long kStretches = 40;
    long kills = 0;
    for (int runs = 0; kills < kStretches && runs < 4 * kStretches && !HasFailure(); ++runs) {
      const long from = whole.calls * kills / kStretches, to = whole.calls * (kills + 1) / kStretches;
      const long at = std::uniform_int_distribution<long>(from, std::max(from, to - 1))(random);
      RestoreRoot(start);
      // A run that ended before that call is tried again.
      if (!RunKilledAt(program, script, at).killed) continue;
      ++kills;
      SCOPED_TRACE("killed at system call " + std::to_string(at));
      finish();
    }
    EXPECT_EQ(kills, kStretches);
    return true;
  }
  // The host holds the three bases installed into the folder open, so that a
  // removal cannot delete them; CloseHandle lets them go.
  static std::vector<HANDLE> HoldBases(const std::string& folder) {
    std::vector<HANDLE> held;
    for (const char* base : {"/UserData/user.db", "/Data/arm.db", "/Data/gbases.db"})
      held.push_back(CreateFile((folder + base).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return held;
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
  // The base as the user's system spells it, not as the registry records it.
  EXPECT_THAT(driver.Boxes()[1].text, HasSubstr("< " + Bases() + "/UserData/user.db >"));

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

// The user chose a main database folder beside the root (one other users
// share): the removal leaves those bases as they are, names them as kept,
// removes everything else of the product, and ends 0.
TEST_F(UninstallTest, BasesTheUserChoseOutsideTheRootAreNamedAsKeptAndTheRemovalEndsZero) {
  const WorkFolder work;
  ASSERT_FALSE(work.path.empty());
  const std::string beside = work.path + "/общие";
  TSetupOptions options = Options();
  options.SetMainDatabaseFolder(beside.c_str());
  ASSERT_TRUE(harlen::RunSetup(nullptr, options)) << LogText();
  driver.ClearLog();
  const std::map<std::string, std::string> shared = Tree(beside);
  ASSERT_EQ(shared.count("Data/arm.db"), 1u);
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 0);
  ASSERT_EQ(driver.Boxes().size(), 3u);
  EXPECT_EQ(driver.Boxes()[2].text, "Настройки удалены; базы данных вне корневой папки, для которой запущено "
                                    "удаление, оставлены на месте:\n" + beside + "/Data/arm.db\n" + beside +
                                    "/Data/gbases.db");
  EXPECT_EQ(driver.Boxes()[2].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_THAT(Differences(shared, Tree(beside)), IsEmpty());
  EXPECT_EQ(Hive().find("DORVEK Software"), std::string::npos);
  EXPECT_FALSE(fs::exists(Bases() + "/UserData/user.db"));
  EXPECT_FALSE(fs::exists(RecordPath()));
}

// The removal asks only about what it will delete. A user base in a folder
// beside the root (the dialog's browser offers any folder), or a base the
// settings pointed at a file there, stays whatever the answer: it is not
// asked about, and the closing box names it as kept. A base whose file is
// gone leaves nothing to delete and is not asked about either.
TEST_F(UninstallTest, OnlyWhatTheRemovalWillDeleteIsAskedAbout) {
  const WorkFolder work;
  ASSERT_FALSE(work.path.empty());
  const std::string beside = work.path + "/мои-базы", objects = work.path + "/мои-базы/объекты.db";
  const std::string profileQuestion = "Удалить профиль пользователя UserVIDU ( ZWCAD 2011 )?";
  const std::string userQuestion = "Удалить базу объектов пользователя:< " + Bases() + "/UserData/user.db >?";
  const struct {
    const char* what;
    std::function<void()> setUp;
    std::vector<std::string> asked;  // the questions, in order
    std::string kept;                // a file the box names as kept
  } cases[] = {
      {"the user base beside the root",
       [&] {
         TSetupOptions options = Options();
         options.SetUserDatabaseFolder(beside.c_str());
         ASSERT_TRUE(harlen::RunSetup(nullptr, options)) << LogText();
       },
       {profileQuestion},
       beside + "/UserData/user.db"},
      {"the objects base pointed at a file beside the root",
       [&] {
         Install();
         MakeDatabase(objects, "mine");
         FxSettings().SetString(FxSettings::kModuleKey, "ARM", objects.c_str(), false);
       },
       {profileQuestion, userQuestion},
       objects},
      {"the user base gone",
       [&] {
         Install();
         fs::remove(Bases() + "/UserData/user.db");
       },
       {profileQuestion},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    fs::remove_all(beside);
    c.setUp();
    driver.ClearLog();
    const std::string keptBytes = c.kept.empty() ? "" : TestRoot::ReadFile(c.kept);
    for (size_t i = 0; i < c.asked.size(); ++i) driver.QueueAnswer(IDYES);
    EXPECT_EQ(harlen::RunHarlen("/U"), 0);
    std::vector<std::string> asked;
    for (const kvx::MessageBoxRequest& box : driver.Boxes())
      if (box.Asks()) asked.push_back(box.text.substr(0, box.text.find('?') + 1));
    EXPECT_EQ(asked, c.asked);
    if (!c.kept.empty()) {
      EXPECT_EQ(TestRoot::ReadFile(c.kept), keptBytes);
      ASSERT_FALSE(driver.Boxes().empty());
      EXPECT_THAT(driver.Boxes().back().text,
                  HasSubstr("оставлены на месте:\n" + c.kept));
    }
    EXPECT_EQ(Hive().find("DORVEK Software"), std::string::npos);
    EXPECT_FALSE(fs::exists(Bases() + "/Data/gbases.db"));
  }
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

// The product installed from one folder, then from another (the folder
// moved, a newer build elsewhere, the administrator's product): the second
// installation points what the first one wrote for the old folder at the
// new one, in place, whether the old folder is gone or still there: the
// module lines of the autoload list, the search paths of every profile that
// holds them, the menu the host remembered. Every line and entry of the
// user's stays where it stood, the log names each change, a third
// installation from the same folder changes nothing, and the removal gives
// the user everything back as they had it.
TEST_F(UninstallTest, AnInstallationFromAnotherProductFolderPointsWhatTheEarlierOneWroteAtIt) {
  const std::string searchOf = "%s;%sDrawSpace\\Patterns;%sDrawSpace\\Lines;%sDrawSpace\\Template;%sUI\\tbar;";
  auto search = [&](const std::string& folder) {
    std::string text = searchOf;
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + folder.size()))
      text.replace(at, 2, folder);
    return text;
  };
  // The profile's four paths as an installation from the folder leaves them.
  struct Paths {
    std::string font, hatch, srchpath, zwcad;
  };
  auto installed = [&](const std::string& folder, const std::string& userFont, const std::string& userSearch) {
    return Paths{userFont + ";" + folder + "DrawSpace\\Fonts;", ";" + folder + "DrawSpace\\Patterns;",
                 userSearch + (userSearch.empty() || userSearch.back() == ';' ? "" : ";") + search(folder),
                 search(folder)};
  };
  auto paths = [&](const char* profile) {
    const CString config = CString(kProfiles) + "\\" + profile + "\\Config";
    return Paths{UserString(config, "Font").str(), UserString(config, "HatchPat").str(),
                 UserString(config, "SRCHPATH").str(), UserString(config, "ZWCAD").str()};
  };
  auto expectPaths = [](const Paths& found, const Paths& wanted) {
    EXPECT_EQ(found.font, wanted.font);
    EXPECT_EQ(found.hatch, wanted.hatch);
    EXPECT_EQ(found.srchpath, wanted.srchpath);
    EXPECT_EQ(found.zwcad, wanted.zwcad);
  };
  const struct {
    const char* what;
    std::string folder;  // the second product folder, below the root
    bool moved;          // the first one goes (mv), else it stays where it was
    const char* first;   // the profile of each installation
    const char* second;
  } roads[] = {
      {"the product folder moved", "/moved/Product/", true, "UserVIDU", "UserVIDU"},
      {"another folder, the first still there", "/newer/Product/", false, "Work", "Work"},
      {"another folder whose name ends with the first one's", "/mirror" + root.Path() + "/Product/", false, "UserVIDU",
       "UserVIDU"},
      {"another folder, set up for another profile", "/newer/Product/", false, "UserVIDU", "Work"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    Restart();
    WriteUsersData({"USER-A\r\n", true, false});
    const std::string before = Hive();
    Install(road.first);
    const std::string oldFolder = product;
    // The user's own line after the modules', and an entry of their own
    // behind the product's in the search path.
    TestRoot::WriteFile(AutoLoadPath(), TestRoot::ReadFile(AutoLoadPath()) + "USER-B\r\n");
    const CString firstConfig = CString(kProfiles) + "\\" + road.first + "\\Config";
    FxSettings().SetString(firstConfig, "SRCHPATH", UserString(firstConfig, "SRCHPATH") + "D:\\Later;", false);

    const std::string newFolder = root.Path() + road.folder;
    fs::create_directories(fs::path(newFolder).parent_path().parent_path());
    if (road.moved)
      fs::rename(fs::path(oldFolder).parent_path(), fs::path(newFolder).parent_path());
    else
      fs::copy(oldFolder, newFolder, fs::copy_options::recursive);
    FxSettings().SetString(FxSettings::kMakerKey, "rootfolder", newFolder.c_str(), true);
    product = newFolder;
    ASSERT_TRUE(harlen::RunSetup(nullptr, Options(road.second))) << LogText();
    driver.ClearLog();

    const std::string belvik = newFolder + "lib/libbelvik.so", quorin = newFolder + "lib/libquorin.so";
    EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "USER-A\r\n" + belvik + "\r\n" + quorin + "\r\nUSER-B\r\n");
    const std::string work = "C:\\Work\\support;", userVidu = "C:\\Support";
    for (const std::string& profile : std::set<std::string>{road.first, road.second}) {
      SCOPED_TRACE(profile);
      const bool own = profile == "Work";
      Paths wanted = installed(newFolder, own ? "C:\\Fonts" : "", own ? work : userVidu);
      if (profile == road.first) wanted.srchpath += "D:\\Later;";
      expectPaths(paths(profile.c_str()), wanted);
      // The host remembered the menu in the profile it ran with after the first.
      if (profile == road.first) {
        EXPECT_EQ(UserString(CString(kProfiles) + "\\" + profile.c_str() + "\\Menus", "KVXEX"),
                  CString(newFolder + "KvxExMenu.mns"));
      }
    }
    EXPECT_THAT(LogText(), HasSubstr(" Строка автозагрузки прежней папки продукта < " + oldFolder +
                                     "lib/libbelvik.so > заменена строкой < " + belvik + " >"));
    EXPECT_THAT(LogText(), HasSubstr(std::string(" Профиль ") + road.first +
                                     ": в SRCHPATH пути прежней папки продукта заменены путями папки < " + newFolder +
                                     " >"));
    EXPECT_THAT(LogText(), HasSubstr(std::string(" Профиль ") + road.first + ": меню KVXEX прежней папки продукта < " +
                                     oldFolder + "KvxExMenu.mns > заменено на < " + newFolder + "KvxExMenu.mns >"));

    const std::string hive = Hive(), list = TestRoot::ReadFile(AutoLoadPath());
    ASSERT_TRUE(harlen::RunSetup(nullptr, Options(road.second))) << LogText();
    driver.ClearLog();
    EXPECT_TRUE(Hive() == hive) << "a third installation from the same folder changed the registry";
    EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), list);

    const bool created = std::string(road.first) == "UserVIDU" || std::string(road.second) == "UserVIDU";
    if (created) driver.QueueAnswer(IDYES);
    driver.QueueAnswer(IDYES);
    EXPECT_EQ(harlen::RunHarlen("/U"), 0);
    EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "USER-A\r\nUSER-B\r\n");
    // The user's later entry stays theirs; with it taken out the hive is the
    // user's byte for byte.
    if (std::string(road.first) == "Work") {
      EXPECT_EQ(UserString(firstConfig, "SRCHPATH"), CString(work + "D:\\Later;"));
      FxSettings().SetString(firstConfig, "SRCHPATH", work.c_str(), false);
    }
    EXPECT_EQ(Hive(), before);
    product = oldFolder;
  }
}

// The record of changes lost after the installation: nothing tells what the
// setup's values in the profile replaced. The removal names each of them,
// leaves them as the installation wrote them and says its work is not
// complete; the rest goes as always and everything else is the user's.
TEST_F(UninstallTest, WithoutItsRecordTheRemovalNamesTheValuesItCannotGiveBack) {
  WriteUsersData({"USER-A\r\n", true, false});
  const std::string before = Hive();
  Install("Work");
  const CString config = CString(kWork) + "\\Config";
  const char* const setupsValues[] = {"BASEFILE", "QnewTemplate", "Font", "HatchPat", "SRCHPATH", "ZWCAD"};
  std::map<std::string, std::string> written;
  for (const char* name : setupsValues) written[name] = harlen::ReadRawValue(config, name).bytes;
  ASSERT_EQ(FxRegistry().DeleteKeyTree("Software\\DORVEK Software\\KVX", "Installed"), 0u);
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  ASSERT_EQ(driver.Boxes().size(), 2u);
  EXPECT_EQ(driver.Boxes()[1].caption, "Удаление настроек");
  EXPECT_EQ(driver.Boxes()[1].Icon(), static_cast<UINT>(MB_ICONWARNING));
  std::string named;
  for (const char* name : setupsValues) named += std::string("\nПрофиль Work ( ZWCAD 2011 ): ") + name;
  EXPECT_EQ(driver.Boxes()[1].text,
            "Настройки удалены, но не удалось вернуть прежние значения профилей, они остались такими, как их "
            "записала программа настройки:" + named);
  for (const char* name : setupsValues) {
    const harlen::RawValue value = harlen::ReadRawValue(config, name);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ)) << name;
    EXPECT_EQ(value.bytes, written[name]) << name;
  }
  EXPECT_EQ(UserString(CString(kWork) + "\\Menus", "KVXEX"), "<missing>");
  for (const char* file : {"/Data/arm.db", "/Data/gbases.db", "/UserData/user.db"})
    EXPECT_FALSE(fs::exists(Bases() + file)) << file;
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "USER-A\r\n");
  EXPECT_FALSE(fs::exists(RecordPath()));
  // A removal run again names them again.
  const std::string box = driver.Boxes()[1].text;
  driver.ClearLog();
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, box);

  // With the named values as the user had them, the host's menu key it made
  // for the product's menu, and the current profile, which nothing tells from
  // the user's own choice, the hive is the user's byte for byte.
  FxRegistry registry;
  FxSettings settings;
  const char mine[] = "mine.dwt";
  for (const char* name : {"BASEFILE", "QnewTemplate"})
    registry.SetValue(config, name, reinterpret_cast<const BYTE*>(mine), sizeof mine, REG_SZ, false);
  settings.SetString(config, "SRCHPATH", "C:\\Work\\support;", false);
  settings.SetString(config, "Font", "C:\\Fonts", false);
  for (const char* name : {"HatchPat", "ZWCAD"}) registry.DeleteValue(config, name);
  registry.DeleteKeyTree(kWork, "Menus");
  settings.SetString(kProfiles, "", "Default", false);
  EXPECT_EQ(Hive(), before);
}

// A record that names what the setup never writes (another program's key or
// value, a host the setup does not offer, a value that is neither a template
// nor a search path, a written value that is no string, a key of another
// program as one it found missing) is not the setup's: the removal leaves
// all of it as it was.
TEST_F(UninstallTest, RecordsOfWhatTheSetupNeverWritesChangeNothing) {
  const CString values = "Software\\DORVEK Software\\KVX\\Installed\\Values\\0099";
  const CString keys = "Software\\DORVEK Software\\KVX\\Installed\\Keys";
  const CString otherHost = "Software\\RUDodo\\OtherCAD 1\\Profiles\\Plan\\Config";
  auto forgeValue = [&](const CString& key, const CString& name, DWORD type, const std::string& written) {
    FxRegistry registry;
    registry.SetString(values, "Key", key, false);
    registry.SetString(values, "Name", name, false);
    registry.SetValue(values, "Written", reinterpret_cast<const BYTE*>(written.data()),
                      static_cast<DWORD>(written.size()), type, false);
    registry.SetString(values, "Original", "forged", false);
  };
  const struct {
    const char* what;
    std::function<void()> forge;
  } records[] = {
      {"another program's value", [&] { forgeValue("Software\\OtherSoft\\Editor", "Path", REG_SZ, "theirs"); }},
      {"a host the setup does not offer", [&] { forgeValue(otherHost, "BASEFILE", REG_SZ, "their.dwt"); }},
      {"a value the setup does not write", [&] { forgeValue(CString(kWork) + "\\Config", "Layout", REG_SZ, "A3"); }},
      {"no string written", [&] { forgeValue(kDefaultConfig, "SRCHPATH", REG_BINARY, "C:\\Support"); }},
      {"another program's key as missing", [&] { FxRegistry().SetDword(keys, "Software\\OtherSoft\\Empty", 0, false); }},
  };
  for (const auto& record : records) {
    SCOPED_TRACE(record.what);
    Restart();
    WriteUsersData({"USER-A\r\n", true, false});
    FxSettings settings;
    settings.SetString("Software\\OtherSoft\\Editor", "Path", "theirs", false);
    ASSERT_EQ(harlen::TouchUserKey("Software\\OtherSoft\\Empty"), 0);
    settings.SetString(otherHost, "BASEFILE", "their.dwt", false);
    settings.SetString(CString(kWork) + "\\Config", "Layout", "A3", false);
    const std::string before = Hive();
    Install();
    record.forge();
    driver.QueueAnswer(IDYES);
    driver.QueueAnswer(IDYES);
    EXPECT_EQ(harlen::RunHarlen("/U"), 0);
    EXPECT_EQ(driver.Boxes().size(), 2u);
    EXPECT_EQ(Hive(), before);
  }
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

// What cannot be done (a database the host holds open, a folder in a
// database's place, an autoload list made read-only whose installation
// record the user deleted) is named and stays on record: each later removal
// asks nothing and does what it can, until nothing of the product is left.
// The folder is none of the setup's files: the next removal names it, leaves
// it and drops it from the record.
TEST_F(UninstallTest, WhatCouldNotBeRemovedIsNamedAndRemovedByTheNextRemoval) {
  WriteUsersData({"USER-A\r\n", true, false});
  const std::string before = Hive();
  Install();
  const std::string list = TestRoot::ReadFile(AutoLoadPath());
  const std::string blocked = root.Path() + "/Blocked/Data/arm.db";
  TestRoot::WriteFile(blocked + "/inside.txt", "a folder where the database was named");
  FxSettings().SetString(FxSettings::kModuleKey, "ARM", blocked.c_str(), false);
  const std::string userBase = Bases() + "/UserData/user.db";
  HANDLE held = CreateFile(userBase.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  fs::remove(RecordPath());
  ASSERT_EQ(chmod(AutoLoadPath().c_str(), 0444), 0);
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  ASSERT_EQ(driver.Boxes().size(), 3u);
  EXPECT_EQ(driver.Boxes()[2].caption, "Удаление настроек");
  EXPECT_THAT(driver.Boxes()[2].text, HasSubstr(userBase + " : ОШИБКА 32"));
  EXPECT_THAT(driver.Boxes()[2].text, HasSubstr(blocked + " : ОШИБКА 5"));
  EXPECT_THAT(driver.Boxes()[2].text, HasSubstr("AppAutoLoad.app : ОШИБКА 5"));
  EXPECT_FALSE(fs::exists(Bases() + "/Data/gbases.db"));
  EXPECT_TRUE(fs::exists(userBase));
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), list);
  // The configuration is gone; only what is still to do is on record.
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), "<missing>");
  EXPECT_EQ(UserString(FxSettings::kMakerKey, "Application"), "<missing>");

  CloseHandle(held);
  ASSERT_EQ(chmod(AutoLoadPath().c_str(), 0644), 0);
  driver.ClearLog();
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text,
            "Настройки удалены, но запись незавершённого удаления называла не то, что установила программа "
            "настройки; это не тронуто и вычеркнуто из записи:\nFile2: " + blocked);
  EXPECT_FALSE(fs::exists(userBase));
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "USER-A\r\n");
  EXPECT_EQ(TestRoot::ReadFile(blocked + "/inside.txt"), "a folder where the database was named");

  driver.ClearLog();
  EXPECT_EQ(harlen::RunHarlen("/U"), 0);
  EXPECT_TRUE(driver.Boxes().empty());
  EXPECT_EQ(Hive(), before);
}

// A file left on record that an installation since registered again is the
// new installation's: it goes only when the user says so.
TEST_F(UninstallTest, AFileOnRecordThatAnInstallationRegisteredAgainIsAskedAbout) {
  Install();
  const std::string userBase = Bases() + "/UserData/user.db";
  HANDLE held = CreateFile(userBase.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  CloseHandle(held);
  Install();
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDNO);
  EXPECT_EQ(harlen::RunHarlen("/U"), 0);
  EXPECT_EQ(driver.Boxes().size(), 2u);
  EXPECT_TRUE(fs::exists(userBase));
  EXPECT_FALSE(fs::exists(Bases() + "/Data/arm.db"));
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

// A removal killed at any moment of its work, every question answered Yes,
// then run to its end, leaves what a removal never killed leaves: nothing of
// the product, everything of the user's.
TEST_F(UninstallTest, ARemovalKilledAtAnyMomentIsFinishedByTheNextOne) {
  WriteUsersData({"USER-A\r\n", true, true});
  const std::map<std::string, std::string> before = Tree(root.Path());
  Install();
  const WorkFolder work;
  ASSERT_FALSE(work.path.empty());
  // Each run starts from the installation.
  const std::string installed = work.path + "/installed", script = work.path + "/remove.scr",
                    output = work.path + "/output.txt";
  SaveRoot(installed);
  TestRoot::WriteFile(script, "msg yes\nmsg yes\n");
  const std::vector<std::string> removal = {KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", script, "/U"};

  ASSERT_EQ(RunProgram(removal, output), 0) << TestRoot::ReadFile(output);
  const std::map<std::string, std::string> removed = Tree(root.Path());
  EXPECT_THAT(AddedTo(before, removed), ElementsAre("Bases", "Bases/Data", "Bases/UserData",
                                                    "Documents/Kalvex DIVO/HRLOG.txt",
                                                    "Programs/ZWCAD 2011/Template/KVXSPDS.dwt",
                                                    "registry/setup.lock"));

  const bool traced = KillAtAnyMoment(removal, script, installed, [&] {
    // Killed once its registry part was done, the removal is finished by
    // the next one without a question: the script's answers are then left
    // unused, which fails that run, and nothing else may.
    const int status = RunProgram(removal, output);
    std::istringstream told(TestRoot::ReadFile(output));
    size_t unused = 0;
    for (std::string line; std::getline(told, line);) {
      if (line.rfind("harlen: ", 0) != 0) continue;
      EXPECT_NE(line.find(" not used"), std::string::npos) << line;
      ++unused;
    }
    EXPECT_EQ(status, unused == 0 ? 0 : 1) << TestRoot::ReadFile(output);
    EXPECT_THAT(Differences(removed, Tree(root.Path())), IsEmpty());
  });
  if (!traced) GTEST_SKIP() << "this system does not let a process trace its child";
}

// An installation killed at any moment of its work, over the record of an
// earlier removal that could not delete the bases, then run again to its
// end, leaves what an installation never killed leaves: it takes the bases
// over, and the user's profile, values and files stay theirs. The removal
// after it leaves what it leaves after an installation never killed.
TEST_F(UninstallTest, AnInstallationKilledAtAnyMomentIsFinishedByTheNextOne) {
  WriteUsersData({std::nullopt, true, true});
  const std::map<std::string, std::string> users = Tree(root.Path());
  const WorkFolder work;
  ASSERT_FALSE(work.path.empty());
  const std::string prepared = work.path + "/prepared", output = work.path + "/output.txt";
  const std::string installScript = work.path + "/install.scr", removeScript = work.path + "/remove.scr";
  TestRoot::WriteFile(installScript, "dlg ok\n");
  TestRoot::WriteFile(removeScript, "msg yes\nmsg yes\n");
  const std::vector<std::string> installation = {KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", installScript};
  const std::vector<std::string> removal = {KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", removeScript, "/U"};
  ASSERT_EQ(RunProgram(installation, output), 0) << TestRoot::ReadFile(output);
  // The host holds the bases open while the removal runs: they stay on record.
  const std::vector<HANDLE> held = HoldBases(root.Path() + "/Documents/Kalvex DIVO 1.0");
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  ASSERT_EQ(harlen::RunHarlen("/U"), 1);
  for (HANDLE handle : held) CloseHandle(handle);
  ASSERT_NE(UserString(kRemovalKey, "File3"), "<missing>");
  SaveRoot(prepared);

  // What the setup's runs add to its log differs from run to run; the
  // installation record holds the lines of each run, killed or not.
  auto state = [&](bool installed) {
    std::map<std::string, std::string> tree = Tree(root.Path());
    tree.erase("Documents/Kalvex DIVO/HRLOG.txt");
    if (installed) tree.erase("Documents/Kalvex DIVO/install.log");
    return tree;
  };
  ASSERT_EQ(RunProgram(installation, output), 0) << TestRoot::ReadFile(output);
  EXPECT_EQ(FxRegistry().KeyExists(kRemovalKey, false), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  const std::map<std::string, std::string> installed = state(true);
  for (const auto& [name, content] : users) {
    if (name == "registry/user.reg") continue;
    EXPECT_EQ(installed.count(name) ? installed.at(name) : "<gone>", content) << name;
  }
  ASSERT_EQ(RunProgram(removal, output), 0) << TestRoot::ReadFile(output);
  const std::map<std::string, std::string> removed = state(false);
  EXPECT_THAT(AddedTo(users, removed),
              ElementsAre("Documents/Kalvex DIVO 1.0", "Documents/Kalvex DIVO 1.0/Data",
                          "Documents/Kalvex DIVO 1.0/UserData", "Programs/ZWCAD 2011/Template/KVXSPDS.dwt",
                          "registry/setup.lock"));

  const bool traced = KillAtAnyMoment(installation, installScript, prepared, [&] {
    EXPECT_EQ(RunProgram(installation, output), 0) << TestRoot::ReadFile(output);
    EXPECT_THAT(Differences(installed, state(true)), IsEmpty());
    EXPECT_EQ(RunProgram(removal, output), 0) << TestRoot::ReadFile(output);
    EXPECT_THAT(Differences(removed, state(false)), IsEmpty());
  });
  if (!traced) GTEST_SKIP() << "this system does not let a process trace its child";
}

// The setup over a user base of an older schema (the product's copy
// without the table of keys given and a table the copy seeds, holding the
// user's groups and objects),
// killed at any moment from its first look at that base on, then run again
// to its end: the base is what an update never killed leaves, the product's
// schema with every row it held, and no journal is left beside it.
TEST_F(UninstallTest, AnUpdateOfABaseOfAnOlderSchemaKilledAtAnyMomentIsFinishedByTheNextRun) {
  const std::string copy = product + "DataRO/user.db";
  const std::string base = root.Path() + "/Documents/Kalvex DIVO 1.0/UserData/user.db";
  fs::copy_file(KVX_BUILD_DIR "/data/user.db", copy, fs::copy_options::overwrite_existing);
  fs::create_directories(fs::path(base).parent_path());
  fs::copy_file(copy, base);
  // Its rows first: the search index's triggers read the table of positions.
  kvx::testing::RunScript(base, "INSERT INTO a718 (ia, ip, a1) VALUES (2, 1, 'Колонны'), (5, 2, 'Стальные');"
                                "INSERT INTO a210 (a0, a1, a2) VALUES (4, 'Колонна К-1', 'К-1'), (9, 'Колонна К-2', '');"
                                "INSERT INTO a220 (a0, b0) VALUES (4, 2), (9, 5), (9, 1000000);"
                                "DROP TABLE a000; DROP TABLE a210_position;");
  const WorkFolder work;
  ASSERT_FALSE(work.path.empty());
  const std::string prepared = work.path + "/prepared", script = work.path + "/install.scr",
                    output = work.path + "/output.txt";
  TestRoot::WriteFile(script, "dlg ok\n");
  SaveRoot(prepared);
  const std::vector<std::string> installation = {KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", script};
  ASSERT_EQ(RunProgram(installation, output), 0) << TestRoot::ReadFile(output);
  const std::string updated = WholeBase(base);
  EXPECT_THAT(updated, HasSubstr("\ntable|a000|a000|"));
  EXPECT_THAT(updated, HasSubstr("\n999\n1000\n"));
  EXPECT_THAT(updated, HasSubstr("\na718:\n1|0|Мои объекты\n2|1|Колонны\n5|2|Стальные\n"));
  EXPECT_THAT(updated, HasSubstr("\na220:\n4|2\n9|5\n9|1000000\n"));

  const bool traced = KillAtAnyMoment(installation, base, prepared, [&] {
    EXPECT_EQ(RunProgram(installation, output), 0) << TestRoot::ReadFile(output);
    EXPECT_EQ(WholeBase(base), updated);
    EXPECT_FALSE(fs::exists(base + "-journal"));
  });
  if (!traced) GTEST_SKIP() << "this system does not let a process trace its child";
}

// A record of what a removal left to do, forged as a local user may forge
// their hive: files in and outside the root, reached by ".." or through
// links, another user's base, values of other types, a folder, a record
// longer than removals write, a host named by a path, also with nothing
// installed. Nothing of it
// is followed: the removal names each entry, drops the record and leaves
// every file the setup did not install as it was; the next removal has
// nothing to say.
TEST_F(UninstallTest, ARecordOfUnfinishedWorkIsFollowedOnlyForTheSetupsOwnBases) {
  const WorkFolder outside;
  ASSERT_FALSE(outside.path.empty());
  ASSERT_EQ(chmod(outside.path.c_str(), 0700), 0);
  const std::string secret = outside.path + "/secret.txt";
  const std::string documents = root.Path() + "/Documents/Drawings";
  // A copy of the catalog the user keeps, another user's base, and a folder
  // where a base would be.
  const std::string catalog = root.Path() + "/Mine/Data/arm.db", othersBase = root.Path() + "/Other/Data/arm.db";
  const std::string folder = root.Path() + "/Old/UserData/user.db";
  auto file = [](const std::string& name, const std::string& path) {
    FxRegistry().SetString(kRemovalKey, name.c_str(), path.c_str(), false);
  };
  auto typed = [](const char* name, DWORD type, const std::string& bytes) {
    FxRegistry().SetValue(kRemovalKey, name, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()), type, false);
  };
  const std::string dotted = Bases() + "\\Data\\..\\..\\Documents\\Drawings\\plan.dxf";
  const std::string dottedBase = Bases() + "\\Data\\..\\..\\Mine\\Data\\arm.db";
  const std::string linked = Bases() + "\\Data\\docs\\plan.dxf", linkedBase = root.Path() + "/Fake/Data/arm.db";
  const char* const upward = "..\\..\\Documents\\Drawings";
  const char* const separated = "ZWCAD 2011/../../../Documents/Drawings";
  const struct {
    const char* what;
    bool installed;
    std::function<void()> forge;
    std::string named;
    bool asAdministrator = false;  // only an administrator gives a file to another user
  } records[] = {
      {"a drawing in the documents", true, [&] { file("File1", Drawing()); }, "\nFile1: " + Drawing()},
      {"a file outside the root", true, [&] { file("File1", secret); }, "\nFile1: " + secret},
      {"out of the installation by ..", true, [&] { file("File1", dotted); }, "\nFile1: " + dotted},
      {"a base's name reached by ..", true, [&] { file("File1", dottedBase); }, "\nFile1: " + dottedBase},
      {"through a link to a folder placed in Data", true,
       [&] {
         fs::create_directory_symlink(documents, Bases() + "/Data/docs");
         file("File1", linked);
       },
       "\nFile1: " + linked},
      {"a base in a Data folder that is a link", true,
       [&] {
         fs::create_directories(root.Path() + "/Fake");
         fs::create_directory_symlink(root.Path() + "/Mine/Data", root.Path() + "/Fake/Data");
         file("File1", linkedBase);
       },
       "\nFile1: " + linkedBase},
      {"another user's base", true,
       [&] {
         ASSERT_EQ(chown(othersBase.c_str(), geteuid() + 1, getegid()), 0);
         file("File1", othersBase);
       },
       "\nFile1: " + othersBase, true},
      {"REG_BINARY", true, [&] { typed("File1", REG_BINARY, Drawing()); }, "\nFile1: значение типа 3"},
      {"REG_EXPAND_SZ", true, [&] { typed("File1", 2, Drawing()); }, "\nFile1: значение типа 2"},
      {"after a DWORD File1", true,
       [&] {
         FxRegistry().SetDword(kRemovalKey, "File1", 1, false);
         file("File2", Drawing());
       },
       "\nFile1: значение типа 4\nFile2: " + Drawing()},
      {"a folder", true, [&] { file("File1", folder); }, "\nFile1: " + folder},
      {"a long record", true,
       [&] {
         kvx::RegistryBatch batch;
         for (int n = 1; n <= 5000; ++n) file("File" + std::to_string(n), Drawing());
       },
       std::string("\nHKEY_CURRENT_USER\\") + kRemovalKey + ": 5000 значений, больше, чем записывает программа настройки"},
      {"nothing installed", false, [&] { file("File1", Drawing()); }, "\nFile1: " + Drawing()},
      {"a host by a path", false, [&] { file("Host", upward); }, std::string("\nHost: ") + upward},
      {"a host name with separators", false, [&] { file("Host", separated); }, std::string("\nHost: ") + separated},
  };
  for (const auto& record : records) {
    if (record.asAdministrator && geteuid() != 0) continue;
    SCOPED_TRACE(record.what);
    Restart();
    WriteUsersData({"USER-A\r\n", true, true});
    TestRoot::WriteFile(secret, "only its owner's");
    TestRoot::WriteFile(catalog, Source("arm"));
    TestRoot::WriteFile(othersBase, Source("arm"));
    TestRoot::WriteFile(folder + "/inside.txt", "the user's");
    TestRoot::WriteFile(documents + "/AppAutoLoad.app", "USER-A\r\n" + ModuleLine("belvik") + "\r\n");
    const std::map<std::string, std::string> before = Tree(root.Path());
    if (record.installed) {
      Install();
      driver.QueueAnswer(IDYES);
      driver.QueueAnswer(IDYES);
    }
    record.forge();
    EXPECT_EQ(harlen::RunHarlen("/U"), 1);
    EXPECT_EQ(driver.Boxes().empty() ? std::string() : driver.Boxes().back().text,
              "Настройки удалены, но запись незавершённого удаления называла не то, что установила программа "
              "настройки; это не тронуто и вычеркнуто из записи:" + record.named);
    AddedTo(before, Tree(root.Path()));
    EXPECT_EQ(TestRoot::ReadFile(secret), "only its owner's");
    driver.ClearLog();
    EXPECT_EQ(harlen::RunHarlen("/U"), 0);
    EXPECT_TRUE(driver.Boxes().empty());
  }
}

// An "Original" in the record of changes that no hive holds (a DWORD of
// one byte) is none the installation recorded: it is not written back, the
// value stays as the setup wrote it and is named for the user to set again.
TEST_F(UninstallTest, AnOriginalNoHiveHoldsIsNotWrittenBack) {
  WriteUsersData({"USER-A\r\n", false, false});
  Install("Work");
  const CString config = CString(kWork) + "\\Config";
  for (const harlen::ValueChange& change : harlen::ReadValueChanges())
    if (change.name == "BASEFILE") {
      const BYTE forged = 1;
      ASSERT_EQ(FxRegistry().SetValue(change.record, "Original", &forged, 1, REG_DWORD, false), 0u);
    }
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  ASSERT_EQ(driver.Boxes().size(), 2u);
  EXPECT_EQ(driver.Boxes()[1].text,
            "Настройки удалены, но не удалось вернуть прежние значения профилей, они остались такими, как их "
            "записала программа настройки:\nПрофиль Work ( ZWCAD 2011 ): BASEFILE");
  const harlen::RawValue basefile = harlen::ReadRawValue(config, "BASEFILE");
  EXPECT_EQ(basefile.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(basefile.bytes, "KVXSPDS.dwt");
  EXPECT_EQ(harlen::ReadRawValue(config, "QnewTemplate").bytes, std::string("mine.dwt", sizeof "mine.dwt"));
}

// A removal answering Yes throughout is cut off once the registry is done,
// so its record names the three bases; the product is installed again, the
// user base named in another spelling (as the settings' file page may write
// it) and objects stored in it. A removal answering No about the user base
// keeps it, whether the second installation took the bases over or went
// elsewhere and the file page points at the old base.
TEST_F(UninstallTest, TheUserBaseGoesOnlyOnThisRemovalsYesWhateverItsSpelling) {
  const std::string userBase = Bases() + "/UserData/user.db";
  const struct {
    const char* spelling;
    std::string path;
  } spellings[] = {
      {"as the installation writes it", Bases() + "\\UserData\\user.db"},
      {"/ throughout", userBase},
      {"with ./", Bases() + "/UserData/./user.db"},
  };
  for (const auto& spelling : spellings) {
    for (bool elsewhere : {false, true}) {
      SCOPED_TRACE(std::string(spelling.spelling) + (elsewhere ? ", installed elsewhere" : ", installed again"));
      Restart();
      WriteUsersData({"USER-A\r\n", true, false});
      Install();
      // The host holds the bases open: everything else is done, they stay on record.
      const std::vector<HANDLE> held = HoldBases(Bases());
      driver.QueueAnswer(IDYES);
      driver.QueueAnswer(IDYES);
      EXPECT_EQ(harlen::RunHarlen("/U"), 1);
      for (HANDLE handle : held) CloseHandle(handle);
      ASSERT_EQ(UserString(kRemovalKey, "File1"), CString(Recorded(Bases() + "\\UserData\\user.db")));

      TSetupOptions options = Options();
      if (elsewhere) {
        options.SetMainDatabaseFolder((root.Path() + "/Elsewhere").c_str());
        options.SetUserDatabaseFolder((root.Path() + "/Elsewhere").c_str());
      }
      ASSERT_TRUE(harlen::RunSetup(nullptr, options)) << LogText();
      // An installation in the same folders takes its bases over from the record.
      EXPECT_EQ(FxRegistry().KeyExists(kRemovalKey, false) == ERROR_SUCCESS, elsewhere);
      FxSettings().SetString(FxSettings::kModuleKey, "USDB", spelling.path.c_str(), false);
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(userBase.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, "create table mine(y); insert into mine values ('my objects');", nullptr, nullptr,
                             nullptr),
                SQLITE_OK);
      sqlite3_close(db);
      const std::string objects = TestRoot::ReadFile(userBase);

      driver.ClearLog();
      driver.QueueAnswer(IDYES);  // the profile
      driver.QueueAnswer(IDNO);   // the user base
      EXPECT_EQ(harlen::RunHarlen("/U"), 0);
      ASSERT_EQ(driver.Boxes().size(), 2u);
      EXPECT_THAT(driver.Boxes()[1].text, HasSubstr("< " + kvx::ToNativePath(spelling.path) + " >"));
      EXPECT_TRUE(TestRoot::ReadFile(userBase) == objects) << "the user's objects are gone";
      EXPECT_FALSE(fs::exists(Bases() + "/Data/arm.db"));
      EXPECT_EQ(TestRoot::ReadFile(Drawing()), "the user's drawing");
      EXPECT_EQ(Hive().find("DORVEK Software\\KVX"), std::string::npos);
    }
  }
}

// A second removal started while the first is at work says so and leaves
// everything to the first, which ends as if it had run alone.
TEST_F(UninstallTest, ASecondRemovalMeanwhileLeavesTheWorkToTheFirst) {
  WriteUsersData({"USER-A\r\n", true, true});
  Install();
  const WorkFolder work;
  ASSERT_FALSE(work.path.empty());
  const std::string installed = work.path + "/installed", script = work.path + "/remove.scr";
  SaveRoot(installed);
  TestRoot::WriteFile(script, "msg yes\nmsg yes\n");
  const std::vector<std::string> removal = {KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", script, "/U"};
  ASSERT_EQ(RunProgram(removal, work.path + "/alone.txt"), 0);
  const std::map<std::string, std::string> alone = Tree(root.Path());

  RestoreRoot(installed);
  const TracedRun whole = RunKilledAt(removal, script, -1);
  if (!whole.traced) GTEST_SKIP() << "this system does not let a process trace its child";
  RestoreRoot(installed);
  // Its boxes take their defaults.
  TestRoot::WriteFile(work.path + "/second.scr", "");
  int second = -2;
  const TracedRun first = RunStoppedAt(removal, script, whole.calls / 2, [&] {
    second = RunProgram({KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", work.path + "/second.scr", "/U"},
                        work.path + "/second.txt", 20);
  });
  EXPECT_EQ(second, 1);
  EXPECT_EQ(TestRoot::ReadFile(work.path + "/second.txt"),
            "** Удаление настроек: Настройки уже удаляет программа настройки, запущенная раньше. Дождитесь окончания "
            "её работы.\n");
  EXPECT_EQ(first.status, 0);
  EXPECT_THAT(Differences(alone, Tree(root.Path())), IsEmpty());
}

// The user's own value of another type than text, which the installation
// replaced, is given back as it was, type and all.
TEST_F(UninstallTest, AUsersValueOfAnotherTypeIsGivenBackAsItWas) {
  WriteUsersData({"USER-A\r\n", false, false});
  const CString config = CString(kWork) + "\\Config";
  ASSERT_EQ(FxRegistry().SetDword(config, "Font", 7, false), 0u);
  Install("Work");
  ASSERT_EQ(harlen::ReadRawValue(config, "Font").type, static_cast<DWORD>(REG_SZ));
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 0);
  const harlen::RawValue font = harlen::ReadRawValue(config, "Font");
  EXPECT_EQ(font.type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(font.bytes, std::string("\x07\0\0\0", 4));
}

// A record that names a base of the user's through a folder link (which the
// user may point elsewhere between the check and the deletion) is not
// followed: the file reached through it stays and the record's line is named.
TEST_F(UninstallTest, ARecordedBaseReachedThroughALinkIsLeft) {
  const std::string own = root.Path() + "/Own/UserData/user.db";
  MakeDatabase(own, "user_rows");
  fs::create_directory_symlink(root.Path() + "/Own", root.Path() + "/w");
  const std::string named = root.Path() + "/w/UserData/user.db";
  ASSERT_EQ(FxSettings().SetString(kRemovalKey, "File1", named.c_str(), false), 0u);
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  EXPECT_TRUE(fs::exists(own));
  ASSERT_FALSE(driver.Boxes().empty());
  EXPECT_THAT(driver.Boxes().back().text, HasSubstr("\nFile1: " + named));
}

// The host's settings folder replaced by a link to another user's: the
// removal reaches the autoload list from the root down, so the other list
// keeps every line, and the removal names it.
TEST_F(UninstallTest, AnAutoloadListBehindALinkedHostFolderIsLeft) {
  Install();
  const std::string other = root.Path() + "/Other/ZWCAD 2011";
  const std::string theirs = "THEIRS\r\n" + ModuleLine("belvik") + "\r\n" + ModuleLine("quorin") + "\r\n";
  TestRoot::WriteFile(other + "/AppAutoLoad.app", theirs);
  const std::string hostSettings = root.Path() + "/AppData/RUDodo/ZWCAD 2011";
  fs::remove_all(hostSettings);
  fs::create_directory_symlink(other, hostSettings);
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  EXPECT_EQ(TestRoot::ReadFile(other + "/AppAutoLoad.app"), theirs);
  ASSERT_FALSE(driver.Boxes().empty());
  EXPECT_THAT(driver.Boxes().back().text, HasSubstr("AppAutoLoad.app : ОШИБКА 5"));
  EXPECT_FALSE(fs::exists(Bases() + "/Data/arm.db"));
}

// An installation and a removal never run at once: the one that comes
// second waits a little, then leaves the work to the first, says which it
// is, and changes nothing.
TEST_F(UninstallTest, AnInstallationAndARemovalExcludeEachOther) {
  {
    const harlen::SetupLock removal(harlen::SetupLock::kRemoval, 0);
    ASSERT_FALSE(removal.Refused());
    EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text,
              "Настройки сейчас удаляет программа настройки, запущенная раньше. Дождитесь окончания её работы и "
              "запустите программу настройки снова.");
    EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), "<missing>");
    EXPECT_FALSE(fs::exists(Bases()));
  }
  Install();
  {
    const harlen::SetupLock installation(harlen::SetupLock::kInstallation, 0);
    ASSERT_FALSE(installation.Refused());
    EXPECT_EQ(harlen::RunHarlen("/U"), 1);
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text,
              "Настройки сейчас устанавливает программа настройки, запущенная раньше. Дождитесь окончания её "
              "работы и запустите программу настройки снова.");
    EXPECT_TRUE(fs::exists(Bases() + "/Data/arm.db"));
    EXPECT_NE(UserString(FxSettings::kModuleKey, "ARM"), "<missing>");
  }
}

// An administrator runs the installation and the removal for a user's root:
// both act as that user. What the installation makes is the user's; the
// removal deletes only what the user could, so a base of theirs in a folder
// of the administrator's, named on record, stays and is named.
TEST_F(UninstallTest, AnAdministratorsRunOnAUsersRootActsWithThatUsersRights) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  constexpr uid_t kUser = 54321;
  WriteUsersData({"USER-A\r\n", false, false});
  const std::string locked = root.Path() + "/Locked/Data/arm.db";
  MakeDatabase(locked, "arm_rows");
  ASSERT_EQ(FxSettings().SetString(kRemovalKey, "File1", locked.c_str(), false), 0u);
  for (const auto& entry : fs::recursive_directory_iterator(root.Path()))
    ASSERT_EQ(lchown(entry.path().c_str(), kUser, kUser), 0) << entry.path();
  ASSERT_EQ(chown(root.Path().c_str(), kUser, kUser), 0);
  ASSERT_EQ(chown((root.Path() + "/Locked/Data").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod((root.Path() + "/Locked/Data").c_str(), 0755), 0);

  const WorkFolder work;
  ASSERT_FALSE(work.path.empty());
  // The scripts are read as the user: root gives them where the user may.
  ASSERT_EQ(chmod(work.path.c_str(), 0755), 0);
  const std::string output = work.path + "/output.txt";
  TestRoot::WriteFile(work.path + "/install.scr", "dlg ok\n");
  TestRoot::WriteFile(work.path + "/remove.scr", "msg yes\nmsg yes\n");
  ASSERT_EQ(RunProgram({KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", work.path + "/install.scr"}, output), 0)
      << TestRoot::ReadFile(output);
  const std::string bases = root.Path() + "/Documents/Kalvex DIVO 1.0";
  for (const std::string& made : {bases + "/Data", bases + "/Data/arm.db", bases + "/Data/gbases.db",
                                  bases + "/UserData", bases + "/UserData/user.db", RecordPath(),
                                  root.UserHive(), root.UserHive() + ".lock", root.Path() + "/registry/setup.lock"}) {
    struct stat info;
    ASSERT_EQ(lstat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_uid, kUser) << made;
  }
  EXPECT_EQ(RunProgram({KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", work.path + "/remove.scr", "/U"},
                       output),
            1);
  EXPECT_THAT(TestRoot::ReadFile(output), HasSubstr(locked + " : ОШИБКА 5"));
  EXPECT_TRUE(fs::exists(locked));
  EXPECT_FALSE(fs::exists(bases + "/Data/arm.db"));
  EXPECT_FALSE(fs::exists(RecordPath()));
}

// A root copied as a whole (cp -a) is a root of its own: the bases its
// installation recorded are the copy's, and its removal deletes nothing
// outside it. A base still named by its absolute path in the original root
// is named and left, and the removal ends 0.
TEST_F(UninstallTest, ACopiedRootWorksOnItsOwnBasesAndItsRemovalStaysInside) {
  Install();
  const WorkFolder work;
  ASSERT_FALSE(work.path.empty());
  const std::string copy = work.path + "/copy", original = Bases() + "/Data/arm.db";
  fs::copy(root.Path(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const std::map<std::string, std::string> originalTree = Tree(root.Path());
  setenv("KALVEX_ROOT", copy.c_str(), 1);
  kvx::ResetRegistry();
  const std::string objects = FxSettings().GetString(FxSettings::kModuleKey, "ARM", "", false).GetString();
  FxSettings().SetString(FxSettings::kModuleKey, "ARM", original.c_str(), false);
  driver.QueueAnswer(IDYES);
  driver.QueueAnswer(IDYES);
  const int status = harlen::RunHarlen("/U");
  const std::vector<kvx::MessageBoxRequest> boxes = driver.Boxes();
  setenv("KALVEX_ROOT", root.Path().c_str(), 1);
  kvx::ResetRegistry();
  EXPECT_EQ(objects, "%KALVEX_ROOT%\\Bases\\Data\\arm.db");
  // Kept and named, as a base the user chose outside the root is: no failure.
  EXPECT_EQ(status, 0);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_THAT(boxes[2].text, HasSubstr("Настройки удалены; базы данных вне корневой папки, для которой запущено "
                                       "удаление, оставлены на месте:\n" + original));
  EXPECT_FALSE(fs::exists(copy + "/Bases/UserData/user.db"));
  EXPECT_FALSE(fs::exists(copy + "/Bases/Data/gbases.db"));
  EXPECT_TRUE(fs::exists(copy + "/Bases/Data/arm.db"));
  EXPECT_THAT(Differences(originalTree, Tree(root.Path())), IsEmpty());
}

}  // namespace
}  // namespace harlentest

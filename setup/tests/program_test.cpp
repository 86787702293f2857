// The whole road through the product folder that `cmake --install` makes:
// the installer's staging, the host's first run, the setup program, the host
// placing a catalog object and a symbol from what was installed, the removal.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <pty.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "access_list.h"
#include "data/testing.h"
#include "fixture.h"
#include "held_lock.h"
#include "local_accounts.h"
#include "host/host.h"
#include "save_checks.h"
#include "win/runas/elfobject.h"
#include "win/product.h"

namespace harlentest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using kvx::test::LocalAccounts;

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome Shell(const std::string& root, const std::string& command) {
  const std::string out = root + "/command.txt";
  Outcome run;
  int raw = std::system((command + " >" + out + " 2>&1").c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = TestRoot::ReadFile(out);
  return run;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The indented block of a page of the sources (the README, a doc) that
// holds the text, its indent taken off: commands as a user copies them.
std::string PageBlock(const std::string& page, const std::string& holding) {
  std::istringstream readme(TestRoot::ReadFile(KVX_SOURCE_DIR "/" + page));
  std::string line, block;
  for (bool more = true; more;) {
    more = static_cast<bool>(std::getline(readme, line));
    if (more && line.compare(0, 4, "    ") == 0) {
      block += line.substr(4) + "\n";
    } else {
      if (block.find(holding) != std::string::npos) return block;
      block.clear();
    }
  }
  ADD_FAILURE() << page << " has no block with " << holding;
  return std::string();
}

std::string ReadmeBlock(const std::string& holding) { return PageBlock("README.md", holding); }

// A block of docs/setup.md's sharing section with the test's folder, group
// and two users in place of the page's.
std::string WithTestsNames(std::string block, const std::string& shared, const std::string& group,
                           const std::string (&users)[2]) {
  for (const auto& [page, test] : std::vector<std::pair<std::string, std::string>>{
           {"/srv/kalvex", shared}, {" kalvex ", " " + group + " "}, {" kalvex\n", " " + group + "\n"},
           {" alice\n", " " + users[0] + "\n"}, {" bob\n", " " + users[1] + "\n"}}) {
    for (size_t at = block.find(page); at != std::string::npos; at = block.find(page, at + test.size()))
      block.replace(at, page.size(), test);
  }
  return block;
}

class ProductTest : public ::testing::Test {
 protected:
  void SetUp() override {
    product = place.Path() + "/product";
    Outcome installed = Shell(root.Path(), "cmake --install " + Quoted(KVX_BUILD_DIR) + " --prefix " + Quoted(product));
    ASSERT_EQ(installed.status, 0) << installed.output;
  }
  // What a system installer writes into the machine hive, as the README's
  // first step does.
  Outcome Stage() {
    return Shell(root.Path(), Quoted(product + "/bin/kalvex-host") + " --root " + Quoted(root.Path()) +
                                  " --stage-install " + Quoted(product));
  }
  Outcome Host(const std::string& script, const std::string& options = "") {
    TestRoot::WriteFile(root.Path() + "/run.scr", script);
    return Shell(root.Path(), Quoted(product + "/bin/kalvex-host") + " --root " + Quoted(root.Path()) + " --script " +
                                  Quoted(root.Path() + "/run.scr") + " " + options);
  }
  std::string AutoLoadList() const { return root.Path() + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app"; }
  Outcome Setup(const std::string& script, const std::string& options = "") {
    TestRoot::WriteFile(root.Path() + "/setup.scr", script);
    return Shell(root.Path(), Quoted(product + "/bin/harlen") + " --root " + Quoted(root.Path()) + " --script " +
                                  Quoted(root.Path() + "/setup.scr") + " " + options);
  }

  // A user's root beside the product, which root's runs act for (README.md's
  // road, as root), staged; `host` is the host's command for it.
  void StageUsersRoot(std::string& user, std::string& host) {
    user = place.Path() + "/home";
    fs::create_directories(user);
    ASSERT_EQ(chown(user.c_str(), 54321, 54321), 0);
    ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
    host = Quoted(product + "/bin/kalvex-host") + " --root " + Quoted(user);
    ASSERT_EQ(Shell(root.Path(), host + " --stage-install " + Quoted(product)).status, 0);
  }

  // The product lies outside the root, as an installed product does: a
  // root holds no folders of its own before it is set up.
  TestRoot place;
  TestRoot root;  // made after `place`, so that KALVEX_ROOT names it
  std::string product;
};

TEST_F(ProductTest, TheProductFolderHoldsEverythingAndFindsItsLibrariesByARelativeRunPath) {
  for (const char* file : {"bin/kalvex-host", "bin/harlen", "lib/libkvx_host.so", "lib/libquorin.so", "lib/libbelvik.so",
                           "lib/liborvana.so", "lib/libferlin.so", "lib/libtamsel.so", "lib/libsylvor.so",
                           "lib/libwendra.so", "DataRO/gbases.db", "DataRO/arm.db", "DataRO/user.db",
                           "DrawSpace/Template/kvxspds.dwt", "KvxExMenu.mns", "Help/Harlen/index.html",
                           "Help/Application/index.html", "Info/gost/index.html", "README.md", "docs/setup.md",
                           "docs/demo.png"})
    EXPECT_TRUE(fs::is_regular_file(product + "/" + file)) << file;
  for (const char* test : {"lib/libkvx_testdialogs.so", "lib/libkvx_belvik_testexplorer.so"})
    EXPECT_FALSE(fs::exists(product + "/" + test)) << test;
  Outcome program = Shell(root.Path(), "readelf -d " + Quoted(product + "/bin/harlen"));
  EXPECT_THAT(program.output, HasSubstr("[$ORIGIN/../lib]"));
  Outcome library = Shell(root.Path(), "readelf -d " + Quoted(product + "/lib/libquorin.so"));
  EXPECT_THAT(library.output, HasSubstr("[$ORIGIN]"));
  EXPECT_EQ(library.output.find(KVX_BUILD_DIR), std::string::npos) << library.output;
  // The template has what drawings of the system use.
  std::string dwt = TestRoot::ReadFile(product + "/DrawSpace/Template/kvxspds.dwt");
  for (const char* name : {"CENTER", "OSEVAYA", "GOST A", "GOST B"}) EXPECT_THAT(dwt, HasSubstr("\n" + std::string(name) + "\n"));
}

// The ELF objects in the folders: the programs and libraries there.
std::vector<std::string> ElfObjects(const std::vector<std::string>& folders) {
  std::vector<std::string> objects;
  for (const std::string& folder : folders) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      char head[4] = {};
      std::ifstream file(entry.path(), std::ios::binary);
      if (entry.is_regular_file() && file.read(head, sizeof head) && std::memcmp(head, "\x7f" "ELF", 4) == 0)
        objects.push_back(entry.path().string());
    }
  }
  return objects;
}

// The loader looks for libraries along a program's or library's run paths:
// an empty or relative folder there is taken from the working folder, which
// may be any user's. Every folder of every run path of the build and of the
// product folder is absolute or the object's own ($ORIGIN).
TEST_F(ProductTest, NoRunPathOfTheBuildOrTheProductNamesAFolderByARelativeName) {
  const std::string build = KVX_BUILD_DIR;
  const std::vector<std::string> objects =
      ElfObjects({build + "/bin", build + "/lib", build + "/tests", product + "/bin", product + "/lib"});
  EXPECT_GE(objects.size(), 40u);
  for (const std::string& object : objects) {
    SCOPED_TRACE(object);
    const int fd = open(object.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    kvx::win::DynamicSection dynamic;
    std::string error;
    EXPECT_TRUE(kvx::win::ReadDynamicSection(fd, &dynamic, &error)) << error;
    close(fd);
    for (const std::vector<std::string>* path : {&dynamic.runpath, &dynamic.rpath}) {
      for (const std::string& folder : *path) {
        EXPECT_TRUE(folder.rfind('/', 0) == 0 || folder.rfind("$ORIGIN", 0) == 0 || folder.rfind("${ORIGIN}", 0) == 0)
            << "\"" << folder << "\"";
      }
    }
  }
}

// Root runs the build's and the product's programs from a folder of a
// user's that holds libraries under the names the programs need: none of
// them is loaded (a library of the user's records whom it ran as), and each
// program does what it does from an empty folder.
TEST_F(ProductTest, AProgramRunFromAUsersFolderLoadsNoLibraryOfIt) {
  const std::string theirs = root.Path() + "/theirs", empty = root.Path() + "/empty", record = root.Path() + "/record";
  fs::create_directories(theirs);
  fs::create_directories(empty);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(theirs.c_str(), 54321, 54321), 0);
  }
  for (const std::string& program : {std::string(KVX_BUILD_DIR) + "/bin/", product + "/bin/"}) {
    for (const char* name : {"harlen", "kalvex-host", "kvx-reg"}) {
      SCOPED_TRACE(program + name);
      const int fd = open((program + name).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      kvx::win::DynamicSection dynamic;
      std::string error;
      ASSERT_TRUE(kvx::win::ReadDynamicSection(fd, &dynamic, &error)) << error;
      close(fd);
      ASSERT_FALSE(dynamic.needed.empty());
      for (const std::string& needed : dynamic.needed) {
        if (needed != "libc.so.6")
          fs::copy_file(KVX_RECORDER, theirs + "/" + needed, fs::copy_options::overwrite_existing);
      }
      auto run = [&](const std::string& folder) {
        return Shell(root.Path(), "cd " + Quoted(folder) + " && KVX_RECORD=" + Quoted(record) + " " +
                                      Quoted(program + name) + " --help");
      };
      const Outcome plain = run(empty), there = run(theirs);
      EXPECT_EQ(there.status, plain.status);
      EXPECT_EQ(there.output, plain.output);
      EXPECT_FALSE(fs::exists(record)) << TestRoot::ReadFile(record);
      fs::remove(record);
    }
  }
}

// Root set up root's own root from root's product folder; then a user may
// write a library that modules need (libkvx_data.so, by an access list
// entry, as a group write would let them): root's host maps it for no
// module, and says why, while the modules that do not need it still load.
TEST_F(ProductTest, ALibraryModulesNeedThatAUserMayWriteIsMappedForNone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root's runs are held to root's files";
  // The product folder out of the root, which the user would otherwise
  // count among the root's changers: the run would be theirs.
  std::string elsewhere = (fs::temp_directory_path() / "kvxproduct-XXXXXX").string();
  ASSERT_NE(mkdtemp(&elsewhere[0]), nullptr);
  ASSERT_EQ(chmod(elsewhere.c_str(), 0755), 0);
  fs::rename(product, elsewhere + "/product");
  product = elsewhere + "/product";
  const std::shared_ptr<void> gone(nullptr, [&](void*) { fs::remove_all(elsewhere); });
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  Outcome setup = Setup("dlg ok\n");
  ASSERT_EQ(setup.status, 0) << setup.output;
  const std::string data = product + "/lib/libkvx_data.so";
  ASSERT_TRUE(kvx::test::GrantWrite(data, kvx::test::kAclUser, 54321)) << "no access lists here";
  Outcome used = Host("menu \"Kalvex/Обозреватель каталога\"\n");
  EXPECT_EQ(used.status, 1);
  EXPECT_THAT(used.output, HasSubstr("Menu group \"KVXEX\" loaded"));
  EXPECT_THAT(used.output, HasSubstr(data + " is not taken: " + data +
                                     ", of user root, can be changed by user 54321 through its access list (" +
                                     product + "/lib/liborvana.so needs it as libkvx_data.so)"));
  EXPECT_EQ(used.output.find("dialog 27"), std::string::npos) << used.output;
}

// Rows of a statement as a list ("; " between rows).
std::vector<std::string> Split(const std::string& rows) {
  std::vector<std::string> out;
  for (size_t start = 0; !rows.empty() && start <= rows.size();) {
    size_t end = rows.find("; ", start);
    if (end == std::string::npos) end = rows.size();
    out.push_back(rows.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// The reference document button of the explorer opens "Info/gost/<a4>": every
// page a row of the shipped databases names is in the product folder, names
// the document the row cites and lists every size of the objects that name it.
TEST_F(ProductTest, EveryReferencePageTheShippedCatalogNamesIsInTheProductFolder) {
  size_t objects = 0;
  for (const char* db : {"gbases", "arm", "user"}) {
    const std::string file = product + "/DataRO/" + db + ".db";
    const std::string named = kvx::testing::Rows(file, "SELECT a0, a2, a4 FROM a210 WHERE a4 <> '' ORDER BY a0");
    for (const std::string& row : Split(named)) {
      const size_t bar = row.find('|'), second = row.rfind('|');
      const std::string object = row.substr(0, bar), standard = row.substr(bar + 1, second - bar - 1);
      const std::string topic = row.substr(second + 1);
      SCOPED_TRACE(std::string(db) + " " + object + " " + topic);
      ++objects;
      const std::string page = product + "/Info/gost/" + topic;
      ASSERT_TRUE(fs::is_regular_file(page));
      const std::string text = TestRoot::ReadFile(page);
      // "ГОСТ Р 21.101-2020, форма 2": the document, without the form's number.
      EXPECT_THAT(text, HasSubstr(standard.substr(0, standard.find(','))));
      for (const std::string& size : Split(kvx::testing::Rows(file, "SELECT a1 FROM a192 WHERE a0 = " + object)))
        EXPECT_THAT(text, HasSubstr(">" + size + "<")) << size;
    }
  }
  EXPECT_GT(objects, 0u);
}

// Every linetype a shipped database names (the items of the catalogs, the
// traits' list of line types) is one the installed template defines: the
// catalog module takes a linetype a drawing lacks from there.
TEST_F(ProductTest, TheTemplateDefinesEveryLinetypeTheShippedDatabasesName) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> dwt =
      kvx::host::ReadDxfFile((product + "/DrawSpace/Template/kvxspds.dwt").c_str(), report);
  ASSERT_NE(dwt, nullptr) << report.error;
  ZcDbLinetypeTable* linetypes = nullptr;
  ASSERT_EQ(dwt->getLinetypeTable(linetypes, ZcDb::kForRead), Zcad::eOk);
  const struct {
    const char* db;
    const char* names;
  } named[] = {
      // "default" is the catalog's word for a line without a linetype of its own.
      {"arm", "SELECT DISTINCT itl FROM a0920 WHERE itl <> 'default'"},
      {"gbases", "SELECT DISTINCT itl FROM a0920 WHERE itl <> 'default'"},
      {"user", "SELECT DISTINCT itl FROM a0920 WHERE itl <> 'default'"},
      {"gbases", "SELECT lnName FROM rnLines"},
  };
  std::set<std::string> checked;
  for (const auto& n : named)
    for (const std::string& name : Split(kvx::testing::Rows(product + "/DataRO/" + n.db + ".db", n.names))) {
      if (name.empty()) continue;
      EXPECT_TRUE(linetypes->has(name.c_str())) << name << ", named in " << n.db << ".db";
      checked.insert(name);
    }
  linetypes->close();
  // The catalog's hidden edges and the traits' axis lines were among them.
  EXPECT_EQ(checked.count("DASHED"), 1u);
  EXPECT_EQ(checked.count("OSEVAYA"), 1u);
}

TEST_F(ProductTest, InstalledThenUsedThenRemovedLeavesNothingOfTheProductBehind) {
  Outcome staged = Stage();
  ASSERT_EQ(staged.status, 0) << staged.output;
  // Before the host ran for this user the setup refuses.
  Outcome refused = Setup("dlg ok\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.output, HasSubstr("** Ошибка: Установка программы проектирования для пользователя не найдена!"));
  Outcome first = Host("");
  ASSERT_EQ(first.status, 0) << first.output;
  const std::string hiveBefore = TestRoot::ReadFile(root.UserHive());

  Outcome setup = Setup("; the defaults\ndlg ok\n");
  ASSERT_EQ(setup.status, 0) << setup.output << TestRoot::ReadFile(root.Path() + "/Documents/Kalvex DIVO/HRLOG.txt");
  EXPECT_THAT(setup.output, HasSubstr("** Завершение установки: Настройки выполнены. Запустите ZWCAD 2011"));

  EXPECT_EQ(FxSettings().GetString(FxSettings::kModuleKey, "RNM.DLL", "", false), CString(product + "/lib/libferlin.so"));
  // Everything is what the setup installed: Belvik and Quorin from the
  // autoload list, Orvana, the explorer and its object properties, the
  // databases, the menu, the profile's template. A symbol, then the I-beam
  // №20 through the menu's explorer, in a new drawing from the template.
  const std::string drawing = root.Path() + "/Drawings/work.dxf";
  fs::create_directories(root.Path() + "/Drawings");
  Outcome used = Host(
      "ncbr\n"
      "dlg ok\n"
      "220,40\n"
      "220,60\n"
      "240,60\n"
      "menu \"Kalvex/Обозреватель каталога\"\n"
      "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\n"
      "dlg ok\n"
      "dlg select 27093 \"№20\"\n"
      "dlg ok\n"
      "100,100\n"
      "200,100\n"  // the jig's turn: along the X axis
      // A second one turned by a typed angle, as an object turned about a
      // rotation point is.
      "menu \"Kalvex/Обозреватель каталога\"\n"
      "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\n"
      "dlg ok\n"
      "dlg select 27093 \"№20\"\n"
      "dlg ok\n"
      "300,100\n"
      "90\n",
      "--save " + Quoted(drawing));
  EXPECT_EQ(used.status, 0) << used.output;
  EXPECT_THAT(used.output, HasSubstr("Menu group \"KVXEX\" loaded from " + product + "/KvxExMenu.mns"));
  const std::string saved = TestRoot::ReadFile(drawing);
  EXPECT_NE(saved.find("\nOSEVAYA\n"), std::string::npos);     // the template's
  // The I-beam (type 200) of size №20 (its record 36), in the front view at
  // full scale, placed at the jig's point without a turn.
  EXPECT_THAT(saved, HasSubstr("\nINSERT\n"));
  EXPECT_THAT(saved, HasSubstr("\n  2\nOBJ200\n 10\n100.0\n 20\n100.0\n 30\n0.0\n1001\nAPP_KALVEX\n"
                               "1071\n221001\n1071\n200\n1071\n36\n1071\n1\n1040\n1.0\n"));
  EXPECT_THAT(saved, HasSubstr("\nOBJ200#1\n 10\n300.0\n 20\n100.0\n 30\n0.0\n 50\n90.0\n1001\nAPP_KALVEX\n"));
  EXPECT_NE(saved.find("\nKVXSYMBREAK\n"), std::string::npos);  // a symbol

  Outcome removed = Setup("msg yes\nmsg yes\n", "/U");
  EXPECT_EQ(removed.status, 0) << removed.output;
  const std::string hive = TestRoot::ReadFile(root.UserHive());
  EXPECT_EQ(hive.find("DORVEK"), std::string::npos) << hive;
  EXPECT_EQ(hive.find("UserVIDU"), std::string::npos) << hive;
  EXPECT_EQ(hive, hiveBefore);
  // The host had no autoload list: the one the setup made goes, as does its record.
  EXPECT_FALSE(fs::exists(root.Path() + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app"));
  EXPECT_FALSE(fs::exists(root.Path() + "/Documents/Kalvex DIVO/install.log"));
  EXPECT_EQ(TestRoot::ReadFile(drawing), saved);
  EXPECT_FALSE(fs::exists(root.Path() + "/Documents/Kalvex DIVO 1.0/Data/arm.db"));
  EXPECT_FALSE(fs::exists(root.Path() + "/Documents/Kalvex DIVO 1.0/UserData/user.db"));
  // The host runs on as before the installation.
  Outcome after = Host("");
  EXPECT_EQ(after.status, 0) << after.output;
}

// A store of the catalog into the user base: the explorer's new group.
std::string NewGroupScript(const std::string& name) {
  return "menu \"Kalvex/Обозреватель каталога\"\ndlg click 27000 \"Типовые решения\"\ndlg click 27082\n"
         "dlg set 27131 \"" + name + "\"\ndlg key 27131 return\ndlg cancel\n";
}

// A base's schema as SQLite reads it, whatever text made it: its entries,
// every table's columns and every table's indexes.
std::string SchemaOf(const std::string& path) {
  return kvx::testing::Rows(path, "SELECT type, name, tbl_name FROM sqlite_master ORDER BY name") + "\n" +
         kvx::testing::Rows(path, "SELECT m.name, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk FROM sqlite_master m, "
                                  "pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY m.name, p.cid") + "\n" +
         kvx::testing::Rows(path, "SELECT m.name, l.name, l.\"unique\", i.name FROM sqlite_master m, "
                                  "pragma_index_list(m.name) l, pragma_index_info(l.name) i WHERE m.type = 'table' "
                                  "ORDER BY m.name, l.name, i.seqno");
}

// The bases of a root an earlier setup made lack the table of keys given
// (a000), which the catalog keeps since, and the user's base the index that
// keeps an object a favourite once, and it holds one favourite twice; the
// user's groups are in them. The setup run again over it, as the README
// runs it, adds the table to each base and the index to the user's, the
// favourite kept once, says so in its log and ends complete with every
// other row kept. The
// host's first store adds it too where the setup has not yet: run after
// that, the setup finds nothing to add to that base. Either way every base
// reads as the product's copy does, and the host stores into it.
TEST_F(ProductTest, TheSetupOverARootOfAnOlderSchemaBringsItsBasesUpToDateAsTheHostDoes) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  Outcome setup = Setup("dlg ok\n");
  ASSERT_EQ(setup.status, 0) << setup.output;
  const std::string bases = root.Path() + "/Documents/Kalvex DIVO 1.0";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"gbases", "Data"}, {"arm", "Data"}, {"user", "UserData"}};
  auto file = [&](const std::pair<std::string, std::string>& base) {
    return bases + "/" + base.second + "/" + base.first + ".db";
  };
  Outcome stored = Host(NewGroupScript("Колонны"));
  ASSERT_EQ(stored.status, 0) << stored.output;
  for (const auto& base : files) kvx::testing::RunScript(file(base), "DROP TABLE a000;");
  kvx::testing::RunScript(file(files[2]), "DROP INDEX a220_favourite; "
                                          "INSERT INTO a220 (a0, b0) VALUES (16777300, 1000000), (16777300, 1000000);");
  const std::string earlier = place.Path() + "/earlier", log = root.Path() + "/Documents/Kalvex DIVO/HRLOG.txt";
  fs::copy(bases, earlier, fs::copy_options::recursive);
  for (const bool hostFirst : {false, true}) {
    SCOPED_TRACE(hostFirst ? "the host's store first" : "the setup first");
    fs::remove_all(bases);
    fs::copy(earlier, bases, fs::copy_options::recursive);
    if (hostFirst) {
      Outcome first = Host(NewGroupScript("Фермы"));
      ASSERT_EQ(first.status, 0) << first.output;
    }
    std::map<std::string, std::string> held;
    for (const auto& base : files) held[base.first] = WholeBase(file(base), {"a000", "a220"});
    const size_t logged = TestRoot::ReadFile(log).size();
    Outcome again = Setup("dlg ok\n");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_THAT(again.output, HasSubstr("** Завершение установки: Настройки выполнены. Запустите ZWCAD 2011"));
    const std::string lines = TestRoot::ReadFile(log).substr(logged);
    for (const auto& base : files) {
      SCOPED_TRACE(base.first);
      const std::string shown = root.Path() + "/Documents\\Kalvex DIVO 1.0\\" + base.second + "\\" + base.first + ".db";
      const bool updated = !(hostFirst && base.first == "user");
      EXPECT_EQ(lines.find("\r\nФайл " + shown + " : обновление - добавлена таблица a000 (строк копии продукта: 0)\r\n"
                           "Файл " + shown + " : обновление - добавлен индекс a000_key\r\n") != std::string::npos,
                updated)
          << lines;
      if (base.first == "user") {
        EXPECT_EQ(lines.find("Файл " + shown + " : обновление - добавлен индекс a220_favourite (убраны повторы строк "
                             "таблицы a220: 1)\r\n") != std::string::npos,
                  updated)
            << lines;
      }
      EXPECT_THAT(lines, HasSubstr(" Регистрация файла " + shown + " : ОК "));
      EXPECT_EQ(WholeBase(file(base), {"a000", "a220"}), held[base.first]);
      EXPECT_EQ(SchemaOf(file(base)), SchemaOf(product + "/DataRO/" + base.first + ".db"));
    }
    EXPECT_EQ(kvx::testing::Rows(file(files[2]), "SELECT a0, b0, count(*) FROM a220 GROUP BY a0, b0"),
              "16777300|1000000|1");
    Outcome next = Host(NewGroupScript("Балки"));
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(kvx::testing::Rows(file(files[2]), "SELECT a1 FROM a718 ORDER BY ia"),
              std::string("Мои объекты; Колонны; ") + (hostFirst ? "Фермы; " : "") + "Балки");
  }
}

// The setup on a root whose host ran but that no installer staged refuses
// before it writes anything, naming the staging step.
TEST_F(ProductTest, TheSetupWithoutAStagingRefusesBeforeItWritesAndNamesTheStaging) {
  ASSERT_EQ(Host("").status, 0);
  const std::string hive = TestRoot::ReadFile(root.UserHive());
  const Outcome setup = Setup("dlg ok\n");
  EXPECT_EQ(setup.status, 1);
  EXPECT_THAT(setup.output, HasSubstr("** Ошибка установки: Установка невозможна: установка программы не подготовлена, "
                                      "реестр компьютера не называет папку продукта (\"rootfolder\"). Её записывает "
                                      "установщик, для этой корневой папки: " + product + "/bin/kalvex-host --root " +
                                      root.Path() + " --stage-install " + product));
  EXPECT_EQ(TestRoot::ReadFile(root.UserHive()), hive);
  EXPECT_FALSE(fs::exists(root.Path() + "/Documents")) << setup.output;
  EXPECT_FALSE(fs::exists(root.Path() + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app"));
}

// Set up with both database folders in a folder of the user's own, an object
// stored into a new group, the setup run again taking its defaults (ok at
// the console as the README says, and a script's ok): the dialog starts from
// what is registered, so the registry, the profile the user chose (or the
// one the first run made) and the catalog are what they were, byte for
// byte, and no fresh bases are made anywhere.
TEST_F(ProductTest, TheSetupRunAgainKeepsTheUsersBasesProfileAndCatalog) {
  const std::string mine = place.Path() + "/мои-базы";
  const std::string drawing = place.Path() + "/column.dxf";
  // Two lines the store takes as the object's front view.
  TestRoot::WriteFile(drawing, "  0\nSECTION\n  2\nENTITIES\n"
                               "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n100.0\n 21\n0.0\n 31\n0.0\n"
                               "  0\nLINE\n  8\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n0.0\n 21\n60.0\n 31\n0.0\n"
                               "  0\nENDSEC\n  0\nEOF\n");
  const std::string folders = "dlg click 1015\ndlg choose \"" + mine + "\"\ndlg click 1016\ndlg choose \"" + mine + "\"\n";
  const struct {
    const char* what;
    std::string folder, setup, profile;
  } roads[] = {
      {"the issue's road", root.Path(), folders + "dlg ok\n", "UserVIDU"},
      {"a profile of the user's own", place.Path() + "/второй корень",
       folders + "dlg set 1008 \"Мой профиль\"\ndlg ok\n", "Мой профиль"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    fs::remove_all(mine);
    fs::create_directories(mine);
    fs::create_directories(road.folder);
    const std::string at = " --root " + Quoted(road.folder), bin = Quoted(product + "/bin/");
    auto script = [&](const std::string& name, const std::string& lines) {
      TestRoot::WriteFile(place.Path() + "/" + name, lines);
      return " --script " + Quoted(place.Path() + "/" + name);
    };
    ASSERT_EQ(Shell(place.Path(), bin + "kalvex-host" + at + " --stage-install " + Quoted(product)).status, 0);
    ASSERT_EQ(Shell(place.Path(), bin + "kalvex-host" + at + " --script /dev/null").status, 0);
    const Outcome setup = Shell(place.Path(), bin + "harlen" + at + script("setup.scr", road.setup));
    ASSERT_EQ(setup.status, 0) << setup.output;
    // The explorer's page of the user base, then what the user does there.
    auto explorer = [&](const std::string& options, const char* name, const std::string& lines) {
      return Shell(place.Path(), bin + "kalvex-host" + at + options +
                                     script(name, "menu \"Kalvex/Обозреватель каталога\"\n"
                                                  "dlg click 27000 \"Типовые решения\"\n" + lines));
    };
    const Outcome stored = explorer(" --open " + Quoted(drawing), "store.scr",
                                    "dlg select 27131 \"Мои объекты\"\n"
                                    "dlg click 27082\n"
                                    "dlg set 27131 \"Колонны\"\n"
                                    "dlg key 27131 return\n"
                                    "dlg click 27084\n"
                                    "W\n-10,-40\n140,70\n\n"
                                    "dlg select 23001 \"Мои объекты/Колонны\"\n"
                                    "dlg set 23008 \"Колонна К-1\"\n"
                                    "dlg click 23010\n"
                                    "dlg ok\n");
    ASSERT_EQ(stored.status, 0) << stored.output;
    ASSERT_THAT(stored.output, HasSubstr("Объект сохранен в базе данных"));

    const std::string hive = TestRoot::ReadFile(road.folder + "/registry/user.reg");
    for (const char* base : {"Data\\\\gbases.db", "Data\\\\arm.db", "UserData\\\\user.db"})
      EXPECT_NE(hive.find("=\"" + mine + "\\\\" + base + "\"\n"), std::string::npos) << base;
    EXPECT_NE(hive.find("[HKEY_CURRENT_USER\\Software\\RUDodo\\ZWCAD 2011\\Profiles]\n@=\"" + road.profile + "\"\n"),
              std::string::npos);
    std::map<std::string, std::string> bases;
    for (const char* base : {"/Data/gbases.db", "/Data/arm.db", "/UserData/user.db"})
      bases[base] = TestRoot::ReadFile(mine + base);
    const struct {
      const char* how;
      std::string command;
    } again[] = {
        {"ok, then Enter, at the console", "printf 'ok\\n\\n' | " + bin + "harlen" + at},
        {"a script's ok", bin + "harlen" + at + script("again.scr", "dlg ok\n")},
    };
    for (const auto& run : again) {
      SCOPED_TRACE(run.how);
      const Outcome setupAgain = Shell(place.Path(), run.command);
      EXPECT_EQ(setupAgain.status, 0) << setupAgain.output;
      EXPECT_THAT(setupAgain.output, HasSubstr("Настройки выполнены"));
      EXPECT_THAT(setupAgain.output, Not(HasSubstr("Запрос замены базы данных")));
      EXPECT_TRUE(TestRoot::ReadFile(road.folder + "/registry/user.reg") == hive) << "the registry changed";
      for (const auto& [base, bytes] : bases) EXPECT_TRUE(TestRoot::ReadFile(mine + base) == bytes) << base;
      EXPECT_FALSE(fs::exists(road.folder + "/Documents/Kalvex DIVO 1.0"));
    }
    // The catalog shows the group and its object as stored.
    const Outcome listed =
        explorer("", "list.scr", "dlg select 27131 \"Мои объекты/Колонны/Колонна К-1\"\ndlg show\ndlg cancel\n");
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_THAT(listed.output, HasSubstr("- \"Колонны\"\n              \"Колонна К-1\" [selected]"));
  }
}

// The Params section of a hive file, as the registry saved it.
std::string ParamsSection(const std::string& hive) {
  const std::string head = "[HKEY_CURRENT_USER\\Software\\DORVEK Software\\KVX\\Params]\n";
  const size_t at = hive.find(head);
  if (at == std::string::npos) return "<no Params>";
  return hive.substr(at, hive.find("\n[", at + head.size()) - at);
}

// The user moved the folder of their bases between two setups (mv
// ~/мои-базы ~/архив/). The defaults, at the console, make no fresh bases
// at the old place and end 1, naming the missing bases; the dialog pointed
// at the new place and Yes to both questions registers the moved bases as
// they are, and the catalog finds the user's object in them.
TEST_F(ProductTest, TheSetupAfterTheUserMovedTheirBasesNamesThemAndNeverCallsMissingBasesComplete) {
  const std::string mine = place.Path() + "/мои-базы", moved = place.Path() + "/архив/мои-базы";
  fs::create_directories(mine);
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  const std::string folders = "dlg click 1015\ndlg choose \"" + mine + "\"\ndlg click 1016\ndlg choose \"" + mine + "\"\n";
  Outcome first = Setup(folders + "dlg ok\n");
  ASSERT_EQ(first.status, 0) << first.output;
  kvx::testing::RunScript(mine + "/UserData/user.db", "CREATE TABLE mine (what TEXT); INSERT INTO mine VALUES ('К-1');");
  std::map<std::string, std::string> bases;
  for (const char* base : {"/Data/gbases.db", "/Data/arm.db", "/UserData/user.db"})
    bases[base] = TestRoot::ReadFile(mine + base);
  fs::create_directories(place.Path() + "/архив");
  ASSERT_EQ(Shell(root.Path(), "mv " + Quoted(mine) + " " + Quoted(place.Path() + "/архив/")).status, 0);
  const std::string hive = TestRoot::ReadFile(root.UserHive());

  const Outcome defaults =
      Shell(root.Path(), "printf 'ok\\n\\n\\n\\n' | " + Quoted(product + "/bin/harlen") + " --root " + Quoted(root.Path()));
  EXPECT_EQ(defaults.status, 1) << defaults.output;
  EXPECT_THAT(defaults.output, HasSubstr("< " + mine + "/Data/arm.db > - файла нет (перенесён или удалён)"));
  EXPECT_THAT(defaults.output, HasSubstr("Создать новые пустые базы в папке < " + mine + " >?"));
  EXPECT_THAT(defaults.output, HasSubstr("Зарегистрированной базы < " + mine + "/UserData/user.db > нет на месте."));
  EXPECT_THAT(defaults.output, Not(HasSubstr("Настройки выполнены.")));
  EXPECT_FALSE(fs::exists(mine)) << "fresh bases at the old place";
  EXPECT_TRUE(TestRoot::ReadFile(root.UserHive()) == hive) << "the registry changed";
  EXPECT_THAT(TestRoot::ReadFile(root.Path() + "/Documents/Kalvex DIVO/HRLOG.txt"),
              HasSubstr(" ! Зарегистрированная база ARM < " + mine + "/Data/arm.db > не найдена и оставлена"));

  const std::string there = "dlg click 1015\ndlg choose \"" + moved + "\"\ndlg click 1016\ndlg choose \"" + moved + "\"\n";
  const Outcome repointed = Setup(there + "dlg ok\nmsg yes\nmsg yes\n");
  EXPECT_EQ(repointed.status, 0) << repointed.output;
  EXPECT_THAT(repointed.output, HasSubstr("Зарегистрировать вместо них базы в папке < " + moved + " >?"));
  const std::string after = TestRoot::ReadFile(root.UserHive());
  for (const char* base : {"Data\\\\gbases.db", "Data\\\\arm.db", "UserData\\\\user.db"})
    EXPECT_NE(after.find("=\"" + moved + "\\\\" + base + "\"\n"), std::string::npos) << base << after;
  EXPECT_EQ(ParamsSection(after), ParamsSection(hive));
  for (const auto& [base, bytes] : bases) EXPECT_TRUE(TestRoot::ReadFile(moved + base) == bytes) << base;
  EXPECT_FALSE(fs::exists(mine));
}

// A text as the hive file spells it: each "\\" doubled.
std::string InHive(const std::string& text) {
  std::string spelled;
  for (char c : text) spelled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return spelled;
}

// What the product folder adds to a search path (docs/setup.md).
std::string ProductSearchPath(const std::string& folder) {
  std::string text;
  for (const char* below : {"", "DrawSpace\\Patterns", "DrawSpace\\Lines", "DrawSpace\\Template", "UI\\tbar"})
    text += folder + below + ";";
  return text;
}

// The product folder a user was set up from is moved (`mv ~/kalvex
// ~/new/kalvex`), or the user builds a newer one in another clone, or takes
// the administrator's product as docs/setup.md's sharing section says; they
// stage their root again from the new folder and run the setup again.
// Whether the old folder is gone or still there, the setup ends 0 and the
// user's registry names nothing of the old folder; the user's own module on
// the autoload list and their own search path stay where they stood; and
// the host run from the new product ends 0 with the symbol saved, the menu
// and the modules of the new product alone loaded. The sharing section's
// script, run again, changes nothing and ends 0.
TEST_F(ProductTest, TheSetupAgainFromAnotherProductFolderLeavesOneWorkingInstallation) {
  const std::string mine = place.Path() + "/мои модули/libмой.so", templates = place.Path() + "/мои шаблоны";
  fs::create_directories(fs::path(mine).parent_path());
  fs::copy_file(KVX_TEST_PLUGIN, mine);
  fs::create_directories(templates);
  const std::string shared = place.Path() + "/общие базы";
  fs::create_directories(shared);
  // docs/setup.md's block for a user of the administrator's product, with
  // the test's shared folder; its first line makes the root, which is there.
  std::string sharing = PageBlock("docs/setup.md", "shared-bases.scr");
  ASSERT_EQ(sharing.rfind("mkdir ~/kalvex-root\n", 0), 0u) << sharing;
  sharing.erase(0, sharing.find('\n') + 1);
  for (size_t at = sharing.find("/srv/kalvex"); at != std::string::npos; at = sharing.find("/srv/kalvex", at))
    sharing.replace(at, 11, shared);
  const std::string symbol = "ncbr\ndlg ok\n220,40\n220,60\n240,60\n";
  const struct {
    const char* what;
    std::string old, now;  // the product folders below `place`
    std::string move;      // how the old one goes, or ""
    bool administrators;   // the sharing section's block, else the staging and `dlg ok`
  } roads[] = {
      {"(a) the folder moved, the old one gone", "/kalvex/out/product", "/new/kalvex/out/product",
       "mkdir new && mv kalvex new/kalvex", false},
      {"(b) a newer build in another clone, the old one still there", "/kalvex/out/product",
       "/kalvex-2/out/product", "", false},
      {"(c) the administrator's product, the user's own still there", "/kalvex/out/product", "/opt/kalvex", "", true},
  };
  for (size_t i = 0; i < std::size(roads); ++i) {
    const auto& road = roads[i];
    SCOPED_TRACE(road.what);
    for (const char* earlier : {"/kalvex", "/new", "/kalvex-2", "/opt"}) fs::remove_all(place.Path() + earlier);
    const std::string home = place.Path() + "/home-" + std::to_string(i), at = home + "/kalvex-root";
    const std::string old = place.Path() + road.old, now = place.Path() + road.now;
    const std::string list = at + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app";
    fs::create_directories(fs::path(old).parent_path());
    ASSERT_EQ(Shell(place.Path(), "cp -a " + Quoted(product) + " " + Quoted(old)).status, 0);
    // The user's own list, with a module of theirs.
    TestRoot::WriteFile(list, mine + "\r\n");
    TestRoot::WriteFile(home + "/symbol.scr", symbol);
    TestRoot::WriteFile(home + "/again.scr", "dlg ok\n");
    TestRoot::WriteFile(home + "/answers.txt", "ok\n\n");
    auto steps = [&](const std::string& folder, const std::string& commands) {
      TestRoot::WriteFile(home + "/steps.sh", commands);
      return Shell(place.Path(), "cd " + Quoted(folder) + " && HOME=" + Quoted(home) + " bash -e " +
                                     Quoted(home + "/steps.sh") + " <" + Quoted(home + "/answers.txt"));
    };
    const std::string use = "bin/kalvex-host --root ~/kalvex-root --script ~/symbol.scr --save ~/plan.dxf\n";
    const Outcome first = steps(old, "bin/kalvex-host --root ~/kalvex-root --stage-install .\n"
                                     "bin/kalvex-host --root ~/kalvex-root --script /dev/null\n"
                                     "bin/kvx-reg --root ~/kalvex-root 'Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default\\Config' "
                                     "SRCHPATH sz " + Quoted(templates) + "\n"
                                     "bin/harlen --root ~/kalvex-root\n" + use);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_THAT(first.output, HasSubstr("Menu group \"KVXEX\" loaded from " + old + "/KvxExMenu.mns"));

    if (!road.move.empty()) ASSERT_EQ(Shell(place.Path(), "cd " + Quoted(place.Path()) + " && " + road.move).status, 0);
    else ASSERT_EQ(Shell(place.Path(), "mkdir -p " + Quoted(fs::path(now).parent_path().string()) + " && cp -a " +
                                           Quoted(product) + " " + Quoted(now)).status, 0);
    ASSERT_EQ(fs::exists(old), road.move.empty());
    const Outcome again =
        steps(now, road.administrators ? sharing
                                       : "bin/kalvex-host --root ~/kalvex-root --stage-install .\n"
                                         "bin/harlen --root ~/kalvex-root --script ~/again.scr\n");
    EXPECT_EQ(again.status, 0) << again.output << TestRoot::ReadFile(home + "/kalvex-root/Documents/Kalvex DIVO/HRLOG.txt");
    EXPECT_THAT(again.output, HasSubstr("** Завершение установки: Настройки выполнены."));
    // Set up before with the main bases in the documents, the user is asked
    // whether to take the shared ones, and the script's last line says Yes.
    if (road.administrators) {
      EXPECT_THAT(again.output, HasSubstr("** Запрос замены базы данных: Основные базы данных уже зарегистрированы:"));
      EXPECT_THAT(again.output, HasSubstr("НЕТ - Оставить зарегистрированные базы [Yes]"));
    }
    const std::string hive = TestRoot::ReadFile(at + "/registry/user.reg");
    EXPECT_EQ(hive.find(old + "/"), std::string::npos) << hive;
    EXPECT_THAT(hive, HasSubstr("\"SRCHPATH\"=\"" + InHive(templates + ";" + ProductSearchPath(now + "/")) + "\"\n"));
    EXPECT_EQ(TestRoot::ReadFile(list),
              mine + "\r\n" + now + "/lib/libbelvik.so\r\n" + now + "/lib/libquorin.so\r\n");

    const Outcome used = steps(now, use);
    EXPECT_EQ(used.status, 0) << used.output;
    EXPECT_THAT(used.output, HasSubstr("Menu group \"KVXEX\" loaded from " + now + "/KvxExMenu.mns"));
    EXPECT_THAT(used.output, Not(HasSubstr("Cannot load module")));
    EXPECT_THAT(used.output, Not(HasSubstr("already registered")));
    EXPECT_THAT(TestRoot::ReadFile(home + "/plan.dxf"), HasSubstr("\nKVXSYMBREAK\n"));

    if (road.administrators) {
      // The main bases are the shared ones; the script again, twice, asks
      // nothing, changes nothing and ends 0.
      EXPECT_THAT(hive, HasSubstr("\"ARM\"=\"" + InHive(shared + "\\Data\\arm.db") + "\"\n"));
      for (int run = 2; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const Outcome rerun = steps(now, "bin/harlen --root ~/kalvex-root --script ~/shared-bases.scr\n");
        EXPECT_EQ(rerun.status, 0) << rerun.output;
        EXPECT_THAT(rerun.output, Not(HasSubstr("Запрос замены базы данных")));
        EXPECT_TRUE(TestRoot::ReadFile(at + "/registry/user.reg") == hive) << "the registry changed";
      }
    }
  }
}

// docs/setup.md's scripted re-point to shared bases (`dlg click 1015`, `dlg
// choose "<folder>"`, `dlg ok`, `msg yes if asked`), as its sharing section
// writes it: the block sets up a fresh root, where nothing asks, with status
// 0; the script run again a second and a third time on the complete setup
// asks nothing, changes nothing and ends 0. A plain `msg yes` in its place
// fails each of those runs, naming the question that was not asked.
TEST_F(ProductTest, TheSharingSectionsScriptSetsUpAFreshRootAndRunsAgainAndAgain) {
  const std::string home = place.Path() + "/home", shared = place.Path() + "/общие базы";
  fs::create_directories(home);
  fs::create_directories(shared);
  std::string block = PageBlock("docs/setup.md", "shared-bases.scr");
  ASSERT_THAT(block, HasSubstr("dlg ok\\nmsg yes if asked\\n' >~/shared-bases.scr\n"));
  for (size_t at = block.find("/srv/kalvex"); at != std::string::npos; at = block.find("/srv/kalvex", at))
    block.replace(at, 11, shared);
  const std::string harlen = block.substr(block.rfind("bin/harlen"));
  auto run = [&](const std::string& commands) {
    TestRoot::WriteFile(home + "/steps.sh", commands);
    return Shell(place.Path(), "cd " + Quoted(product) + " && HOME=" + Quoted(home) + " bash -e " +
                                   Quoted(home + "/steps.sh") + " </dev/null");
  };
  const Outcome fresh = run(block);
  ASSERT_EQ(fresh.status, 0) << fresh.output;
  EXPECT_THAT(fresh.output, HasSubstr("** Завершение установки: Настройки выполнены."));
  EXPECT_THAT(fresh.output, Not(HasSubstr("Запрос замены базы данных")));
  const std::string hive = TestRoot::ReadFile(home + "/kalvex-root/registry/user.reg");
  EXPECT_THAT(hive, HasSubstr("\"ARM\"=\"" + InHive(shared + "\\Data\\arm.db") + "\"\n"));
  for (int again = 2; again <= 3; ++again) {
    SCOPED_TRACE("run " + std::to_string(again));
    const Outcome rerun = run(harlen);
    EXPECT_EQ(rerun.status, 0) << rerun.output;
    EXPECT_THAT(rerun.output, HasSubstr("** Завершение установки: Настройки выполнены."));
    EXPECT_TRUE(TestRoot::ReadFile(home + "/kalvex-root/registry/user.reg") == hive) << "the registry changed";
  }
  // The answer the page gave before, which expects a question on every run.
  TestRoot::WriteFile(home + "/shared-bases.scr",
                      "dlg click 1015\ndlg choose \"" + shared + "\"\ndlg ok\nmsg yes\n");
  const Outcome plain = run(harlen);
  EXPECT_EQ(plain.status, 1) << plain.output;
  EXPECT_THAT(plain.output, HasSubstr("harlen: msg yes: no question was asked here"));
}

// The user sets their options in "Kalvex/Настройка" (dimensions by DIMSCALE
// 4, 2 decimals), then runs the setup again and takes its defaults: every
// value they set stays, the Params key is as they left it.
TEST_F(ProductTest, TheSetupRunAgainKeepsWhatTheUserSetInTheSettings) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  ASSERT_EQ(Setup("dlg ok\n").status, 0);
  const Outcome set = Host("menu \"Kalvex/Настройка\"\n"
                           "dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"\n"
                           "dlg set 12022 \"2\"\n"
                           "dlg click 12006\n"
                           "dlg select 12007 \"Параметры объектов из базы данных/Масштабирование обозначений размеров и "
                           "символов\"\n"
                           "dlg check 12024\n"
                           "dlg set 12026 \"4\"\n"
                           "dlg click 12006\n"
                           "dlg click 8\n");
  ASSERT_EQ(set.status, 0) << set.output;
  const std::string hive = TestRoot::ReadFile(root.UserHive()), params = ParamsSection(hive);
  for (const char* value : {"\"Roundz\"=dword:00000002\n", "\"SzDscale\"=dword:00000001\n", "\"DDIMSCALE\"=\"4"})
    ASSERT_THAT(params, HasSubstr(value));
  const Outcome again = Setup("dlg ok\n");
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(ParamsSection(TestRoot::ReadFile(root.UserHive())), params);
  EXPECT_TRUE(TestRoot::ReadFile(root.UserHive()) == hive) << "the registry changed";
  EXPECT_THAT(TestRoot::ReadFile(root.Path() + "/Documents/Kalvex DIVO/HRLOG.txt"),
              HasSubstr("Добавление параметров программы : ОК (все значения оставлены как есть)"));
}

// A root set up, then copied with `cp -a`, and another moved: each one's
// setup writes the template into its own installation folder and leaves the
// original root as it was.
TEST_F(ProductTest, ACopiedOrMovedRootsSetupWorksOnItsOwnFiles) {
  const std::string first = place.Path() + "/корень", copy = place.Path() + "/копия",
                    moved = place.Path() + "/перенесён";
  const std::string bin = Quoted(product + "/bin/");
  const std::string templ = "/Programs/ZWCAD 2011/Template/KVXSPDS.dwt";
  auto setup = [&](const std::string& at) {
    TestRoot::WriteFile(place.Path() + "/ok.scr", "dlg ok\n");
    return Shell(place.Path(), bin + "harlen --root " + Quoted(at) + " --script " + Quoted(place.Path() + "/ok.scr"));
  };
  auto tree = [](const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().extension() != ".lock")
        files[entry.path().string()] = TestRoot::ReadFile(entry.path().string());
    return files;
  };
  fs::create_directories(first);
  ASSERT_EQ(Shell(place.Path(), bin + "kalvex-host --root " + Quoted(first) + " --stage-install " + Quoted(product)).status, 0);
  EXPECT_THAT(TestRoot::ReadFile(first + "/registry/machine.reg"),
              HasSubstr("\"Location\"=\"%KALVEX_ROOT%\\\\Programs\\\\ZWCAD 2011\\\\\"\n"));
  ASSERT_EQ(Shell(place.Path(), bin + "kalvex-host --root " + Quoted(first) + " --script /dev/null").status, 0);
  Outcome made = setup(first);
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_TRUE(fs::exists(first + templ));
  ASSERT_EQ(Shell(place.Path(), "cp -a " + Quoted(first) + " " + Quoted(copy)).status, 0);
  ASSERT_EQ(Shell(place.Path(), "cp -a " + Quoted(first) + " " + Quoted(place.Path() + "/было")).status, 0);
  ASSERT_EQ(Shell(place.Path(), "mv " + Quoted(place.Path() + "/было") + " " + Quoted(moved)).status, 0);
  fs::remove(first + templ);
  const std::map<std::string, std::string> original = tree(first);
  for (const std::string& other : {copy, moved}) {
    SCOPED_TRACE(other);
    fs::remove(other + templ);
    const std::string hive = TestRoot::ReadFile(other + "/registry/user.reg");
    const Outcome run = setup(other);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(TestRoot::ReadFile(other + templ), TestRoot::ReadFile(product + "/DrawSpace/Template/kvxspds.dwt"));
    EXPECT_TRUE(TestRoot::ReadFile(other + "/registry/user.reg") == hive) << "the registry changed";
    EXPECT_TRUE(tree(first) == original) << "the original root changed";
    // The host of the root starts new drawings from that template.
    const Outcome host = Shell(place.Path(), bin + "kalvex-host --root " + Quoted(other) + " --script /dev/null");
    EXPECT_EQ(host.status, 0) << host.output;
  }
  EXPECT_FALSE(fs::exists(first + templ));
}

// A removal nobody answers keeps what the user made: a script without `msg`
// lines, or Enter at each question at the terminal, deletes neither the
// user objects base nor the profile the setup made (the user's settings are
// in it since). The question names the base as the system spells it, and a
// script run shows which answer each question took.
TEST_F(ProductTest, ARemovalNobodyAnswersKeepsTheUsersBaseAndProfile) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  const std::string base = root.Path() + "/Documents/Kalvex DIVO 1.0/UserData/user.db";
  const std::string harlen = Quoted(product + "/bin/harlen") + " --root " + Quoted(root.Path());
  const struct {
    const char* how;
    std::string removal;
    std::string told;  // how the question and its answer show
  } runs[] = {
      {"a script without answers", harlen + " --script /dev/null /U",
       "** Запрос удаления базы данных: Удалить базу объектов пользователя:< " + base +
           " >? \n ДА - Удалить, \n НЕТ - Файл пользовательских объектов не будет удален [No, by default]"},
      {"Enter at the terminal", "printf '\\n\\n' | " + harlen + " /U", "answers: yes no*"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.how);
    ASSERT_EQ(Setup("dlg ok\n").status, 0);
    kvx::testing::RunScript(base, "CREATE TABLE IF NOT EXISTS mine (what TEXT); INSERT INTO mine VALUES ('my objects');");
    const std::string objects = TestRoot::ReadFile(base);
    const Outcome removed = Shell(root.Path(), run.removal);
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_THAT(removed.output, HasSubstr(run.told));
    EXPECT_EQ(removed.output.find("%KALVEX_ROOT%"), std::string::npos) << removed.output;
    EXPECT_TRUE(TestRoot::ReadFile(base) == objects) << "the user's objects are gone";
    const std::string hive = TestRoot::ReadFile(root.UserHive());
    EXPECT_NE(hive.find("Profiles\\UserVIDU]"), std::string::npos) << hive;
    EXPECT_EQ(hive.find("DORVEK Software\\KVX\\modz11"), std::string::npos) << hive;
    EXPECT_FALSE(fs::exists(root.Path() + "/Documents/Kalvex DIVO 1.0/Data/arm.db"));
  }
}

// The user base in a folder beside the root, chosen with the dialog's
// browser (`dlg click 1016`, `dlg choose "…/мои-базы"`): `harlen /U`
// deletes nothing outside the root, so it asks nothing about that base and
// its closing box names it as kept. A script that answers Yes to every
// question finds no question about the base: its second `msg yes` is told
// that no question was asked, and the run fails, so that no script takes the
// base for deleted; `msg yes if asked` ends 0. The base stays byte for byte.
TEST_F(ProductTest, ARemovalAsksNothingAboutAUserBaseBesideTheRootAndNamesItAsKept) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  const std::string mine = place.Path() + "/мои-базы", base = mine + "/UserData/user.db";
  fs::create_directories(mine);
  const struct {
    const char* removal;
    int status;
    bool toldUnasked;
  } runs[] = {
      {"msg yes\nmsg yes\n", 1, true},
      {"msg yes if asked\nmsg yes if asked\n", 0, false},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.removal);
    const Outcome setup = Setup("dlg click 1016\ndlg choose \"" + mine + "\"\ndlg ok\n");
    ASSERT_EQ(setup.status, 0) << setup.output;
    kvx::testing::RunScript(base, "CREATE TABLE IF NOT EXISTS mine (what TEXT); INSERT INTO mine VALUES ('К-1');");
    const std::string objects = TestRoot::ReadFile(base);
    const Outcome removed = Setup(run.removal, "/U");
    EXPECT_EQ(removed.status, run.status) << removed.output;
    EXPECT_THAT(removed.output, HasSubstr("** Запрос удаления профиля: Удалить профиль пользователя UserVIDU"));
    EXPECT_THAT(removed.output, Not(HasSubstr("Удалить базу объектов пользователя")));
    EXPECT_THAT(removed.output, HasSubstr("** Удаление настроек: Настройки удалены; базы данных вне корневой папки, "
                                          "для которой запущено удаление, оставлены на месте:\n" + base + "\n"));
    EXPECT_EQ(removed.output.find("no question was asked here") != std::string::npos, run.toldUnasked)
        << removed.output;
    EXPECT_TRUE(TestRoot::ReadFile(base) == objects) << "the user's base changed";
    EXPECT_FALSE(fs::exists(root.Path() + "/Documents/Kalvex DIVO 1.0/Data/arm.db"));
    EXPECT_EQ(TestRoot::ReadFile(root.UserHive()).find("DORVEK Software\\KVX"), std::string::npos);
  }
}

// A program on a pseudo-terminal of its own, as a person runs it there.
class OnTerminal {
 public:
  explicit OnTerminal(std::vector<std::string> argv) {
    struct winsize size = {30, 100, 0, 0};
    m_pid = forkpty(&m_fd, nullptr, nullptr, &size);
    if (m_pid == 0) {
      std::vector<char*> args;
      for (std::string& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~OnTerminal() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
  }
  OnTerminal(const OnTerminal&) = delete;
  OnTerminal& operator=(const OnTerminal&) = delete;

  // Reads what the program shows until `text` comes after what was waited
  // for before; thirty seconds at most.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const size_t found = seen.find(text, m_from);
      if (found != std::string::npos) {
        m_from = found + text.size();
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      struct pollfd p = {m_fd, POLLIN, 0};
      if (left <= 0 || m_fd < 0) return false;
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(m_fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<size_t>(n));
    }
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(m_fd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The exit status once the program ended, 128 and the signal's number
  // when a signal ended it, -1 when it did not end within ten seconds
  // after it closed its terminal.
  int Exit() {
    WaitFor("\x01never");  // what is left, until the program closes the terminal
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

  std::string seen;

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  size_t m_from = 0;
};

// Ctrl-C at the setup's terminal cancels the question as Escape would, as
// it does at the host's, and never ends the program by its signal (status
// 130): at the main dialog the setup ends as cancelled, having written
// nothing, also where root runs it for a user's root on a terminal of the
// run's own; at the removal's questions each takes No, so the user's
// objects base and the profile the setup made stay.
TEST_F(ProductTest, ControlCAtTheTerminalCancelsTheQuestionAsEscapeWould) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  const std::string harlen = product + "/bin/harlen";
  std::vector<std::string> roots{root.Path()};
  if (geteuid() == 0) {
    std::string user, host;
    ASSERT_NO_FATAL_FAILURE(StageUsersRoot(user, host));
    ASSERT_EQ(Shell(root.Path(), host + " --script /dev/null").status, 0);
    roots.push_back(user);
  }
  for (const std::string& at : roots) {
    SCOPED_TRACE(at);
    OnTerminal setup({harlen, "--root", at});
    ASSERT_TRUE(setup.WaitFor("dlg: ")) << setup.seen;
    setup.Type("\x03");
    ASSERT_TRUE(setup.WaitFor("Программа не была настроена")) << setup.seen;
    ASSERT_TRUE(setup.WaitFor("msg [ok]: ")) << setup.seen;
    setup.Type("\r");
    EXPECT_EQ(setup.Exit(), 1) << setup.seen;
    EXPECT_FALSE(fs::exists(at + "/Documents")) << setup.seen;
    EXPECT_FALSE(fs::exists(at + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app"));
  }
  ASSERT_EQ(Setup("dlg ok\n").status, 0);
  const std::string base = root.Path() + "/Documents/Kalvex DIVO 1.0/UserData/user.db";
  kvx::testing::RunScript(base, "CREATE TABLE mine (what TEXT); INSERT INTO mine VALUES ('my objects');");
  const std::string objects = TestRoot::ReadFile(base);
  {
    OnTerminal removal({harlen, "--root", root.Path(), "/U"});
    for (const char* question : {"Удалить профиль пользователя UserVIDU", "Удалить базу объектов пользователя"}) {
      ASSERT_TRUE(removal.WaitFor(question)) << removal.seen;
      ASSERT_TRUE(removal.WaitFor("msg [no]: ")) << removal.seen;
      removal.Type("\x03");
    }
    EXPECT_EQ(removal.Exit(), 0) << removal.seen;
  }
  EXPECT_TRUE(TestRoot::ReadFile(base) == objects) << "the user's objects are gone";
  const std::string hive = TestRoot::ReadFile(root.UserHive());
  EXPECT_NE(hive.find("Profiles\\UserVIDU]"), std::string::npos) << hive;
  EXPECT_EQ(hive.find("DORVEK Software\\KVX\\modz11"), std::string::npos) << hive;
  EXPECT_FALSE(fs::exists(AutoLoadList()));
}

// Ctrl-C at the host's terminal answers Esc to whatever asks: at the leader
// note's prompt for its points it ends the command, which places nothing
// and does not ask again (docs/host-program.md, "The terminal").
TEST_F(ProductTest, ControlCAtTheNotesPromptEndsTheCommand) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  ASSERT_EQ(Setup("dlg ok\n").status, 0);
  const std::string saved = root.Path() + "/note.dxf";
  OnTerminal host({product + "/bin/kalvex-host", "--root", root.Path(), "--save", saved});
  // The line editor draws each prompt again once it owns the terminal: keys go after that.
  ASSERT_TRUE(host.WaitFor("Command: \rCommand: ")) << host.seen;
  host.Type("ncnote\r");
  ASSERT_TRUE(host.WaitFor("dlg: ")) << host.seen;
  host.Type("ok\r");
  const std::string prompt = " Укажите точки установки объекта : ";
  ASSERT_TRUE(host.WaitFor(prompt + "\r" + prompt)) << host.seen;
  host.Type("\x03");
  ASSERT_TRUE(host.WaitFor("*Cancel*")) << host.seen;
  ASSERT_TRUE(host.WaitFor("Command: \rCommand: ")) << host.seen;
  host.Type("\x04");
  EXPECT_EQ(host.Exit(), 0) << host.seen;
  const std::string after = host.seen.substr(host.seen.find("*Cancel*"));
  EXPECT_EQ(after.find(prompt), std::string::npos) << host.seen;
  const std::string drawing = TestRoot::ReadFile(saved);
  EXPECT_NE(drawing.find("\nENTITIES\n"), std::string::npos) << "the drawing was not saved";
  EXPECT_EQ(drawing.find("\nKVXSYMNOTE\n"), std::string::npos) << "a note was placed";
}

// What a newcomer types wrong is named once, with what to do, and fails the
// run: the setup on an empty folder names both steps before it, in their
// order, and before the host's first run that run's command; a
// documents folder that is a link is refused before anything is written,
// naming where it points; a script line no dialog can carry out, a line
// that is no answer at all (shown with the byte that hides its word) and
// every line left after the last question, each named with its number in
// the file and why, fail a setup that otherwise completed. A byte-order
// mark before the first line is no part of it.
TEST_F(ProductTest, ASetupThatCannotDoWhatItsUserTypedSaysSoOnceAndFails) {
  const Outcome empty = Setup("dlg ok\n");
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(InOrder(empty.output, {"** Ошибка: Установка программы проектирования для пользователя не найдена! ",
                                     "\n1. установка программы не подготовлена",
                                     product + "/bin/kalvex-host --root " + root.Path() + " --stage-install " + product,
                                     "\n2. настройки программы проектирования создаёт её первый запуск",
                                     product + "/bin/kalvex-host --root " + root.Path() + " --script /dev/null",
                                     "\nЗатем запустите мастер настройки ещё раз."}));
  EXPECT_FALSE(fs::exists(root.Path() + "/registry")) << empty.output;
  ASSERT_EQ(Stage().status, 0);
  const Outcome early = Setup("dlg ok\n");
  EXPECT_EQ(early.status, 1);
  EXPECT_THAT(early.output, HasSubstr("** Ошибка: Установка программы проектирования для пользователя не найдена! "
                                      "Настройки программы проектирования создаёт её первый запуск для этого "
                                      "пользователя и этой корневой папки: " + product + "/bin/kalvex-host --root " +
                                      root.Path() + " --script /dev/null (README.md, \"A user's own root\")."));
  EXPECT_THAT(early.output, Not(HasSubstr("Программа не была настроена")));
  ASSERT_EQ(Host("").status, 0);

  const std::string elsewhere = place.Path() + "/elsewhere";
  fs::create_directories(elsewhere);
  fs::remove_all(root.Path() + "/Documents");
  fs::create_symlink(elsewhere, root.Path() + "/Documents");
  const std::string hive = TestRoot::ReadFile(root.UserHive());
  const Outcome linked = Setup("dlg ok\n");
  EXPECT_EQ(linked.status, 1);
  const std::string refusal = "Установка невозможна: папка документов \"" + root.Path() + "/Documents\" — ссылка на \"" +
                              elsewhere + "\".";
  EXPECT_THAT(linked.output, HasSubstr(refusal));
  EXPECT_EQ(linked.output.find(refusal), linked.output.rfind(refusal)) << linked.output;
  EXPECT_THAT(linked.output, Not(HasSubstr("Error on create log file")));
  EXPECT_THAT(linked.output, Not(HasSubstr("HRLOG.txt.")));
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(TestRoot::ReadFile(root.UserHive()), hive);
  fs::remove(root.Path() + "/Documents");

  const struct {
    const char* what;
    std::string script;
    int status;
    std::vector<std::string> told;
  } cases[] = {
      {"a mistyped control", "dlg click 9999\ndlg ok\n", 1,
       {"harlen: dlg click 9999: there is no control 9999",
        "harlen: 1 line of the script could not be carried out; the run fails"}},
      {"a zero-width space before the word, then an answer", "\xE2\x80\x8B" "dlg ok\nmsg ok\n", 1,
       {"harlen: line 1 of the script is no answer (a dlg or msg line): \"\\xE2\\x80\\x8Bdlg ok\"\n",
        "harlen: line 2 of the script was not used: line 1 before it is no answer, and no line after that was read: "
        "\"msg ok\"\n"}},
      {"a byte-order mark", "\xEF\xBB\xBF" "dlg ok\n", 0, {"Настройки выполнены. Запустите ZWCAD 2011"}},
      // Lines left after the last question.
      {"a folder set after ok", "dlg ok\ndlg set 1013 \"" + place.Path() + "/bases\"\n", 1,
       {"harlen: line 2 of the script was not used: no dialog, menu or message box was waiting for this answer: "
        "\"dlg set 1013 \\\"" + place.Path() + "/bases\\\"\"\n",
        "harlen: 1 line of the script was not used; the run fails\n"}},
      {"one answer more than the boxes", "dlg ok\nmsg ok\nmsg ok\n", 1,
       {"harlen: line 3 of the script was not used: no dialog, menu or message box was waiting for this answer: "
        "\"msg ok\"\n",
        "harlen: 1 line of the script was not used; the run fails\n"}},
      {"answers after comments and blank lines, and a mistyped control", "dlg ok\n; the box\n\nmsg ok\n\nmsg no\ndlg click 9999\n", 1,
       {"line 6 of the script was not used: no dialog, menu or message box was waiting for this answer: \"msg no\"\n",
        "line 7 of the script was not used: no dialog, menu or message box was waiting for this answer: "
        "\"dlg click 9999\"\n",
        "harlen: 2 lines of the script were not used; the run fails\n"}},
      {"a cancelled setup with a line left", "dlg cancel\nmsg ok\ndlg ok\n", 1,
       {"Программа не была настроена", "harlen: line 3 of the script was not used"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = Setup(c.script);
    EXPECT_EQ(run.status, c.status) << run.output;
    for (const std::string& told : c.told) EXPECT_THAT(run.output, HasSubstr(told));
    // A failed run says so once: its box, or the closing line of the script.
    EXPECT_EQ(run.output.find("the run fails"), run.output.rfind("the run fails")) << run.output;
  }
}

// A user's run on another user's root (set up by its user) is refused by
// every program once, in words and before it touches anything: no code, no
// second message of the same cause, and the root stays as it was.
TEST_F(ProductTest, EveryProgramRefusesAnotherUsersRootOnceInWords) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs as two users";
  std::string theirs, host;
  ASSERT_NO_FATAL_FAILURE(StageUsersRoot(theirs, host));
  ASSERT_EQ(Shell(root.Path(), host + " --script /dev/null").status, 0);
  const std::string script = place.Path() + "/ok.scr";
  TestRoot::WriteFile(script, "dlg ok\n");
  ASSERT_EQ(Shell(root.Path(), Quoted(product + "/bin/harlen") + " --root " + Quoted(theirs) + " --script " +
                                   Quoted(script))
                .status,
            0);
  ASSERT_EQ(chmod(script.c_str(), 0644), 0);
  const std::string hive = TestRoot::ReadFile(theirs + "/registry/user.reg");
  const std::string asOther = "setpriv --reuid=54322 --regid=54322 --clear-groups ";
  const std::string at = " --root " + Quoted(theirs);
  const struct {
    const char* program;
    std::string options;
  } runs[] = {
      {"harlen", at + " --script " + Quoted(script)},
      {"harlen", at + " --script " + Quoted(script) + " /U"},
      {"kalvex-host", at + " --script /dev/null"},
      {"kvx-reg", at + " 'Software\\X' v sz x"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.program + run.options);
    const Outcome refused = Shell(root.Path(), asOther + Quoted(product + "/bin/" + run.program) + run.options);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, std::string(run.program) + ": the configuration root " + theirs +
                                  " belongs to user 54321, not to user 54322, who runs the program: run it as the user "
                                  "whose root it is (runuser -u USER -- ...), or as root, which acts as that user\n");
    EXPECT_TRUE(TestRoot::ReadFile(theirs + "/registry/user.reg") == hive) << "the user's registry changed";
  }
}

// Root's run of the host for a user's root reads its script as that user:
// a script only root may read is refused naming the user it was read as.
TEST_F(ProductTest, RootsRunOnAUsersRootNamesTheUserItReadsTheScriptAs) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs as other users";
  std::string user, host;
  ASSERT_NO_FATAL_FAILURE(StageUsersRoot(user, host));
  const std::string script = root.Path() + "/roots.scr";  // in root's folder only root may enter
  TestRoot::WriteFile(script, "REGEN\n");
  ASSERT_EQ(chmod(script.c_str(), 0600), 0);
  const Outcome run = Shell(root.Path(), host + " --script " + Quoted(script));
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.output, HasSubstr("kalvex-host: cannot read the script " + script + ": "));
  EXPECT_THAT(run.output, HasSubstr("(the script is read as the user "));
  EXPECT_THAT(run.output, HasSubstr("uid 54321, whose root the run works on: put it where that user may read it)"));
}

// The console tells what it takes at "help" or "?", and a box's prompt
// shows what Enter takes: the README's "ok, then Enter".
TEST_F(ProductTest, TheSetupsConsoleAnswersHelpAndItsBoxNamesWhatEnterTakes) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  OnTerminal setup({product + "/bin/harlen", "--root", root.Path()});
  ASSERT_TRUE(setup.WaitFor("dlg: ")) << setup.seen;
  setup.Type("?\r");
  ASSERT_TRUE(setup.WaitFor("A dialog takes one command a line")) << setup.seen;
  ASSERT_TRUE(setup.WaitFor("Every command: docs/scripting.md in the product folder.")) << setup.seen;
  // The folder browser's prompt takes help and a choose line, as
  // docs/scripting.md says.
  const std::string folder = place.Path() + "/мои базы";
  fs::create_directories(folder);
  setup.Type("click 1015\r");
  ASSERT_TRUE(setup.WaitFor("choose: ")) << setup.seen;
  setup.Type("help\r");
  ASSERT_TRUE(setup.WaitFor("A chooser takes one answer a line: the folder")) << setup.seen;
  ASSERT_TRUE(setup.WaitFor("choose: ")) << setup.seen;
  setup.Type("choose \"" + folder + "\"\r");
  ASSERT_TRUE(setup.WaitFor("#1013 edit \"" + folder + "\"")) << setup.seen;
  ASSERT_TRUE(setup.WaitFor("dlg: ")) << setup.seen;
  setup.Type("ok\r");
  ASSERT_TRUE(setup.WaitFor("Настройки выполнены")) << setup.seen;
  ASSERT_TRUE(setup.WaitFor("msg [ok]: ")) << setup.seen;
  setup.Type("help\r");
  ASSERT_TRUE(setup.WaitFor("Enter alone takes the one in brackets")) << setup.seen;
  setup.Type("\r");
  EXPECT_EQ(setup.Exit(), 0) << setup.seen;
}

// Every document the consoles' help names (the host's command line, the
// setup's dialog and box prompts) and the README the setup's refusals name
// are in the product folder, where a user who has only it reads them.
TEST_F(ProductTest, TheConsolesHelpNamesDocumentsTheProductFolderHolds) {
  const Outcome host = Host("help\n");
  const Outcome setup = Shell(root.Path(), "printf '?\\nok\\nhelp\\n\\n' | " + Quoted(product + "/bin/harlen") +
                                               " --root " + Quoted(root.Path()));
  const std::string told = host.output + setup.output;
  std::set<std::string> named;
  const std::regex document("(docs/[A-Za-z-]+\\.md|README\\.md)");
  for (auto it = std::sregex_iterator(told.begin(), told.end(), document); it != std::sregex_iterator(); ++it)
    named.insert(it->str());
  for (const char* expected : {"docs/host-program.md", "docs/scripting.md", "README.md"})
    EXPECT_EQ(named.count(expected), 1u) << expected << " is not named:\n" << told;
  for (const std::string& file : named) EXPECT_TRUE(fs::is_regular_file(product + "/" + file)) << file;
  EXPECT_THAT(told, HasSubstr("in the product folder"));
}

// A FIFO at any file the programs read (the hives, the registry's and the
// setup's locks, the autoload list, the setup log and the installation
// record) never stops a run: each program that reads it ends at once with
// status 1 and names it, on its output or in the setup log. Every run goes
// under `timeout`, so that a wait fails the test instead of holding it.
TEST_F(ProductTest, AFifoAtAnyFileAProgramReadsEndsItsRunWithStatusOneNamingIt) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  ASSERT_EQ(Setup("dlg ok\n").status, 0);
  // The configuration as installed, put back before each run.
  const std::string kept = root.Path() + "/kept";
  const std::string parts = "registry AppData Documents Programs";
  ASSERT_EQ(Shell(root.Path(), "mkdir " + Quoted(kept) + " && cd " + Quoted(root.Path()) + " && cp -a " + parts + " " +
                                   Quoted(kept))
                .status,
            0);
  TestRoot::WriteFile(root.Path() + "/setup.scr", "dlg ok\n");
  TestRoot::WriteFile(root.Path() + "/removal.scr", "msg yes\nmsg yes\n");
  const std::string bin = product + "/bin/";
  const std::string rootOption = " --root " + Quoted(root.Path());
  const std::map<std::string, std::string> programs = {
      {"kvx-reg", "KALVEX_ROOT=" + Quoted(root.Path()) + " timeout 60 " + Quoted(bin + "kvx-reg") + " 'Software\\X' v sz x"},
      {"install", "timeout 60 " + Quoted(bin + "harlen") + rootOption + " --script " + Quoted(root.Path() + "/setup.scr")},
      {"removal", "timeout 60 " + Quoted(bin + "harlen") + rootOption + " --script " +
                      Quoted(root.Path() + "/removal.scr") + " /U"},
      {"host", "timeout 60 " + Quoted(bin + "kalvex-host") + rootOption + " --script /dev/null"},
  };
  const struct {
    std::string file;
    std::set<std::string> readers;
  } cases[] = {
      {"registry/user.reg", {"kvx-reg", "install", "removal", "host"}},
      {"registry/machine.reg", {"install", "removal", "host"}},
      {"registry/user.reg.lock", {"kvx-reg", "install", "removal", "host"}},
      {"registry/setup.lock", {"install", "removal"}},
      {"AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app", {"install", "removal", "host"}},
      {"Documents/Kalvex DIVO/install.log", {"install", "removal"}},
      {"Documents/Kalvex DIVO/HRLOG.txt", {"install"}},
  };
  const std::string log = root.Path() + "/Documents/Kalvex DIVO/HRLOG.txt";
  for (const auto& c : cases) {
    for (const auto& [name, command] : programs) {
      SCOPED_TRACE(c.file + " read by " + name);
      ASSERT_EQ(Shell(root.Path(), "cd " + Quoted(root.Path()) + " && rm -rf " + parts + " && cp -a " + Quoted(kept) +
                                       "/. .")
                    .status,
                0);
      const std::string fifo = root.Path() + "/" + c.file;
      ASSERT_EQ(unlink(fifo.c_str()), 0);
      ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
      const Outcome run = Shell(root.Path(), command);
      EXPECT_NE(run.status, 124) << "the run waited at the FIFO";
      if (c.readers.count(name) == 0) continue;
      EXPECT_EQ(run.status, 1) << run.output;
      struct stat logStat;
      const std::string told =
          run.output + (stat(log.c_str(), &logStat) == 0 && S_ISREG(logStat.st_mode) ? TestRoot::ReadFile(log) : "");
      EXPECT_THAT(told, HasSubstr(fs::path(c.file).filename().string())) << run.output;
    }
  }
}

// The registry's lock held for good while the host runs: the catalog
// module's values at load cannot be stored, outside every command, and
// the commands of the script that run after them succeed. The run still
// ends with status 1 and names the held lock. So does the host's first run
// after the setup, whose menu's command cannot record the menu.
TEST_F(ProductTest, AHeldRegistryLockFailsTheHostsRunAlsoWhenCommandsRanAfterTheStoreFailed) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  ASSERT_EQ(Setup("dlg ok\n").status, 0);
  const std::string lock = root.UserHive() + ".lock";
  {
    const kvx::test::HeldLock held(lock);
    ASSERT_TRUE(held.Held());
    const Outcome first = Host("REGEN\n");
    EXPECT_EQ(first.status, 1) << first.output;
    EXPECT_THAT(first.output, HasSubstr("Command MENULOAD failed: a store was not made: " + lock + " is held by"));
  }
  ASSERT_EQ(Host("").status, 0);  // the menu is remembered now
  const kvx::test::HeldLock held(lock);
  ASSERT_TRUE(held.Held());
  const Outcome later = Host("REGEN\nREGEN\n");
  EXPECT_EQ(later.status, 1) << later.output;
  EXPECT_THAT(later.output, HasSubstr("kalvex-host: a store was not made: " + lock + " is held by"));
}

// Under a file-size limit (ulimit -f) the databases cannot be copied: the
// setup says which steps failed and ends with status 1, never killed in the
// middle of a copy, and leaves no temporary file; run again without the
// limit, it finishes.
TEST_F(ProductTest, AnInstallationUnderAFileSizeLimitFailsCleanlyAndTheNextRunFinishes) {
  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  TestRoot::WriteFile(root.Path() + "/setup.scr", "dlg ok\n");
  const kvx::test::LimitedRun limited = kvx::test::RunWithFileSizeLimit(
      {product + "/bin/harlen", "--root", root.Path(), "--script", root.Path() + "/setup.scr"}, 64 * 1024);
  EXPECT_EQ(limited.signal, 0);
  EXPECT_EQ(limited.status, 1);
  EXPECT_THAT(limited.output, HasSubstr("Настройки выполнены не полностью"));
  EXPECT_THAT(TestRoot::ReadFile(root.Path() + "/Documents/Kalvex DIVO/HRLOG.txt"),
              HasSubstr("Ошибка при копировании и регистрации файлов баз данных"));
  for (const auto& entry : fs::recursive_directory_iterator(root.Path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".kvxtmp."), std::string::npos) << entry.path();
    EXPECT_EQ(name.find(".kvx-copy."), std::string::npos) << entry.path();
  }
  Outcome again = Setup("dlg ok\n");
  EXPECT_EQ(again.status, 0) << again.output;
}

// An administrator sets up a user's root as the main job does: the
// installer's staging, the host's first run, the setup. Every program acts
// as the user, so the root stays theirs and the user's own runs work on it.
// A hive the user cannot read (root's, as a run that kept root's rights
// left it) is named in the setup's box.
TEST_F(ProductTest, AnAdministratorsRoadLeavesTheUsersRootTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  constexpr uid_t kUser = 54321;
  const std::string user = root.Path() + "/home";
  fs::create_directories(user);
  ASSERT_EQ(chown(user.c_str(), kUser, kUser), 0);
  ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  const std::string work = root.Path() + "/admin";
  fs::create_directories(work);
  TestRoot::WriteFile(work + "/setup.scr", "dlg ok\n");
  TestRoot::WriteFile(work + "/symbol.scr", "ncbr\ndlg ok\n220,40\n220,60\n240,60\n");
  auto run = [&](const std::string& program, const std::string& options) {
    return Shell(work, Quoted(product + "/bin/" + program) + " --root " + Quoted(user) + " " + options);
  };
  Outcome staged = run("kalvex-host", "--stage-install " + Quoted(product));
  ASSERT_EQ(staged.status, 0) << staged.output;
  Outcome first = run("kalvex-host", "--script /dev/null");
  ASSERT_EQ(first.status, 0) << first.output;

  const std::string hive = user + "/registry/user.reg";
  ASSERT_EQ(chown(hive.c_str(), 0, 0), 0);
  ASSERT_EQ(chmod(hive.c_str(), 0600), 0);
  Outcome unread = run("harlen", "--script " + Quoted(work + "/setup.scr"));
  EXPECT_EQ(unread.status, 1);
  EXPECT_THAT(unread.output, HasSubstr("** Ошибка: Реестр пользователя не удалось прочитать: " + hive +
                                       ": Permission denied."));
  ASSERT_EQ(chown(hive.c_str(), kUser, kUser), 0);

  Outcome setup = run("harlen", "--script " + Quoted(work + "/setup.scr"));
  ASSERT_EQ(setup.status, 0) << setup.output;
  Outcome used = run("kalvex-host", "--script " + Quoted(work + "/symbol.scr"));
  EXPECT_EQ(used.status, 0) << used.output;
  for (const auto& entry : fs::recursive_directory_iterator(user)) {
    struct stat info;
    ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kUser) << entry.path();
    EXPECT_NE(info.st_gid, 0u) << entry.path();
  }
}

// docs/setup.md's administrator block, as written but for the test's own
// names, run as root in `place`: two local users, a group made of them and
// the shared folder. No users where the system lets the test make none.
struct DocsSharedFolder {
  DocsSharedFolder(const std::string& place, const std::string& root) {
    homes[0] = place + "/home-a";
    homes[1] = place + "/home-b";
    users[0] = accounts.User("a", homes[0]);
    users[1] = accounts.User("b", homes[1]);
    if (users[0].empty() || users[1].empty()) return;
    group = accounts.Group();
    shared = place + "/srv-shared";
    TestRoot::WriteFile(place + "/administrator.sh", Ours(PageBlock("docs/setup.md", "groupadd")));
    made = Shell(root, "bash -e " + Quoted(place + "/administrator.sh"));
  }
  bool HasUsers() const { return !users[0].empty() && !users[1].empty(); }
  // A block of the page with the test's names in place of the page's.
  std::string Ours(const std::string& block) const { return WithTestsNames(block, shared, group, users); }

  LocalAccounts accounts;
  std::string homes[2], users[2], group, shared;
  Outcome made;
};

// A base's rows and schema, and its owner, group and mode.
std::string Placed(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "<none>";
  return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
         std::to_string(info.st_mode & 07777) + "\n" + (S_ISREG(info.st_mode) ? WholeBase(path) : "");
}

// Two users run the README's road, each at the terminal, and set both
// database folders to one folder every user may write (mode 1777). The first
// one's setup puts the bases there as that user's own and ends complete;
// the second one's would register bases it cannot write, and every store of
// its user's would fail: it names each base and why, says what to do, and
// ends with status 1, registering none of them and changing nothing of the
// first user's.
TEST_F(ProductTest, TwoUsersWhoSetBothDatabaseFoldersToOneFolderEveryUserMayWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes local users";
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  LocalAccounts accounts;
  const std::string shared = place.Path() + "/shared";
  fs::create_directories(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string homes[] = {place.Path() + "/home-a", place.Path() + "/home-b"};
  const std::string users[] = {accounts.User("a", homes[0]), accounts.User("b", homes[1])};
  if (users[0].empty() || users[1].empty()) GTEST_SKIP() << "this system lets the test make no local user";
  const std::string steps = place.Path() + "/steps.sh", answers = place.Path() + "/answers.txt";
  TestRoot::WriteFile(steps, "mkdir ~/kalvex-root\n" + ReadmeBlock("--stage-install"));
  // The dialog's two folder browsers set to the shared folder, then ok, and
  // Enter at the closing box.
  TestRoot::WriteFile(answers, "click 1015\n" + shared + "\nclick 1016\n" + shared + "\nok\n\n");
  auto road = [&](int user) {
    return Shell(root.Path(), "cd " + Quoted(product) + " && runuser -u " + users[user] +
                                  " -- env -u KALVEX_ROOT HOME=" + Quoted(homes[user]) + " bash -e " + Quoted(steps) +
                                  " <" + Quoted(answers));
  };
  Outcome first = road(0);
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_THAT(first.output, HasSubstr("Настройки выполнены. Запустите ZWCAD 2011 для начала работы."));
  std::map<std::string, std::string> bases;
  for (const char* base : {"/Data/gbases.db", "/Data/arm.db", "/UserData/user.db"})
    bases[base] = Placed(shared + base);
  const passwd* owner = getpwnam(users[0].c_str());
  ASSERT_NE(owner, nullptr);
  EXPECT_THAT(bases["/Data/arm.db"], ::testing::StartsWith(std::to_string(owner->pw_uid) + ":" +
                                                            std::to_string(owner->pw_gid) + " 420\n"));  // 0644

  Outcome second = road(1);
  EXPECT_EQ(second.status, 1) << second.output;
  for (const char* base : {"/Data/gbases.db", "/Data/arm.db"})
    EXPECT_THAT(second.output, HasSubstr("\nПользователь " + users[1] + " не может записывать в базу данных " +
                                         shared + base + ": файл пользователя " + users[0] + " и группы " +
                                         users[0] + ", права 0644.\n"));
  EXPECT_THAT(second.output, HasSubstr("\nБаза пользователя " + shared + "/UserData/user.db — база пользователя " +
                                       users[0] + ", пользователь " + users[1] + " не может в неё записывать"));
  EXPECT_THAT(second.output, HasSubstr("\nЧтобы базы данных могли изменять несколько пользователей, администратор "
                                       "даёт им общую группу"));
  EXPECT_THAT(second.output, HasSubstr("\nУ каждого пользователя своя база пользователя: укажите для неё папку"));
  for (const auto& [base, placed] : bases) EXPECT_EQ(Placed(shared + base), placed) << base;
  const std::string hive = TestRoot::ReadFile(homes[1] + "/kalvex-root/registry/user.reg");
  for (const char* value : {"GBASES", "\"ARM\"", "USDB"}) EXPECT_EQ(hive.find(value), std::string::npos) << value;
}

// docs/setup.md, "Sharing bases between users", as written: an
// administrator makes a group of two users and a folder of the group's with
// the setgid bit; each user sets up a root of their own with the main
// database folder set to it. Both setups end complete; the main bases are
// the group's to write, each user base its user's own in their documents;
// the store each user makes into the base of settings and symbols is there
// for both.
TEST_F(ProductTest, TheDocsWayOfSharingBasesBetweenUsersWorksAsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes local users";
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  LocalAccounts accounts;
  const std::string homes[] = {place.Path() + "/home-a", place.Path() + "/home-b"};
  const std::string users[] = {accounts.User("a", homes[0]), accounts.User("b", homes[1])};
  if (users[0].empty() || users[1].empty()) GTEST_SKIP() << "this system lets the test make no local user";
  const std::string groupName = accounts.Group(), shared = place.Path() + "/srv-shared";
  // The blocks with the test's own names in place of the page's.
  auto ours = [&](const std::string& block) { return WithTestsNames(block, shared, groupName, users); };
  const std::string administrator = PageBlock("docs/setup.md", "groupadd");
  const std::string steps = PageBlock("docs/setup.md", "shared-bases.scr");
  ASSERT_THAT(administrator, HasSubstr("install -d -m 2775 -g kalvex /srv/kalvex\n"));
  TestRoot::WriteFile(place.Path() + "/administrator.sh", ours(administrator));
  TestRoot::WriteFile(place.Path() + "/steps.sh", ours(steps));
  Outcome made = Shell(root.Path(), "bash -e " + Quoted(place.Path() + "/administrator.sh"));
  ASSERT_EQ(made.status, 0) << ours(administrator) << made.output;
  auto run = [&](int user, const std::string& script) {
    return Shell(root.Path(), "cd " + Quoted(product) + " && runuser -u " + users[user] +
                                  " -- env -u KALVEX_ROOT HOME=" + Quoted(homes[user]) + " bash -e " + Quoted(script));
  };
  for (int user : {0, 1}) {
    SCOPED_TRACE(users[user]);
    Outcome setup = run(user, place.Path() + "/steps.sh");
    ASSERT_EQ(setup.status, 0) << ours(steps) << setup.output;
    EXPECT_THAT(setup.output, HasSubstr("Настройки выполнены. Запустите ZWCAD 2011 для начала работы."));
  }
  const group* shares = getgrnam(groupName.c_str());
  ASSERT_NE(shares, nullptr);
  const passwd* first = getpwnam(users[0].c_str());
  ASSERT_NE(first, nullptr);
  for (const auto& [path, mode] : {std::pair{shared + "/Data", 02775}, std::pair{shared + "/Data/gbases.db", 0664},
                                   std::pair{shared + "/Data/arm.db", 0664}}) {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(mode)) << path;
    EXPECT_EQ(info.st_gid, shares->gr_gid) << path;
    EXPECT_EQ(info.st_uid, first->pw_uid) << path;
  }
  EXPECT_FALSE(fs::exists(shared + "/UserData"));
  for (int user : {0, 1}) {
    const std::string own = homes[user] + "/kalvex-root/Documents/Kalvex DIVO 1.0/UserData/user.db";
    struct stat info;
    ASSERT_EQ(stat(own.c_str(), &info), 0) << own;
    EXPECT_EQ(info.st_uid, getpwnam(users[user].c_str())->pw_uid);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
  }

  // Each stores a parameter of the section symbol into the shared base.
  for (int user : {0, 1}) {
    SCOPED_TRACE(users[user]);
    const std::string script = place.Path() + "/store-" + std::to_string(user) + ".scr";
    TestRoot::WriteFile(script, "ncsec\ndlg click 12020\ndlg select 12104 " + std::to_string(user) +
                                    "\ndlg set 12062 \"" + (user == 0 ? "7.5" : "2.5") + "\"\ndlg ok\ndlg cancel\n");
    TestRoot::WriteFile(script + ".sh", "bin/kalvex-host --root ~/kalvex-root --script " + Quoted(script) + "\n");
    Outcome stored = run(user, script + ".sh");
    EXPECT_EQ(stored.status, 0) << stored.output;
  }
  const std::string gbases = shared + "/Data/gbases.db";
  // Read from a copy of root's: root's process opens no base another user owns.
  fs::copy_file(gbases, place.Path() + "/gbases-read.db");
  EXPECT_EQ(kvx::testing::Rows(place.Path() + "/gbases-read.db",
                               "SELECT avNum, avValue FROM defsAttribs WHERE objID = 101 AND avNum <= 2 ORDER BY avNum"),
            "1|7.5; 2|2.5");
  EXPECT_FALSE(fs::exists(gbases + "-journal"));

  // Its owner takes the group's write back: the other user's next store
  // fails, and the box that says so names the base.
  ASSERT_EQ(chmod(gbases.c_str(), 0644), 0);
  const std::string before = TestRoot::ReadFile(gbases), script = place.Path() + "/refused.scr";
  TestRoot::WriteFile(script, "ncsec\ndlg click 12020\ndlg select 12104 1\ndlg set 12062 \"3.5\"\ndlg ok\nmsg ok\n"
                              "dlg cancel\n");
  TestRoot::WriteFile(script + ".sh", "bin/kalvex-host --root ~/kalvex-root --script " + Quoted(script) + "\n");
  Outcome refused = run(1, script + ".sh");
  EXPECT_EQ(refused.status, 1) << refused.output;
  const std::string words = "Нет доступа к базе данных «" + gbases + "»: attempt to write a readonly database.";
  const size_t told = refused.output.find(words);
  ASSERT_NE(told, std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.compare(refused.output.rfind('\n', told) + 1, 3, "** "), 0) << refused.output;
  EXPECT_EQ(TestRoot::ReadFile(gbases), before);

  // A removal leaves the shared bases, names them as kept, and ends 0.
  const std::string arm = TestRoot::ReadFile(shared + "/Data/arm.db");
  TestRoot::WriteFile(place.Path() + "/remove.sh", "bin/harlen --root ~/kalvex-root --script /dev/null /U\n");
  Outcome removed = run(1, place.Path() + "/remove.sh");
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_THAT(removed.output, HasSubstr("Настройки удалены; базы данных вне корневой папки, для которой запущено "
                                        "удаление, оставлены на месте:\n"));
  for (const char* base : {"/Data/gbases.db", "/Data/arm.db"})
    EXPECT_THAT(removed.output, HasSubstr("\n" + shared + base)) << base;
  EXPECT_EQ(TestRoot::ReadFile(gbases), before);
  EXPECT_EQ(TestRoot::ReadFile(shared + "/Data/arm.db"), arm);
  EXPECT_EQ(TestRoot::ReadFile(homes[1] + "/kalvex-root/registry/user.reg").find("DORVEK Software\\KVX\\modz11"),
            std::string::npos);
}

// A member of a group who watches a folder (inotify) and, the moment a name
// appears in it, exchanges (renameat2 RENAME_EXCHANGE) what bears the name
// with another entry: a process of the member's, started before the run it
// races and waited for after it.
class RacingMember {
 public:
  RacingMember(uid_t uid, gid_t gid, const std::string& watched, const std::string& name, const std::string& other) {
    int ready[2];
    if (pipe(ready) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      const gid_t groups[] = {gid};
      if (setgroups(1, groups) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(2);
      const int watch = inotify_init1(IN_CLOEXEC);
      if (watch < 0 || inotify_add_watch(watch, watched.c_str(), IN_CREATE | IN_MOVED_TO) < 0) _exit(3);
      if (write(ready[1], "r", 1) != 1) _exit(4);
      alignas(inotify_event) char events[4096];
      for (;;) {
        const ssize_t got = read(watch, events, sizeof events);
        if (got <= 0) _exit(5);
        for (ssize_t at = 0; at < got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          if (event->len > 0 && name == event->name) {
            const std::string named = watched + "/" + name;
            _exit(syscall(SYS_renameat2, AT_FDCWD, named.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0 ? 0
                                                                                                                  : 6);
          }
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
    }
    close(ready[1]);
    char ok = 0;
    m_ready = m_pid > 0 && read(ready[0], &ok, 1) == 1;
    close(ready[0]);
  }
  ~RacingMember() { Exchanged(); }
  bool Ready() const { return m_ready; }
  // Whether the member made the exchange; one that never saw the name is stopped.
  bool Exchanged() {
    if (m_pid <= 0) return false;
    int status = 0;
    for (int i = 0; i < 50 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t m_pid = -1;
  bool m_ready = false;
};

struct Stat {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};

Stat StatOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return {};
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

// A group's shared folder (2775, as docs/setup.md's administrator makes it)
// holds a private file and a private folder of one user of the group; a
// second member races the setup: the moment the setup's Data folder, or a
// copied base in it, gets its name, the member exchanges it with the
// private one. The setup of the first user, and root's own setup with its
// main database folder set to the shared one, set every mode through the
// descriptor of what they made: the private file and folder keep their
// owner, mode and contents, whoever won the race.
TEST_F(ProductTest, AnAdministratorsSharedFolderGivesNoModeToWhatARacingMemberExchangesIn) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes local users";
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  LocalAccounts accounts;
  const std::string homes[] = {place.Path() + "/home-a", place.Path() + "/home-m"};
  const std::string users[] = {accounts.User("a", homes[0]), accounts.User("m", homes[1])};
  if (users[0].empty() || users[1].empty()) GTEST_SKIP() << "this system lets the test make no local user";
  const std::string groupName = accounts.Group();
  ASSERT_EQ(std::system(("groupadd " + groupName + " && usermod -a -G " + groupName + " " + users[0] +
                         " && usermod -a -G " + groupName + " " + users[1])
                            .c_str()),
            0);
  const group* shares = getgrnam(groupName.c_str());
  ASSERT_NE(shares, nullptr);
  const passwd* owner = getpwnam(users[0].c_str());
  const passwd* member = getpwnam(users[1].c_str());
  ASSERT_TRUE(owner != nullptr && member != nullptr);
  const uid_t ownerUid = owner->pw_uid, memberUid = member->pw_uid;
  const gid_t groupGid = shares->gr_gid;
  struct Case {
    const char* name;
    bool byRoot;
    bool folder;  // the Data folder the setup makes, else a base it copies into a Data of the group's
  };
  int number = 0;
  for (const Case& c : {Case{"the user's setup, a copied base", false, false},
                        Case{"the user's setup, the Data folder", false, true},
                        Case{"root's setup, a copied base", true, false},
                        Case{"root's setup, the Data folder", true, true}}) {
    SCOPED_TRACE(c.name);
    const std::string n = std::to_string(++number);
    const std::string shared = place.Path() + "/shared-" + n;
    fs::create_directories(shared);
    ASSERT_EQ(chown(shared.c_str(), 0, groupGid), 0);
    ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
    if (!c.folder) {
      fs::create_directories(shared + "/Data");
      ASSERT_EQ(chown((shared + "/Data").c_str(), 0, groupGid), 0);
      ASSERT_EQ(chmod((shared + "/Data").c_str(), 02775), 0);
    }
    // The user's private file and folder in the shared tree, of its group
    // as what is made there is.
    const std::string privateFile = shared + "/private.txt", privateFolder = shared + "/private";
    TestRoot::WriteFile(privateFile, "the user's own\n");
    fs::create_directories(privateFolder);
    TestRoot::WriteFile(privateFolder + "/notes.txt", "the user's own notes\n");
    for (const std::string& path : {privateFile, privateFolder, privateFolder + "/notes.txt"})
      ASSERT_EQ(chown(path.c_str(), ownerUid, groupGid), 0);
    ASSERT_EQ(chmod(privateFile.c_str(), 0600), 0);
    ASSERT_EQ(chmod(privateFolder.c_str(), 02700), 0);
    const Stat fileBefore = StatOf(privateFile), folderBefore = StatOf(privateFolder);

    // Each run on a root of its own, staged and past the host's first run.
    const std::string script = place.Path() + "/race-" + n + ".scr";
    TestRoot::WriteFile(script, "dlg click 1015\ndlg choose \"" + shared + "\"\ndlg ok\n");
    std::string ownRoot;
    std::string steps;
    if (c.byRoot) {
      ownRoot = place.Path() + "/root-" + n;
      fs::create_directories(ownRoot);
      steps = "cd " + Quoted(product) + " && bin/kalvex-host --root " + Quoted(ownRoot) + " --stage-install . && " +
              "bin/kalvex-host --root " + Quoted(ownRoot) + " --script /dev/null";
    } else {
      ownRoot = homes[0] + "/kalvex-root-" + n;
      TestRoot::WriteFile(place.Path() + "/race-" + n + ".sh",
                          "mkdir ~/kalvex-root-" + n + "\nbin/kalvex-host --root ~/kalvex-root-" + n +
                              " --stage-install .\nbin/kalvex-host --root ~/kalvex-root-" + n +
                              " --script /dev/null\n");
      steps = "cd " + Quoted(product) + " && runuser -u " + users[0] + " -- env -u KALVEX_ROOT HOME=" +
              Quoted(homes[0]) + " bash -e " + Quoted(place.Path() + "/race-" + n + ".sh");
    }
    const Outcome staged = Shell(place.Path(), steps);
    ASSERT_EQ(staged.status, 0) << staged.output;
    const std::string setupCommand =
        "cd " + Quoted(product) + " && " +
        (c.byRoot ? std::string()
                  : "runuser -u " + users[0] + " -- env -u KALVEX_ROOT HOME=" + Quoted(homes[0]) + " ") +
        "bin/harlen --root " + Quoted(ownRoot) + " --script " + Quoted(script);

    RacingMember racer(memberUid, groupGid, c.folder ? shared : shared + "/Data", c.folder ? "Data" : "gbases.db",
                       c.folder ? privateFolder : privateFile);
    ASSERT_TRUE(racer.Ready());
    const Outcome setup = Shell(place.Path(), setupCommand);
    const bool exchanged = racer.Exchanged();
    // Wherever the exchange left them, the user's own file and folder are as they were.
    const std::string fileNow = exchanged && !c.folder ? shared + "/Data/gbases.db" : privateFile;
    const std::string folderNow = exchanged && c.folder ? shared + "/Data" : privateFolder;
    const Stat file = StatOf(fileNow), folder = StatOf(folderNow);
    EXPECT_EQ(file.uid, fileBefore.uid) << setup.output;
    EXPECT_EQ(file.mode, fileBefore.mode) << setup.output;
    EXPECT_EQ(TestRoot::ReadFile(fileNow), "the user's own\n");
    EXPECT_EQ(folder.uid, folderBefore.uid) << setup.output;
    EXPECT_EQ(folder.mode, folderBefore.mode) << setup.output;
    std::set<std::string> held;
    for (const auto& entry : fs::directory_iterator(folderNow)) held.insert(entry.path().filename().string());
    EXPECT_EQ(held, std::set<std::string>{"notes.txt"}) << setup.output;
  }
}

// Root's own setup, its main database folder set to one of root's whose
// bases another user's hand left (a base older than the product's, with a
// trigger of the user's): root's process opens none of them. The setup
// names each base, whose it is and what to do, registers none and changes
// none, and ends with status 1. The host, run by root on a base another
// user owns, says the same and ends with status 1, the base untouched.
TEST_F(ProductTest, AnAdministratorsOwnRunsOpenNoBaseAnotherUserOwnsOrMayWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for other users";
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  constexpr uid_t kUser = 54321;
  constexpr gid_t kGroup = 54322;
  const std::string shared = place.Path() + "/shared";
  fs::create_directories(shared + "/Data");
  // gbases.db the user's (0664), arm.db root's but the group's to write: both
  // older than the product's, and gbases.db with a trigger of the user's.
  const std::string gbases = shared + "/Data/gbases.db", arm = shared + "/Data/arm.db";
  fs::copy_file(product + "/DataRO/gbases.db", gbases);
  fs::copy_file(product + "/DataRO/arm.db", arm);
  for (const std::string& base : {gbases, arm}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(base.c_str(), &db), SQLITE_OK);
    const std::string older = base == gbases ? "CREATE TABLE marks (x); CREATE TRIGGER mark BEFORE DELETE ON a220 "
                                               "BEGIN INSERT INTO marks VALUES (1); END; DROP TABLE a210_short;"
                                             : "DROP TABLE a210_short;";
    EXPECT_EQ(sqlite3_exec(db, older.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  ASSERT_EQ(chown(gbases.c_str(), kUser, kGroup), 0);
  ASSERT_EQ(chmod(gbases.c_str(), 0664), 0);
  ASSERT_EQ(chown(arm.c_str(), 0, kGroup), 0);
  ASSERT_EQ(chmod(arm.c_str(), 0664), 0);
  const std::string gbasesBytes = TestRoot::ReadFile(gbases), armBytes = TestRoot::ReadFile(arm);

  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  const Outcome setup = Setup("dlg click 1015\ndlg choose \"" + shared + "\"\ndlg ok\n");
  EXPECT_EQ(setup.status, 1) << setup.output;
  const std::string userName = getpwuid(kUser) ? getpwuid(kUser)->pw_name : std::to_string(kUser);
  const std::string groupName = getgrgid(kGroup) ? getgrgid(kGroup)->gr_name : std::to_string(kGroup);
  EXPECT_THAT(setup.output, HasSubstr("База данных " + gbases + " — база пользователя " + userName +
                                      "; она не зарегистрирована."));
  EXPECT_THAT(setup.output, HasSubstr("База данных " + arm + " — в неё может записывать группа " + groupName +
                                      "; она не зарегистрирована."));
  EXPECT_THAT(setup.output, HasSubstr("Программа настройки с правами root не открывает базу, которую может изменить "
                                      "другой пользователь: укажите для баз папку пользователя root или запустите "
                                      "программу настройки от имени пользователя " + userName + "."));
  EXPECT_EQ(TestRoot::ReadFile(gbases), gbasesBytes);
  EXPECT_EQ(TestRoot::ReadFile(arm), armBytes);
  const std::string hive = TestRoot::ReadFile(root.UserHive());
  for (const char* value : {"GBASES", "\"ARM\""}) EXPECT_EQ(hive.find(value), std::string::npos) << value;

  // The host, on bases of root's that another user then took: each way
  // another user may write one is refused at the open, with the data
  // layer's words.
  // (Outside the configuration root, which root's programs check whole.)
  const std::string roots = place.Path() + "/roots";
  fs::create_directories(roots);
  ASSERT_EQ(Setup("dlg click 1015\ndlg choose \"" + roots + "\"\ndlg ok\n").status, 0);
  const std::string own = roots + "/Data/gbases.db";
  ASSERT_TRUE(fs::exists(own));
  struct Way {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    std::string words;
  };
  for (const Way& way : {Way{kUser, 0, 0644, "файл пользователя " + userName},
                         Way{0, kGroup, 0664, "в файл может записывать группа " + groupName},
                         Way{0, 0, 0646, "в файл может записывать любой пользователь"}}) {
    SCOPED_TRACE(way.words);
    ASSERT_EQ(chown(own.c_str(), way.uid, way.gid), 0);
    ASSERT_EQ(chmod(own.c_str(), way.mode), 0);
    const std::string before = TestRoot::ReadFile(own);
    const Outcome host = Host("ncsec\ndlg click 12020\ndlg select 12104 0\ndlg set 12062 \"7.5\"\ndlg ok\nmsg ok\n"
                              "dlg cancel\nmsg ok\n");
    EXPECT_NE(host.status, 0) << host.output;
    EXPECT_THAT(host.output, HasSubstr("«" + own + "» — " + way.words +
                                       ", а процесс с правами root не открывает базу данных и файлы рядом с ней"))
        << host.output;
    EXPECT_EQ(TestRoot::ReadFile(own), before);
  }
}

// docs/setup.md's shared folder (2775, the group's, not sticky), made by
// its administrator's block with two users and a group, is no place for
// root's bases: root's own setup, its main database folder set to it,
// names the folder and what to do before it makes or copies anything
// there, and ends with status 1. Where root's bases lie in such a folder
// all the same (Data and its bases root's, registered), a member renames
// Data away and puts a folder of links in its place, gbases.db leading to
// /etc/shadow, to an empty file only root may read, and to root's own base
// elsewhere: root's host refuses each, naming the shared folder, and opens
// neither file of root's.
TEST_F(ProductTest, AnAdministratorsSharedFolderKeepsNoBaseOfRootsNorLeadsRootsHostThroughAMembersLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes local users";
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  const DocsSharedFolder docs(place.Path(), root.Path());
  if (!docs.HasUsers()) GTEST_SKIP() << "this system lets the test make no local user";
  ASSERT_EQ(docs.made.status, 0) << docs.made.output;
  const std::string& groupName = docs.group;
  const std::string& shared = docs.shared;
  ASSERT_EQ(StatOf(shared).mode, 02775u);

  ASSERT_EQ(Stage().status, 0);
  ASSERT_EQ(Host("").status, 0);
  const Outcome refused = Setup("dlg click 1015\ndlg choose \"" + shared + "\"\ndlg ok\n");
  EXPECT_EQ(refused.status, 1) << refused.output;
  const std::string why = "в папке «" + shared + "» (пользователя root и группы " + groupName +
                          ", права 2775) может переименовывать и заменять файлы группа " + groupName;
  EXPECT_THAT(refused.output, HasSubstr("Папка баз данных " + shared + " не годится для программы настройки с правами "
                                        "root: " + why + "; базы в ней не открыты и не зарегистрированы."));
  EXPECT_THAT(refused.output, HasSubstr("Программа настройки с правами root открывает базы, только если ни папку, ни "
                                        "ссылку на пути к ним не может изменить другой пользователь: укажите для баз "
                                        "папку пользователя root."));
  EXPECT_TRUE(fs::is_empty(shared));
  EXPECT_EQ(TestRoot::ReadFile(root.UserHive()).find("GBASES"), std::string::npos);

  // Root's bases in the shared folder, as a setup that took it once left them.
  const std::string roots = place.Path() + "/roots", gbases = shared + "/Data/gbases.db";
  fs::create_directories(roots);
  ASSERT_EQ(Setup("dlg click 1015\ndlg choose \"" + roots + "\"\ndlg ok\n").status, 0);
  fs::rename(roots + "/Data", shared + "/Data");
  for (const auto& [value, base] : {std::pair{"GBASES", gbases}, std::pair{"ARM", shared + "/Data/arm.db"}})
    ASSERT_EQ(Shell(root.Path(), Quoted(product + "/bin/kvx-reg") + " --root " + Quoted(root.Path()) +
                                     " 'Software\\DORVEK Software\\KVX\\modz11' " + value + " sz " + Quoted(base))
                  .status,
              0);
  const std::string empty = place.Path() + "/root-only", own = place.Path() + "/elsewhere/gbases.db";
  TestRoot::WriteFile(empty, "");
  ASSERT_EQ(chmod(empty.c_str(), 0600), 0);
  fs::create_directories(place.Path() + "/elsewhere");
  fs::copy_file(product + "/DataRO/gbases.db", own);
  const std::string ownBytes = TestRoot::ReadFile(own);
  const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(opens, empty.c_str(), IN_OPEN), 0);
  ASSERT_GE(inotify_add_watch(opens, own.c_str(), IN_OPEN), 0);
  for (const std::string& target : {std::string("/etc/shadow"), empty, own}) {
    SCOPED_TRACE(target);
    const std::string data = Quoted(shared + "/Data");
    const Outcome linked = Shell(
        place.Path(), "runuser -u " + docs.users[0] + " -- sh -c " +
                          Quoted(target == "/etc/shadow" ? "mv " + data + " " + Quoted(shared + "/Data-away") +
                                                               " && mkdir " + data + " && ln -s /etc/shadow " +
                                                               Quoted(gbases)
                                                         : "ln -sf " + Quoted(target) + " " + Quoted(gbases)));
    ASSERT_EQ(linked.status, 0) << linked.output;
    const Outcome host = Host("ncsec\ndlg click 12020\ndlg select 12104 0\ndlg set 12062 \"7.5\"\ndlg ok\nmsg ok\n"
                              "dlg cancel\nmsg ok\n");
    EXPECT_NE(host.status, 0) << host.output;
    EXPECT_THAT(host.output, HasSubstr("«" + gbases + "»: путь к «" + gbases + "» может изменить другой пользователь: " +
                                       why + "; процесс с правами root открывает базу данных"))
        << host.output;
  }
  alignas(inotify_event) char events[4096];
  EXPECT_LE(read(opens, events, sizeof events), 0) << "a file of root's the links lead to was opened";
  close(opens);
  EXPECT_EQ(fs::file_size(empty), 0u);
  EXPECT_TRUE(TestRoot::ReadFile(own) == ownBytes) << "root's own base changed";
}

// A folder every user may write, setgid, of a group its user is not in
// (3777): the user's setup, and root's for the user, make Data and the
// bases the user's own (0755, 0644), not the folder's group's. A member of
// that group may then neither delete, replace nor write the user's bases,
// nor take Data away: each try fails, and the bases stay as made.
TEST_F(ProductTest, AnAdministratorsSetgidFolderOfAnotherGroupLeavesTheUsersBasesTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes local users";
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  LocalAccounts accounts;
  const std::string homes[] = {place.Path() + "/home-a", place.Path() + "/home-b"};
  const std::string users[] = {accounts.User("a", homes[0]), accounts.User("b", homes[1])};
  if (users[0].empty() || users[1].empty()) GTEST_SKIP() << "this system lets the test make no local user";
  const std::string groupName = accounts.Group();
  ASSERT_EQ(std::system(("groupadd " + groupName + " && usermod -a -G " + groupName + " " + users[1]).c_str()), 0);
  const group* shares = getgrnam(groupName.c_str());
  const passwd* owner = getpwnam(users[0].c_str());
  ASSERT_TRUE(shares != nullptr && owner != nullptr);
  const uid_t ownerUid = owner->pw_uid;
  const gid_t groupGid = shares->gr_gid;
  const std::string theirs = homes[1] + "/theirs.db";
  TestRoot::WriteFile(theirs, "the member's own\n");
  ASSERT_EQ(chown(theirs.c_str(), getpwnam(users[1].c_str())->pw_uid, groupGid), 0);
  int number = 0;
  for (const bool byRoot : {false, true}) {
    SCOPED_TRACE(byRoot ? "root's setup for the user" : "the user's setup");
    const std::string n = std::to_string(++number);
    const std::string shared = place.Path() + "/shared-" + n;
    fs::create_directories(shared);
    ASSERT_EQ(chown(shared.c_str(), 0, groupGid), 0);
    ASSERT_EQ(chmod(shared.c_str(), 03777), 0);
    const std::string script = place.Path() + "/setup-" + n + ".scr", ownRoot = homes[0] + "/kalvex-root-" + n;
    TestRoot::WriteFile(script, "dlg click 1015\ndlg choose \"" + shared + "\"\ndlg ok\n");
    TestRoot::WriteFile(place.Path() + "/stage-" + n + ".sh",
                        "mkdir " + Quoted(ownRoot) + "\nbin/kalvex-host --root " + Quoted(ownRoot) +
                            " --stage-install .\nbin/kalvex-host --root " + Quoted(ownRoot) + " --script /dev/null\n");
    const std::string asUser = "runuser -u " + users[0] + " -- env -u KALVEX_ROOT HOME=" + Quoted(homes[0]) + " ";
    const Outcome staged =
        Shell(place.Path(), "cd " + Quoted(product) + " && " + asUser + "bash -e " + Quoted(place.Path() + "/stage-" + n + ".sh"));
    ASSERT_EQ(staged.status, 0) << staged.output;
    const Outcome setup = Shell(place.Path(), "cd " + Quoted(product) + " && " + (byRoot ? std::string() : asUser) +
                                                  "bin/harlen --root " + Quoted(ownRoot) + " --script " + Quoted(script));
    ASSERT_EQ(setup.status, 0) << setup.output;
    const std::string data = shared + "/Data";
    const Stat folder = StatOf(data);
    EXPECT_EQ(folder.uid, ownerUid);
    EXPECT_EQ(folder.mode, 0755u) << std::oct << folder.mode;
    std::map<std::string, std::string> made;
    for (const char* base : {"/gbases.db", "/arm.db"}) {
      const Stat file = StatOf(data + base);
      EXPECT_EQ(file.uid, ownerUid) << base;
      EXPECT_EQ(file.mode, 0644u) << base << " " << std::oct << file.mode;
      made[base] = TestRoot::ReadFile(data + base);
      ASSERT_FALSE(made[base].empty()) << base;
    }

    // The group's member tries each way to take a base away or change it.
    for (const std::string& attempt :
         {"rm -f " + Quoted(data + "/gbases.db"), "cp " + Quoted(theirs) + " " + Quoted(data + "/new.db") +
                                                      " && mv -f " + Quoted(data + "/new.db") + " " + Quoted(data + "/arm.db"),
          "mv -f " + Quoted(theirs) + " " + Quoted(data + "/arm.db"), "echo x >>" + Quoted(data + "/gbases.db"),
          "mv " + Quoted(data) + " " + Quoted(shared + "/away"), "rm -rf " + Quoted(data)}) {
      const Outcome tried = Shell(place.Path(), "runuser -u " + users[1] + " -- sh -c " + Quoted(attempt));
      EXPECT_NE(tried.status, 0) << attempt;
    }
    for (const auto& [base, bytes] : made) EXPECT_TRUE(TestRoot::ReadFile(data + base) == bytes) << base;
    EXPECT_EQ(StatOf(data).uid, ownerUid);
  }
}

// docs/setup.md's sharing road, as written; then its first member makes the
// shared gbases.db older than the product's (its unique index of
// favourites taken out, a favourite held twice) and adds a trigger that
// never ends on the rows the update deletes; then, in its place, one that
// takes few of SQLite's steps a row but a fifth of a second of the
// processor's time, on forty favourites held twice. The second member's
// setup each time ends within its bound of time (lowered to a second
// here), not when it is killed: with status 1, its log naming the base,
// the statement that ran long and the trigger, and the base byte for byte
// as the first member left it.
TEST_F(ProductTest, AnAdministratorsSharedBaseWithATriggerThatNeverEndsHoldsNoMembersSetup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes local users";
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  const DocsSharedFolder docs(place.Path(), root.Path());
  if (!docs.HasUsers()) GTEST_SKIP() << "this system lets the test make no local user";
  ASSERT_EQ(docs.made.status, 0) << docs.made.output;
  const std::string(&homes)[2] = docs.homes;
  const std::string(&users)[2] = docs.users;
  const std::string& shared = docs.shared;
  auto ours = [&](const std::string& block) { return docs.Ours(block); };
  TestRoot::WriteFile(place.Path() + "/steps.sh", ours(PageBlock("docs/setup.md", "shared-bases.scr")));
  // The block's setup alone, for a member's run again.
  std::string again;
  for (const std::string& line : harlen::SplitLinesWithEnds(ours(PageBlock("docs/setup.md", "shared-bases.scr"))))
    if (line.rfind("bin/harlen ", 0) == 0) again += line;
  TestRoot::WriteFile(place.Path() + "/again.sh", again);
  // Killed only far past the bound, which a base's statement ends within.
  auto run = [&](int user, const char* steps = "/steps.sh") {
    return Shell(root.Path(), "cd " + Quoted(product) + " && timeout -s KILL 600 runuser -u " + users[user] +
                                  " -- env -u KALVEX_ROOT KALVEX_SETUP_STATEMENT_SECONDS=1 HOME=" +
                                  Quoted(homes[user]) + " bash -e " + Quoted(place.Path() + steps));
  };
  const Outcome first = run(0);
  ASSERT_EQ(first.status, 0) << first.output;

  const std::string gbases = shared + "/Data/gbases.db";
  const passwd* member = getpwnam(users[0].c_str());
  ASSERT_NE(member, nullptr);
  auto asTheFirstMember = [&](const std::string& sql) {
    const pid_t child = fork();
    if (child == 0) {
      if (initgroups(users[0].c_str(), member->pw_gid) != 0 || setgid(member->pw_gid) != 0 ||
          setuid(member->pw_uid) != 0)
        _exit(2);
      sqlite3* db = nullptr;
      const int rc = sqlite3_open(gbases.c_str(), &db) == SQLITE_OK
                         ? sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)
                         : SQLITE_ERROR;
      sqlite3_close(db);
      _exit(rc == SQLITE_OK ? 0 : 3);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  };
  const std::string log = homes[1] + "/kalvex-root/Documents/Kalvex DIVO/HRLOG.txt";
  const std::string shown = shared + "\\Data\\gbases.db";
  const struct {
    const char* what;
    std::string sql;
    const char* trigger;
  } triggers[] = {
      {"a trigger that never ends",
       "DROP INDEX a220_favourite; INSERT INTO a220 (a0, b0) VALUES (16777300, 1000000), (16777300, 1000000); "
       "CREATE TRIGGER forever BEFORE DELETE ON a220 BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 "
       "UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END;",
       "forever"},
      {"a trigger slow on each row in few steps",
       "DROP TRIGGER forever; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40) "
       "INSERT INTO a220 (a0, b0) SELECT 16777400 + x, 1000000 FROM c UNION ALL SELECT 16777400 + x, 1000000 FROM c; "
       "CREATE TABLE lengths (n); CREATE TRIGGER slow BEFORE DELETE ON a220 BEGIN "
       "INSERT INTO lengths VALUES (length(replace(hex(zeroblob(8000000)), '00', 'ab'))); END;",
       "slow"},
  };
  for (const auto& t : triggers) {
    SCOPED_TRACE(t.what);
    asTheFirstMember(t.sql);
    const std::string left = TestRoot::ReadFile(gbases);
    const Stat leftStat = StatOf(gbases);
    const Outcome second = run(1, &t == triggers ? "/steps.sh" : "/again.sh");
    ASSERT_NE(second.status, 137) << "the setup was killed: it never ended\n" << second.output;
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_THAT(TestRoot::ReadFile(log),
                HasSubstr("\r\nФайл " + shown + " : не приведён к версии продукта, ничего не изменено: добавлен индекс "
                          "a220_favourite не удалось: оператор «DELETE FROM \"a220\" WHERE rowid NOT IN (SELECT "
                          "min(rowid) FROM \"a220\" GROUP BY \"a0\", \"b0\")» шёл дольше 1 с процессорного времени (в "
                          "нём выполнялись триггеры базы: " + std::string(t.trigger) + " таблицы a220); база оставлена "
                          "как была\r\n"))
        << second.output;
    EXPECT_TRUE(TestRoot::ReadFile(gbases) == left) << "the base changed";
    const Stat now = StatOf(gbases);
    EXPECT_TRUE(now.uid == leftStat.uid && now.gid == leftStat.gid && now.mode == leftStat.mode);
    EXPECT_FALSE(fs::exists(gbases + "-journal"));
  }
}

// Every file the text holds, below the folder, by its path.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && TestRoot::ReadFile(entry.path().string()).find(text) != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

// docs/setup.md's shared folder (2775, the group's, not sticky): member D
// keeps a private file there (0600), which member C moves into a folder of
// C's own as setup.scr. Root then runs the documented road for C's root,
// harlen --root <C's root> --script <C's folder>/setup.scr: the run reads
// the script as C, and refuses it in the host's words; nothing of D's file
// reaches C's run, its log or root's terminal. The other files named on
// the command lines of root's runs for C's root are read and written as C
// too: each one C may not reach is refused, in the words of its program,
// and what C may reach is read, and made as C's.
TEST_F(ProductTest, AnAdministratorsRunForAMemberReadsAndWritesTheFilesItIsGivenAsThatMember) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes local users";
  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  LocalAccounts accounts;
  const std::string homes[] = {place.Path() + "/home-c", place.Path() + "/home-d"};
  const std::string users[] = {accounts.User("c", homes[0]), accounts.User("d", homes[1])};
  if (users[0].empty() || users[1].empty()) GTEST_SKIP() << "this system lets the test make no local user";
  const std::string groupName = accounts.Group(), shared = place.Path() + "/srv-shared";
  TestRoot::WriteFile(place.Path() + "/administrator.sh",
                      WithTestsNames(PageBlock("docs/setup.md", "groupadd"), shared, groupName, users));
  const Outcome made = Shell(root.Path(), "bash -e " + Quoted(place.Path() + "/administrator.sh"));
  ASSERT_EQ(made.status, 0) << made.output;
  const passwd* c = getpwnam(users[0].c_str());
  ASSERT_NE(c, nullptr);
  const uid_t cUid = c->pw_uid;
  auto as = [&](int user, const std::string& command) {
    return Shell(root.Path(), "runuser -u " + users[user] + " -- sh -c " + kvx::ShellWord(command));
  };
  // D's private file: a setup script of D's own, with a folder of D's.
  const std::string secretFolder = homes[1] + "/d-private-bases", marker = "; D's own line, not C's";
  const std::string secret = "dlg click 1015\ndlg choose \"" + secretFolder + "\"\ndlg ok\n" + marker + "\n";
  TestRoot::WriteFile(place.Path() + "/d.txt", secret);
  ASSERT_EQ(as(1, "mkdir " + Quoted(secretFolder) + " && umask 077 && cat " + Quoted(place.Path() + "/d.txt") +
                      " >" + Quoted(shared + "/notes.txt"))
                .status,
            0);
  fs::remove(place.Path() + "/d.txt");
  // C's root, staged and past the host's first run by root (the README's
  // road), and the file moved in by C.
  const std::string cRoot = homes[0] + "/kalvex-root", cFolder = homes[0] + "/scripts",
                    script = cFolder + "/setup.scr";
  ASSERT_EQ(as(0, "mkdir " + Quoted(cRoot) + " " + Quoted(cFolder)).status, 0);
  const std::string harlen = Quoted(product + "/bin/harlen") + " --root " + Quoted(cRoot),
                    host = Quoted(product + "/bin/kalvex-host") + " --root " + Quoted(cRoot);
  ASSERT_EQ(Shell(root.Path(), host + " --stage-install " + Quoted(product)).status, 0);
  ASSERT_EQ(Shell(root.Path(), host + " --script /dev/null").status, 0);
  const Outcome moved = as(0, "mv " + Quoted(shared + "/notes.txt") + " " + Quoted(script));
  ASSERT_EQ(moved.status, 0) << moved.output;
  ASSERT_EQ(as(0, "cat " + Quoted(script)).status, 1) << "C may read D's file";

  const std::string asC = ": Permission denied (the script is read as the user " + users[0] + ", uid " +
                          std::to_string(cUid) + ", whose root the run works on: put it where that user may read it)\n";
  const Outcome road = Shell(root.Path(), harlen + " --script " + Quoted(script));
  EXPECT_EQ(road.status, 2);
  EXPECT_EQ(road.output, "harlen: cannot read the script " + script + asC);
  const Outcome hosted = Shell(root.Path(), host + " --script " + Quoted(script));
  EXPECT_EQ(hosted.status, 1);
  EXPECT_EQ(hosted.output, "kalvex-host: cannot read the script " + script + asC);
  EXPECT_EQ(TestRoot::ReadFile(script), secret);

  // The other ways to a file C may not read, and to places C may not write.
  const std::string roots = place.Path() + "/roots-only";
  fs::create_directories(roots);
  ASSERT_EQ(chmod(roots.c_str(), 0700), 0);
  TestRoot::WriteFile(roots + "/setup.scr", secret);
  ASSERT_EQ(chmod((roots + "/setup.scr").c_str(), 0644), 0);
  TestRoot::WriteFile(shared + "/d-open.scr", secret);  // D's, readable by C, through D's link
  ASSERT_EQ(chown((shared + "/d-open.scr").c_str(), getpwnam(users[1].c_str())->pw_uid, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(as(1, "ln -s " + Quoted(shared + "/d-open.scr") + " " + Quoted(shared + "/d-link.scr")).status, 0);
  ASSERT_EQ(as(0, "ln -s " + Quoted(script) + " " + Quoted(cFolder + "/link.scr") + " && mkfifo " +
                      Quoted(cFolder + "/fifo.scr") + " && printf 'dlg ok\\n' >" + Quoted(cFolder + "/own.scr"))
                .status,
            0);
  const std::string dFolder = homes[1] + "/private";
  ASSERT_EQ(as(1, "mkdir -m 700 " + Quoted(dFolder)).status, 0);
  const std::string drawing = "the drawing is read as the user " + users[0] + ", uid " + std::to_string(cUid);
  const struct {
    const char* what;
    std::string command;
    int status;
    std::string told;
  } cases[] = {
      {"a script in a folder of root's", harlen + " --script " + Quoted(roots + "/setup.scr"), 2,
       "harlen: cannot read the script " + roots + "/setup.scr" + asC},
      {"a script named from root's working folder",
       "cd " + Quoted(roots) + " && " + harlen + " --script setup.scr", 2,
       "harlen: cannot read the script setup.scr" + asC},
      {"C's link to D's file", harlen + " --script " + Quoted(cFolder + "/link.scr"), 2,
       "harlen: cannot read the script " + cFolder + "/link.scr" + asC},
      {"D's link in the shared folder", harlen + " --script " + Quoted(shared + "/d-link.scr"), 2,
       "harlen: cannot read the script " + shared + "/d-link.scr: it is another user's link in a folder others may "
       "write; it was not followed\n"},
      {"a FIFO", harlen + " --script " + Quoted(cFolder + "/fifo.scr"), 2,
       "harlen: cannot read the script " + cFolder + "/fifo.scr: it is a FIFO, not a file that can be read\n"},
      {"a device", harlen + " --script /dev/zero", 2,
       "harlen: cannot read the script /dev/zero: it is a device, not a file that can be read\n"},
      {"the host's drawing", host + " --open " + Quoted(script) + " --script /dev/null", 1,
       "kalvex-host: cannot open " + script + ": Permission denied (" + drawing},
      {"the host's drawing named from root's working folder",
       "cd " + Quoted(roots) + " && " + host + " --open setup.scr --script /dev/null", 1,
       "kalvex-host: cannot open setup.scr: Permission denied (" + drawing},
      {"the host's save into a folder of root's", host + " --script /dev/null --save " + Quoted(roots + "/out.dxf"),
       2, "kalvex-host: --save: Cannot save \"" + roots + "/out.dxf\": Permission denied."},
      {"the host's picture into D's folder", host + " --script /dev/null --svg " + Quoted(dFolder + "/out.svg"), 2,
       "kalvex-host: --svg: Cannot save \"" + dFolder + "/out.svg\": Permission denied."},
      {"the host's primitives into D's folder",
       host + " --script /dev/null --graphics " + Quoted(dFolder + "/out.jsonl"), 2,
       "kalvex-host: --graphics: Cannot save \"" + dFolder + "/out.jsonl\": Permission denied."},
      {"the host's outputs into C's folder",
       host + " --script /dev/null --save " + Quoted(cFolder + "/out.dxf") + " --svg " + Quoted(cFolder + "/out.svg") +
           " --graphics " + Quoted(cFolder + "/out.jsonl"),
       0, ""},
      {"the setup's script from root's pipe", "printf 'dlg ok\\n' | " + harlen + " --script -", 0,
       "Настройки выполнены"},
      {"C's own script", harlen + " --script " + Quoted(cFolder + "/own.scr"), 0, "Настройки выполнены"},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.what);
    const Outcome outcome = Shell(root.Path(), run.command);
    EXPECT_EQ(outcome.status, run.status) << outcome.output;
    EXPECT_THAT(outcome.output, HasSubstr(run.told));
    EXPECT_THAT(outcome.output, Not(HasSubstr("D's own"))) << outcome.output;
    EXPECT_THAT(outcome.output, Not(HasSubstr(secretFolder))) << outcome.output;
  }
  for (const char* output : {"/out.dxf", "/out.svg", "/out.jsonl"}) {
    struct stat info {};
    EXPECT_EQ(lstat((cFolder + output).c_str(), &info), 0) << output;
    EXPECT_EQ(info.st_uid, cUid) << output;
  }
  EXPECT_TRUE(fs::is_empty(dFolder));
  EXPECT_FALSE(fs::exists(roots + "/out.dxf"));
  // Nothing of D's lines reached C's root (its setup log HRLOG.txt among
  // them), nor D's folder: the setups that ran took their answers from C's.
  EXPECT_TRUE(fs::exists(cRoot + "/Documents/Kalvex DIVO/HRLOG.txt"));
  EXPECT_THAT(FilesHolding(cRoot, secretFolder), ::testing::IsEmpty());
  EXPECT_THAT(FilesHolding(cRoot, "D's own"), ::testing::IsEmpty());
  EXPECT_TRUE(fs::is_empty(secretFolder));
  EXPECT_EQ(TestRoot::ReadFile(script), secret);
}

// Root starts the setup and the host through the dynamic loader (ld.so
// PROGRAM): the run is refused, and the warning before it says that the
// program was started through the loader, not that the loader's folder is
// a product folder others may change.
TEST_F(ProductTest, AnAdministratorsStartThroughTheDynamicLoaderIsNamedSo) {
  if (geteuid() != 0) GTEST_SKIP() << "root's own start";
  const char* loader = "/lib64/ld-linux-x86-64.so.2";
  if (!fs::exists(loader)) GTEST_SKIP() << "no loader at " << loader;
  ASSERT_EQ(Stage().status, 0);
  for (const char* program : {"harlen", "kalvex-host"}) {
    SCOPED_TRACE(program);
    const Outcome run = Shell(root.Path(), std::string(loader) + " " + Quoted(product + "/bin/" + program) +
                                               " --root " + Quoted(root.Path()) + " --script /dev/null");
    EXPECT_THAT(run.output, HasSubstr(std::string(program) + ": warning: the program was started through the dynamic "
                                                             "loader, not as itself"));
    EXPECT_THAT(run.output, Not(HasSubstr("product's folder"))) << run.output;
  }
}

// Root sets up a user's root from a product the user cannot reach (inside
// a folder of root's of mode 0700, as a private clone's main job leaves
// it): the staging, which acts as the user, refuses and names the folder
// that bars them, not a folder without a product; so does the setup of a
// root staged while they could reach it.
TEST_F(ProductTest, AnAdministratorsStagingOfAProductTheUserCannotReachNamesTheFolderThatBarsThem) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  constexpr uid_t kUser = 54321;
  const std::string user = root.Path() + "/home", work = root.Path() + "/admin";
  fs::create_directories(user);
  fs::create_directories(work);
  ASSERT_EQ(chown(user.c_str(), kUser, kUser), 0);
  ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(place.Path().c_str(), 0700), 0);
  TestRoot::WriteFile(work + "/setup.scr", "dlg ok\n");
  auto run = [&](const std::string& program, const std::string& options) {
    return Shell(work, Quoted(product + "/bin/" + program) + " --root " + Quoted(user) + " " + options);
  };
  const Outcome refused = run("kalvex-host", "--stage-install " + Quoted(product));
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_THAT(refused.output, HasSubstr("kalvex-host: user 54321, as whom the run acts for the root, cannot reach the "
                                        "product folder \"" + product + "\": they may not enter the folder \"" +
                                        place.Path() + "\"; nothing was staged"));
  EXPECT_FALSE(fs::exists(user + "/registry/machine.reg"));

  ASSERT_EQ(chmod(place.Path().c_str(), 0755), 0);
  ASSERT_EQ(run("kalvex-host", "--stage-install " + Quoted(product)).status, 0);
  ASSERT_EQ(run("kalvex-host", "--script /dev/null").status, 0);
  ASSERT_EQ(chmod(place.Path().c_str(), 0700), 0);
  const Outcome setup = run("harlen", "--script " + Quoted(work + "/setup.scr"));
  EXPECT_EQ(setup.status, 1) << setup.output;
  EXPECT_THAT(setup.output, HasSubstr("** Ошибка установки: Установка невозможна: папка продукта \"" + product +
                                      "\", которую называет реестр компьютера, недоступна пользователю 54321, от "
                                      "имени которого работает программа настройки: ему нельзя войти в папку \"" +
                                      place.Path() + "\"."));
  EXPECT_FALSE(fs::exists(user + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app"));
}

// The README's road for a user's own root, from the installed product alone
// (the build stays out of reach: the commands run in the product folder). On
// a folder nobody set up the host names the setup; its three commands, taken
// from the README as they stand, set up an empty folder, where the demo
// scripts place their symbols and the catalog's I-beam; the table editor
// opens once the README's registration named it, not before. A clone of
// the sources at the README's folder (where `mkdir` failed unnoticed) is
// taken as a root by none of the three: each names what it found there and
// writes nothing into it.
TEST_F(ProductTest, TheReadmesStepsSetUpAnEmptyRootForSymbolsCatalogObjectsAndTables) {
  const std::string home = root.Path() + "/home", mine = home + "/kalvex-root", bare = root.Path() + "/bare";
  fs::create_directories(bare);
  const std::string script = root.Path() + "/table.scr", drawing = root.Path() + "/drawing.dxf";
  TestRoot::WriteFile(script, "nctable\ndlg show\ndlg ok\n");
  auto host = [&](const std::string& folder, const std::string& options) {
    return Shell(root.Path(), Quoted(product + "/bin/kalvex-host") + " --root " + Quoted(folder) + " " + options);
  };

  Outcome unset = host(bare, "--script " + Quoted(script));
  EXPECT_EQ(unset.status, 1);
  EXPECT_THAT(unset.output, HasSubstr("Unknown command \"nctable\".\nNo plug-in module is loaded: Kalvex is not set up "
                                      "for the configuration root \"" + bare + "\". Its setup: " + product +
                                      "/bin/harlen --root " + bare + ", once " + product + "/bin/kalvex-host --root " +
                                      bare + " --stage-install " + product + " has staged the installation"));

  const std::string steps = ReadmeBlock("--stage-install"), registration = ReadmeBlock("SYMTBL.DLL");
  TestRoot::WriteFile(root.Path() + "/steps.sh", steps);
  TestRoot::WriteFile(root.Path() + "/registration.sh", registration);
  TestRoot::WriteFile(root.Path() + "/answers.txt", "ok\n\n");  // ok, then Enter at the closing box
  auto readme = [&](const char* file) {
    return Shell(root.Path(), "cd " + Quoted(product) + " && env -u KALVEX_ROOT HOME=" + Quoted(home) + " bash -e " +
                              Quoted(root.Path() + "/" + file) + " <" + Quoted(root.Path() + "/answers.txt"));
  };
  for (const char* folder : {"/.git/objects", "/docs", "/platform/host"}) fs::create_directories(mine + folder);
  for (const char* file : {"/README.md", "/CMakeLists.txt"}) TestRoot::WriteFile(mine + file, "the sources");
  std::istringstream lines(steps);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    TestRoot::WriteFile(root.Path() + "/step.sh", line + "\n");
    const Outcome refused = readme("step.sh");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_THAT(refused.output, HasSubstr("the folder \"" + mine + "\" holds \".git\", \"docs\", \"platform\", which no "
                                          "configuration root holds"));
    for (const char* made : {"registry", "AppData", "Documents", "Programs", "Windows"})
      EXPECT_FALSE(fs::exists(mine + "/" + made)) << made;
  }
  fs::remove_all(mine);
  fs::create_directories(mine);
  Outcome setup = readme("steps.sh");
  ASSERT_EQ(setup.status, 0) << steps << setup.output;
  EXPECT_THAT(setup.output, HasSubstr("Настройки выполнены. Запустите ZWCAD 2011 для начала работы."));

  Outcome symbols = host(mine, "--script " + Quoted(KVX_SOURCE_DIR "/scripts/demo/symbols.scr") + " --save " +
                                   Quoted(drawing));
  EXPECT_EQ(symbols.status, 0) << symbols.output;
  Outcome catalog = host(mine, "--open " + Quoted(drawing) + " --script " +
                                   Quoted(KVX_SOURCE_DIR "/scripts/demo/catalog.scr") + " --save " + Quoted(drawing));
  EXPECT_EQ(catalog.status, 0) << catalog.output;
  const std::string saved = TestRoot::ReadFile(drawing);
  EXPECT_NE(saved.find("\nKVXSYMBREAK\n"), std::string::npos);
  EXPECT_NE(saved.find("\n  2\nOBJ200\n"), std::string::npos);

  Outcome unregistered = host(mine, "--script " + Quoted(script));
  EXPECT_EQ(unregistered.status, 1);
  EXPECT_EQ(unregistered.output.find("dialog 30100"), std::string::npos) << unregistered.output;
  Outcome registered = readme("registration.sh");
  ASSERT_EQ(registered.status, 0) << registration << registered.output;
  Outcome table = host(mine, "--script " + Quoted(script));
  EXPECT_EQ(table.status, 0) << table.output;
  EXPECT_THAT(table.output, HasSubstr("dialog 30100 \"Редактор таблицы\""));
}

// A root that more than one user may change: no program of the product
// works on it as root; each says to run it as the user, and makes nothing.
TEST(ProgramIdentity, EveryProgramRefusesARootMoreThanOneUserMayChange) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  TestRoot base;
  const std::string folder = base.Path() + "/theirs", root = folder + "/root";
  fs::create_directories(root);
  ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
  ASSERT_EQ(chown(folder.c_str(), 1234, 1234), 0);
  ASSERT_EQ(chown(root.c_str(), 54321, 54321), 0);
  const std::string kvxReg = std::string(KVX_BUILD_DIR) + "/bin/kvx-reg";
  for (const std::string& command :
       {Quoted(KVX_HOST_PROGRAM) + " --root " + Quoted(root) + " --script /dev/null",
        Quoted(KVX_HARLEN_PROGRAM) + " --root " + Quoted(root) + " --script /dev/null",
        "KALVEX_ROOT=" + Quoted(root) + " " + Quoted(kvxReg) + " Software\\Own v sz x"}) {
    SCOPED_TRACE(command);
    Outcome refused = Shell(base.Path(), command);
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.output, HasSubstr("the configuration root " + root + " can be changed by users 1234 and 54321"));
    EXPECT_THAT(refused.output, HasSubstr("run the program as the user whose root it is"));
    EXPECT_TRUE(fs::is_empty(root));
  }
}

// Root's own root whose registry (and installation folder) is root's link
// into a folder of a user's, where the user turned the way on to a folder of
// root's alone: the run stays root, and no program makes anything there (a
// lock file of root's included). Each fails with status 1 and names the link.
TEST(ProgramIdentity, NoProgramMakesAFileWhereAUsersLinkBeyondRootsOwnLeads) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  constexpr uid_t kUser = 54321;
  TestRoot base;
  ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
  const std::string root = base.Path() + "/root", theirs = base.Path() + "/theirs",
                    rootOnly = base.Path() + "/rootonly";
  for (const std::string& folder : {root, theirs, rootOnly}) fs::create_directories(folder);
  ASSERT_EQ(chown(theirs.c_str(), kUser, kUser), 0);
  ASSERT_EQ(chmod(rootOnly.c_str(), 0700), 0);
  fs::create_directory_symlink(theirs + "/registry", root + "/registry");
  fs::create_directory_symlink(theirs + "/Programs", root + "/Programs");
  for (const char* name : {"/registry", "/Programs"}) {
    fs::create_directory_symlink(rootOnly, theirs + name);
    ASSERT_EQ(lchown((theirs + name).c_str(), kUser, kUser), 0);
  }
  TestRoot::WriteFile(base.Path() + "/empty.scr", "");
  // A folder the staging takes as a product, so that it goes on to make the installation folder.
  const std::string product = base.Path() + "/product";
  for (const std::string& file : kvx::ProductFiles()) TestRoot::WriteFile(product + "/" + file, "");
  const std::string kvxReg = std::string(KVX_BUILD_DIR) + "/bin/kvx-reg", script = Quoted(base.Path() + "/empty.scr");
  const std::string usersLink = "\"" + theirs + "/registry\" is another user's link";
  const struct {
    std::string command, named;
  } cases[] = {
      {Quoted(KVX_HOST_PROGRAM) + " --root " + Quoted(root) + " --script " + script, usersLink},
      {Quoted(KVX_HOST_PROGRAM) + " --root " + Quoted(root) + " --stage-install " + Quoted(product),
       root + "/Programs/ZWCAD 2011/Template: a link on its way is not followed"},
      {"KALVEX_ROOT=" + Quoted(root) + " " + Quoted(kvxReg) + " Software\\Own v sz x", usersLink},
      // The setup reaches its files without following any link below the root.
      {Quoted(KVX_HARLEN_PROGRAM) + " --root " + Quoted(root) + " --script " + script, "не найдена"},
      {Quoted(KVX_HARLEN_PROGRAM) + " --root " + Quoted(root) + " --script " + script + " /U",
       root + "/registry is a link; it is not followed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Outcome refused = Shell(base.Path(), c.command);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_THAT(refused.output, HasSubstr(c.named)) << refused.output;
    EXPECT_TRUE(fs::is_empty(rootOnly)) << fs::directory_iterator(rootOnly)->path();
  }
}

// A script is read as a file, whole and at once: a FIFO (which would hold
// the run until someone writes into it), a device that never ends, a sparse
// file of gigabytes and a line past any answer's length are each refused at
// once, named with the reason, by the setup and by the host. Every run goes
// under `timeout`, so that a wait fails the test instead of holding it.
TEST(ProgramScripts, WhatIsNoScriptFileIsRefusedAtOnceAndNamed) {
  TestRoot root;
  const std::string fifo = root.Path() + "/fifo.scr", zero = root.Path() + "/zero.scr",
                    sparse = root.Path() + "/sparse.scr", longLine = root.Path() + "/long.scr";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", zero);
  {
    std::ofstream(sparse) << "dlg ok\n";
    fs::resize_file(sparse, std::uintmax_t{8} << 30);
  }
  TestRoot::WriteFile(longLine, "dlg ok\n" + std::string((size_t{1} << 20) + 1, 'x') + "\n");
  const struct {
    std::string script, why;
  } cases[] = {
      {fifo, "it is a FIFO, not a file that can be read"},
      {zero, "it is a device, not a file that can be read"},
      {sparse, "it holds 8589934592 bytes, more than the 67108864 it may"},
      {longLine, "line 2 holds more than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    for (const auto& [program, status] :
         {std::pair<std::string, int>{KVX_HARLEN_PROGRAM, 2}, std::pair<std::string, int>{KVX_HOST_PROGRAM, 1}}) {
      SCOPED_TRACE(program + " " + c.script);
      const Outcome run = Shell(root.Path(), "timeout 20 " + Quoted(program) + " --root " + Quoted(root.Path()) +
                                                 " --script " + Quoted(c.script) + " </dev/null");
      const std::string shown = run.output.substr(0, 1000);
      EXPECT_EQ(run.status, status) << shown;
      EXPECT_NE(run.output.find("cannot read the script " + c.script + ": " + c.why), std::string::npos) << shown;
    }
  }
}

// A script, and a drawing to open, is reached as a save's target is: as
// root, a link another user put in a folder of theirs is not followed, so
// root's run never reads a file of root's a user named (the host on root's
// own root reads as root; the setup and the host on the user's root read
// as the user, who may follow their own link, to a file of root's they may
// not read). A link to /dev/stdin is such a link too: it never turns what
// root pipes into the run into the script (the user's run on their root
// follows its user's link, to the pipe, which is no file it reads).
TEST(ProgramIdentity, AScriptOrADrawingIsNeverReadThroughAnotherUsersLink) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  constexpr uid_t kUser = 54321;
  TestRoot base;
  ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
  const std::string theirs = base.Path() + "/theirs", rootOnly = base.Path() + "/rootonly",
                    own = base.Path() + "/own", script = theirs + "/setup.scr", drawing = theirs + "/a.dxf",
                    input = theirs + "/input.scr";
  for (const std::string& folder : {theirs, rootOnly, own}) fs::create_directories(folder);
  ASSERT_EQ(chmod(rootOnly.c_str(), 0700), 0);
  TestRoot::WriteFile(rootOnly + "/secret.scr", "dlg ok\n");
  TestRoot::WriteFile(rootOnly + "/secret.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
  TestRoot::WriteFile(own + "/empty.scr", "");
  for (const auto& [link, target] : {std::pair<std::string, std::string>{script, rootOnly + "/secret.scr"},
                                     std::pair<std::string, std::string>{drawing, rootOnly + "/secret.dxf"},
                                     std::pair<std::string, std::string>{input, "/dev/stdin"}}) {
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), kUser, kUser), 0);
  }
  ASSERT_EQ(chown(theirs.c_str(), kUser, kUser), 0);
  const std::string refused = ": it is another user's link in a folder others may write; it was not followed";
  // What root pipes into the run: answers and commands of root's.
  const std::string piped = "printf 'dlg ok\\nNOSUCHCOMMAND\\n' | ";
  const struct {
    std::string command, told;
  } cases[] = {
      {Quoted(KVX_HARLEN_PROGRAM) + " --root " + Quoted(theirs) + " --script " + Quoted(script) + " </dev/null",
       "harlen: cannot read the script " + script + ": Permission denied (the script is read as the user "},
      {Quoted(KVX_HOST_PROGRAM) + " --root " + Quoted(own) + " --script " + Quoted(script) + " </dev/null",
       "cannot read the script " + script + refused},
      {Quoted(KVX_HOST_PROGRAM) + " --root " + Quoted(own) + " --script " + Quoted(own + "/empty.scr") + " --open " +
           Quoted(drawing) + " </dev/null",
       "cannot open " + drawing + refused},
      {piped + Quoted(KVX_HARLEN_PROGRAM) + " --root " + Quoted(theirs) + " --script " + Quoted(input),
       "harlen: cannot read the script " + input + ": "},
      {piped + Quoted(KVX_HOST_PROGRAM) + " --root " + Quoted(theirs) + " --script " + Quoted(input),
       "kalvex-host: cannot read the script " + input + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome run = Shell(base.Path(), c.command);
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.output, HasSubstr(c.told));
    EXPECT_THAT(run.output, Not(HasSubstr("NOSUCHCOMMAND")));
  }
}

// Each way of asking for help prints the usage and does nothing else: no
// dialog, no box, nothing made in the root, wherever it stands on the line.
TEST(HarlenOptions, EveryHelpSwitchPrintsTheUsageAndChangesNothing) {
  TestRoot root;
  TestRoot::WriteFile(root.Path() + "/ok.scr", "dlg ok\n");
  // "help" too: a user who types the word is not set up meanwhile.
  for (const char* help : {"-h", "--help", "'-?'", "'/?'", "help"}) {
    for (const std::string& line : {std::string(help) + " --root " + Quoted(root.Path()),
                                    "--root " + Quoted(root.Path()) + " --script " + Quoted(root.Path() + "/ok.scr") +
                                        " " + help}) {
      SCOPED_TRACE(line);
      const Outcome run = Shell(root.Path(), Quoted(KVX_HARLEN_PROGRAM) + " " + line + " </dev/null");
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output.rfind("usage: harlen [--root DIR]", 0), 0u) << run.output;
      EXPECT_THAT(run.output, HasSubstr("--help, -h, -?, /?"));
      EXPECT_THAT(run.output, Not(HasSubstr("**")));
      for (const auto& entry : fs::directory_iterator(root.Path()))
        EXPECT_TRUE(entry.path().filename() == "ok.scr" || entry.path().filename() == "command.txt") << entry.path();
    }
  }
}

// Wrong options and a script that cannot be read end the program before it
// does anything, with the status for wrong options.
TEST(HarlenOptions, WrongOptionsAndUnreadableScriptsGiveStatusTwo) {
  TestRoot root;
  fs::create_directories(root.Path() + "/folder");
  const struct {
    std::string options;
    const char* says;
  } cases[] = {
      {"--bogus", "harlen: unknown option --bogus"},
      {"--script " + Quoted(root.Path() + "/folder"), "harlen: cannot read the script"},
      {"--script " + Quoted(root.Path() + "/missing.scr"), "harlen: cannot read the script"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    Outcome run = Shell(root.Path(), Quoted(KVX_HARLEN_PROGRAM) + " --root " + Quoted(root.Path()) + " " + c.options +
                                         " </dev/null");
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_THAT(run.output, HasSubstr(c.says));
    EXPECT_FALSE(fs::exists(root.UserHive()));
  }
}

}  // namespace
}  // namespace harlentest

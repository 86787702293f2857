#include "win/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <sstream>

#include "framework/dlgdriver.h"
#include "framework/uidriver.h"
#include "test_root.h"
#include "win/registry.h"

namespace {

// Sets or clears an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = getenv(name);
    m_had = old != nullptr;
    if (m_had) m_old = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_had) setenv(m_name, m_old.c_str(), 1);
    else unsetenv(m_name);
  }

 private:
  const char* m_name;
  bool m_had;
  std::string m_old;
};

TEST(ShellFolders, KalvexRootMovesEverything) {
  kvx::test::TestRoot root;
  const std::string base = root.Path();
  kvx::ConfigLocations where = kvx::GetConfigLocations();
  EXPECT_EQ(where.userHive, base + "/registry/user.reg");
  EXPECT_EQ(where.machineHive, base + "/registry/machine.reg");
  EXPECT_EQ(kvx::GetHiveFilePath(HKEY_LOCAL_MACHINE), where.machineHive);

  char path[MAX_PATH] = "unchanged";
  EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE));
  EXPECT_EQ(std::string(path), base + "/Documents");
  EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
  EXPECT_EQ(std::string(path), base + "/AppData");
  struct stat st;
  EXPECT_EQ(stat(path, &st), 0);
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x7777, FALSE));

  // A root too long for a MAX_PATH buffer is refused, not overrun.
  ScopedEnv longRoot("KALVEX_ROOT", (base + "/" + std::string(300, 'x')).c_str());
  std::strcpy(path, "unchanged");
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_PERSONAL, FALSE));
  EXPECT_STREQ(path, "unchanged");
}

TEST(ShellFolders, WithoutKalvexRootTheXdgFoldersHold) {
  ScopedEnv root("KALVEX_ROOT", nullptr);
  ScopedEnv home("HOME", "/home/designer");
  ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
  ScopedEnv data("XDG_DATA_HOME", "relative/ignored");
  ScopedEnv documents("XDG_DOCUMENTS_DIR", nullptr);
  kvx::ConfigLocations where = kvx::GetConfigLocations();
  EXPECT_EQ(where.userHive, "/cfg/kalvex/user.reg");
  EXPECT_EQ(where.machineHive, "/etc/kalvex/machine.reg");
  EXPECT_EQ(where.documents, "/home/designer/Documents");
  EXPECT_EQ(where.appData, "/home/designer/.local/share");
}

// The folder browser as the setup and the settings pages call it.
std::string Browse(const char* title, char* displayName) {
  BROWSEINFOA info = {};
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_USENEWUI | BIF_VALIDATE;
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  if (list == nullptr) return "<cancelled>";
  char path[MAX_PATH] = {};
  EXPECT_TRUE(SHGetPathFromIDListA(list, path));
  CoTaskMemFree(list);
  return path;
}

TEST(FolderBrowser, AScriptLineChoosesTheFolderAndNoLineCancels) {
  kvx::test::TestRoot root;
  const std::string base = root.Path() + "/Base";
  ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope(&driver);
  driver.QueueLine("dlg choose \"" + base + "\"");
  driver.QueueLine("dlg choose \"" + root.Path() + "\\\\Base\\\\\"");
  driver.QueueLine("dlg choose \"" + root.Path() + "/Missing\"");
  driver.QueueLine("dlg choose \"Base\"");

  char name[MAX_PATH] = "unchanged";
  EXPECT_EQ(Browse("Укажите директорию для основной базы данных...", name), base);
  EXPECT_STREQ(name, "Base");
  EXPECT_EQ(Browse("", name), base) << "a Windows-style answer names the same folder";
  // What names no existing folder is not chosen, and its line failed: a
  // script never goes on with the default folder unnoticed.
  EXPECT_EQ(Browse("", name), "<cancelled>");
  EXPECT_EQ(Browse("", name), "<cancelled>") << "a relative name is no folder";
  // No answer left: cancelled, as Escape would, and no line failed.
  EXPECT_EQ(Browse("", name), "<cancelled>");
  EXPECT_EQ(driver.Errors(),
            (std::vector<std::string>{"dlg choose \"" + root.Path() + "/Missing\": \"" + root.Path() +
                                          "/Missing\": No such file or directory",
                                      "dlg choose \"Base\": \"Base\" is no absolute path of a folder"}));
  EXPECT_FALSE(SHGetPathFromIDListA(nullptr, name));
}

// At the terminal the browser asks at its own prompt: a folder typed as it
// stands or as a dlg line, and an empty line cancels; a folder that does
// not exist is told and asked again.
TEST(FolderBrowser, TheConsoleTakesATypedFolderAndAnEmptyLineCancels) {
  kvx::test::TestRoot root;
  const std::string base = root.Path() + "/Base";
  ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
  std::istringstream in(base + "\n" + root.Path() + "/Missing\n" + "dlg choose \"" + root.Path() + "\\\\Base\"\n" + "\n" +
                        base + "\n");
  std::ostringstream out;
  kvx::ConsoleUiDriver console(in, out);
  kvx::ScopedUiDriver scope(&console);

  char name[MAX_PATH] = "unchanged";
  EXPECT_EQ(Browse("Укажите директорию", name), base);
  EXPECT_STREQ(name, "Base");
  EXPECT_NE(out.str().find("[folder] Укажите директорию\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("choose: "), std::string::npos) << out.str();
  EXPECT_EQ(Browse("", name), base);
  EXPECT_NE(out.str().find("error: \"" + root.Path() + "/Missing\": No such file or directory\nchoose: "),
            std::string::npos)
      << out.str();
  EXPECT_EQ(Browse("", name), "<cancelled>");
  EXPECT_EQ(Browse("", name), base) << "the line after the cancel answers the next browser";
}

}  // namespace

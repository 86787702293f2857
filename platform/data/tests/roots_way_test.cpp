// With root's rights a base and the files beside it are opened only where no
// other user can change the path to them: a folder on it that another user
// owns or may write (a group's shared folder too), or a link on it of
// another user's, refuses the open, with words that name it, and nothing
// the path leads to is opened; a way swapped while it is walked leads
// nowhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "access_list.h"
#include "data/ado.h"
#include "data/rootsway.h"
#include "data/sidefiles.h"
#include "data/testing.h"
#include "win/runas/trusted.h"

namespace fs = std::filesystem;

namespace {

// Two users and a group besides root; the data layer names them by number
// where the system has no account of theirs.
constexpr uid_t kMember = 54321, kOther = 54323;
constexpr gid_t kGroup = 54322;

const std::string kRefusedForRoot =
    "; процесс с правами root открывает базу данных и файлы рядом с ней, только если ни папку, ни ссылку на пути к "
    "ним не может изменить другой пользователь: укажите для баз папку пользователя root";

void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), uid, gid), 0) << path;
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
  }
}

// A base of root's holding one row, the text given.
void MakeBase(const std::string& path, const std::string& row) {
  fs::create_directories(fs::path(path).parent_path());
  kvx::testing::RunScript(path, "CREATE TABLE t (x); INSERT INTO t VALUES ('" + row + "');");
  Own(path, 0, 0, 0644);
}

// The row the data layer reads from the base at `path`, or "refused: " and
// its words.
std::string ReadThroughTheDataLayer(const std::string& path) {
  try {
    ADODB::Connection connection;
    connection.Open(kvx::testing::JetConnectionString(path).c_str());
    ADODB::Recordset rows;
    rows.Open("SELECT x FROM t", connection);
    return rows.GetField(0).ToString().str();
  } catch (const _com_error& e) {
    return "refused: " + e.Description().str();
  }
}

// The same with SQLite's own open (every open in the process goes through
// the data layer's guard); with `store`, storing a row first so that a
// journal is made.
std::string ReadThroughSQLite(const std::string& path, bool store = true) {
  kvx::data::GuardSideFiles();
  kvx::data::TakeSideFileRefusal();
  sqlite3* db = nullptr;
  std::string read;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      (!store || sqlite3_exec(db, "INSERT INTO t VALUES ('stored'); DELETE FROM t WHERE x = 'stored'", nullptr,
                              nullptr, nullptr) == SQLITE_OK)) {
    sqlite3_exec(
        db, "SELECT x FROM t ORDER BY rowid LIMIT 1",
        [](void* into, int, char** values, char**) {
          *static_cast<std::string*>(into) = values[0] ? values[0] : "";
          return 0;
        },
        &read, nullptr);
  }
  sqlite3_close_v2(db);
  const std::string refused = kvx::data::TakeSideFileRefusal();
  return !refused.empty() ? "refused: " + refused : read;
}

// Counts the opens of the files from its making on (inotify).
class Opens {
 public:
  explicit Opens(const std::vector<std::string>& files) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& file : files) EXPECT_GE(inotify_add_watch(m_fd, file.c_str(), IN_OPEN), 0) << file;
  }
  ~Opens() { close(m_fd); }
  int Count() {
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = read(m_fd, events, sizeof events)) > 0;)
      for (ssize_t at = 0; at < n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(events + at)->len)
        ++m_count;
    return m_count;
  }

 private:
  int m_fd;
  int m_count = 0;
};

std::string Named(const std::string& kind, uid_t uid) { return std::string(kind) + " пользователя " + kvx::win::UserName(uid); }

class RootsWay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
    ASSERT_EQ(chmod(m_dir.Path().c_str(), 0755), 0);
  }
  std::string Path(const std::string& name) const { return m_dir.File(name); }

  kvx::testing::TempDir m_dir;
};

}  // namespace

// The docs' shared folder (2775, the group's, not sticky) holds root's Data
// and root's base, as root's own setup once left them there. Root's process
// refuses the base, naming the folder. A member then renames Data away and
// puts a folder of links in its place, gbases.db leading to /etc/shadow, to
// an empty file only root may read, and to root's own base elsewhere: each
// is refused in the same words, and neither file of root's is opened.
TEST_F(RootsWay, TheSharedFolderAndAFolderOfLinksAMemberPutsInDatasPlaceOpenNothing) {
  const std::string shared = Path("shared"), data = shared + "/Data", gbases = data + "/gbases.db";
  const std::string empty = Path("root-only"), own = Path("roots/gbases.db");
  MakeBase(gbases, "kept");
  MakeBase(own, "root own");
  std::fclose(std::fopen(empty.c_str(), "w"));
  Own(empty, 0, 0, 0600);
  Own(shared, 0, kGroup, 02775);
  const std::string ownBytes = kvx::testing::ReadFile(own);
  const std::string words = "путь к «" + gbases + "» может изменить другой пользователь: в папке «" + shared +
                            "» (пользователя root и группы " + kvx::win::GroupName(kGroup) +
                            ", права 2775) может переименовывать и заменять файлы группа " +
                            kvx::win::GroupName(kGroup) + kRefusedForRoot;
  EXPECT_EQ(ReadThroughTheDataLayer(gbases), "refused: Не удалось открыть файл «" + gbases + "»: " + words + ".");
  EXPECT_EQ(ReadThroughSQLite(gbases), "refused: " + words);
  EXPECT_EQ(kvx::data::WayOthersMayChange(gbases),
            words.substr(words.find("в папке"), words.find(kRefusedForRoot) - words.find("в папке")));

  ASSERT_EQ(rename(data.c_str(), (shared + "/Data-away").c_str()), 0);
  fs::create_directory(data);
  Own(data, kMember, kGroup, 0755);
  Opens opens({empty, own});
  for (const std::string& target : {std::string("/etc/shadow"), empty, own}) {
    SCOPED_TRACE(target);
    fs::remove(gbases);
    fs::create_symlink(target, gbases);
    Own(gbases, kMember, kGroup, 0);
    EXPECT_EQ(ReadThroughTheDataLayer(gbases), "refused: Не удалось открыть файл «" + gbases + "»: " + words + ".");
    EXPECT_EQ(ReadThroughSQLite(gbases), "refused: " + words);
  }
  EXPECT_EQ(opens.Count(), 0);
  EXPECT_EQ(fs::file_size(empty), 0u);
  EXPECT_TRUE(kvx::testing::ReadFile(own) == ownBytes) << "root's own base changed";
  EXPECT_FALSE(fs::exists(gbases + "-journal"));
}

// Root's registry names a base of root's through a path another user may
// change, each way in turn: refused, naming what on the way they may change,
// the base unread and unchanged. A way only root may change opens, a sticky
// folder every user may write and a link of root's on it too.
TEST_F(RootsWay, ABaseIsOpenedOnlyWhereNoOtherUserMayChangeItsPath) {
  const std::string real = Path("real/gbases.db");
  MakeBase(real, "kept");
  const std::string group = kvx::win::GroupName(kGroup);
  const struct {
    const char* what;
    std::string base;
    std::function<void()> make;
    std::string words;  // "": it opens
  } cases[] = {
      {"a folder of another user's", Path("theirs/bases/gbases.db"),
       [&] {
         MakeBase(Path("theirs/bases/gbases.db"), "kept");
         Own(Path("theirs"), kMember, kMember, 0755);
       },
       "«" + Path("theirs") + "» — папка пользователя " + kvx::win::UserName(kMember)},
      {"a folder a group may write, not sticky", Path("group/gbases.db"),
       [&] {
         MakeBase(Path("group/gbases.db"), "kept");
         Own(Path("group"), 0, kGroup, 02775);
       },
       "в папке «" + Path("group") + "» (пользователя root и группы " + group +
           ", права 2775) может переименовывать и заменять файлы группа " + group},
      {"a folder every user may write, not sticky", Path("everyone/Data/gbases.db"),
       [&] {
         MakeBase(Path("everyone/Data/gbases.db"), "kept");
         Own(Path("everyone"), 0, 0, 0777);
       },
       "в папке «" + Path("everyone") + "» (пользователя root и группы root, права 0777) может переименовывать и "
                                        "заменять файлы любой пользователь"},
      {"another user's link on the way", Path("linked/gbases.db"),
       [&] {
         fs::create_symlink(Path("real"), Path("linked"));
         Own(Path("linked"), kOther, kOther, 0);
       },
       Named("«" + Path("linked") + "» — ссылка", kOther)},
      {"another user's link at the base's own name", Path("root/gbases.db"),
       [&] {
         fs::create_directory(Path("root"));
         fs::create_symlink(real, Path("root/gbases.db"));
         Own(Path("root/gbases.db"), kMember, kMember, 0);
       },
       Named("«" + Path("root/gbases.db") + "» — ссылка", kMember)},
      {"an access list that lets another user write a folder", Path("listed/gbases.db"),
       [&] {
         MakeBase(Path("listed/gbases.db"), "kept");
         if (!kvx::test::GrantWrite(Path("listed"), kvx::test::kAclUser, kOther)) fs::remove_all(Path("listed"));
       },
       "в папке «" + Path("listed") + "» (пользователя root и группы root, права 0775) может переименовывать и "
                                      "заменять файлы пользователь " + kvx::win::UserName(kOther) +
           " по её списку доступа"},
      {"root's folder in a sticky folder every user may write", Path("sticky/roots/gbases.db"),
       [&] {
         MakeBase(Path("sticky/roots/gbases.db"), "kept");
         Own(Path("sticky"), 0, 0, 01777);
       },
       ""},
      {"root's link on the way and at the base's name", Path("rootslink/gbases.db"),
       [&] {
         fs::create_directory(Path("rootslinks"));
         fs::create_symlink(real, Path("rootslinks/gbases.db"));
         fs::create_symlink(Path("rootslinks"), Path("rootslink"));
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    if (!fs::exists(c.base)) {
      std::printf("skipped: %s (this file system keeps no access lists)\n", c.what);
      continue;
    }
    const std::string before = kvx::testing::ReadFile(c.base);
    if (c.words.empty()) {
      EXPECT_EQ(ReadThroughTheDataLayer(c.base), "kept");
      EXPECT_EQ(ReadThroughSQLite(c.base), "kept");
      EXPECT_EQ(kvx::data::WayOthersMayChange(c.base), "");
      continue;
    }
    const std::string words = "путь к «" + c.base + "» может изменить другой пользователь: " + c.words;
    EXPECT_EQ(ReadThroughTheDataLayer(c.base),
              "refused: Не удалось открыть файл «" + c.base + "»: " + words + kRefusedForRoot + ".");
    EXPECT_EQ(ReadThroughSQLite(c.base), "refused: " + words + kRefusedForRoot);
    EXPECT_TRUE(kvx::testing::ReadFile(c.base) == before) << "the base changed";
    EXPECT_FALSE(fs::exists(c.base + "-journal"));
  }
}

// Root's Data and a member's folder of that name holding a link to another
// base of root's are exchanged (renameat2) over and over while root's
// process opens the base by its path, stores into it and reads it (only
// root could swap them, as the way is root's: this is what the walk's
// descriptors are for). Each open reads root's base or is refused for the
// member's folder: none reaches the base the link leads to, and no journal
// is made in the member's folder.
TEST_F(RootsWay, AWaySwappedWhileItIsWalkedLeadsNowhereElse) {
  const std::string roots = Path("roots"), data = roots + "/Data", theirs = roots + "/theirs";
  const std::string target = Path("elsewhere/target.db");
  MakeBase(data + "/gbases.db", "kept");
  MakeBase(target, "target");
  fs::create_directory(theirs);
  fs::create_symlink(target, theirs + "/gbases.db");
  Own(theirs + "/gbases.db", kMember, kMember, 0);
  Own(theirs, kMember, kMember, 0755);
  const std::string targetBytes = kvx::testing::ReadFile(target);
  Opens opens({target});
  const pid_t swapper = fork();
  if (swapper == 0) {
    for (;;) renameat2(AT_FDCWD, data.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE);
  }
  ASSERT_GT(swapper, 0);
  // SQLite's own failures count as neither (a base moved from its path
  // is not written, say).
  // 2,000 opens, or as many as 3 s allow where every call is slow (under
  // the sanitizers).
  int read = 0, refused = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 2000 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3); ++i) {
    // The data layer keeps its connections for the next open; stores make
    // journals and take long: each now and then.
    const bool now = i % 32 == 0;
    for (const std::string& answer : {now ? ReadThroughTheDataLayer(data + "/gbases.db") : std::string(),
                                      ReadThroughSQLite(data + "/gbases.db", now)}) {
      EXPECT_TRUE(answer == "kept" || answer.empty() || answer.rfind("refused: ", 0) == 0) << answer;
      read += answer == "kept";
      refused += answer.find("— папка пользователя " + kvx::win::UserName(kMember)) != std::string::npos;
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  std::printf("%d reads of root's base, %d refusals for the member's folder\n", read, refused);
  EXPECT_EQ(opens.Count(), 0);
  EXPECT_TRUE(kvx::testing::ReadFile(target) == targetBytes) << "the target changed";
  // (Root's own folder may keep a journal whose deletion the swap
  // refused: its base is played back at the next open.)
  const std::string members = fs::is_symlink(data + "/gbases.db") ? data : theirs;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(members)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"gbases.db"});
}

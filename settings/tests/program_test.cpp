// The settings module in the host program with the real libraries: opened
// from a symbol dialog's object properties, its changes are seen by the next
// symbol placed (scale, rounding of level marks, a layer added to or deleted
// from the symbols' list, the path of the base of settings and symbols).
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "fixture.h"
#include "held_lock.h"
#include "host_program.h"
#include "save_checks.h"
#include "store_faults.h"

namespace {

class SettingsRoad : public WendraTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, m_dir.File("root")), 0);
  }

  // Runs the host program on the script's lines; "" when it ended well, else
  // its output. The drawing's primitives go to out.jsonl.
  std::string Host(const std::string& lines) {
    const std::string script = m_dir.File("road.scr");
    std::ofstream(script) << lines;
    const int status =
        kvx::test::RunHostScript(m_dir.File("root"), script, "--graphics " + m_dir.File("out.jsonl"), &m_output);
    return status == 0 ? "" : m_output;
  }

  // The texts drawn, in order: "class text height layer".
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    std::istringstream in(kvx::testing::ReadFile(m_dir.File("out.jsonl")));
    for (std::string line; std::getline(in, line);) {
      auto field = [&](const std::string& name) {
        size_t at = line.find("\"" + name + "\":");
        if (at == std::string::npos) return std::string();
        at += name.size() + 3;
        if (line[at] == '"') ++at;
        return line.substr(at, line.find_first_of("\",}", at) - at);
      };
      if (field("kind") == "text")
        texts.push_back(field("class") + " " + field("text") + " " + field("height") + " " + field("layer"));
    }
    return texts;
  }

  std::string m_output;
};

constexpr const char* kSection = "ncsec\ndlg set 12017 \"А\"\ndlg ok\n0,0\n40,0\n40,10\n";
constexpr const char* kLevelMark = "nclm\ndlg set 12034 \"2.4\"\ndlg ok\n60,0\n70,0\n70,5\n";

TEST_F(SettingsRoad, ASettingChangedInTheDialogIsSeenByTheNextSymbolPlaced) {
  const std::string road = std::string(kSection) + kLevelMark +
                           // The section dialog, its object properties, their settings button.
                           "ncsec\ndlg click 12020\ndlg click 12107\n"
                           "dlg select 12007 \"Справочник наименований слоев по умолчанию/Справочник слоев для "
                           "обозначений\"\n"
                           "dlg click 12010\ndlg set 12019 \"Фасады\"\ndlg ok\n"
                           "dlg select 12007 \"Параметры символов и обозначений/Масштабирование обозначений "
                           "размеров и символов\"\n"
                           "dlg set 12028 \"2.5\"\n"
                           "dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"\nmsg ok\n"
                           "dlg set 12023 \"1\"\ndlg click 12006\ndlg click 8\n"
                           // The new layer is offered as the section's default layer.
                           "dlg select 12112 1\ndlg select 12104 6\ndlg select 12013 \"Фасады\"\ndlg ok\n"
                           "dlg cancel\n" +
                           kSection + kLevelMark;
  ASSERT_EQ(Host(road), "");
  EXPECT_EQ(m_output.find("Ошибка"), std::string::npos) << m_output;
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "KvxSymSection А 3 Разрезы", "KvxSymSection А 3 Разрезы", "KvxSymGradeLevel 2.400 3 Отметки",
                         "KvxSymSection А 7.5 Фасады", "KvxSymSection А 7.5 Фасады", "KvxSymGradeLevel 2.4 7.5 Отметки"}));
}

// A name deleted from the symbols' layer list is no longer offered by the
// next symbol's object properties; before, it was.
TEST_F(SettingsRoad, ALayerNameDeletedInTheDialogIsNoLongerOfferedToTheNextSymbol) {
  const std::string offer =
      "ncsec\ndlg click 12020\ndlg select 12112 1\ndlg select 12104 6\ndlg select 12013 \"Сварка\"\n"
      "dlg cancel\ndlg cancel\n";
  ASSERT_EQ(Host(offer), "");
  const std::string road = "ncsec\ndlg click 12020\ndlg click 12107\n"
                           "dlg select 12007 \"Справочник наименований слоев по умолчанию/Справочник слоев для "
                           "обозначений\"\n"
                           "dlg select 12012 \"Сварка\"\ndlg click 12011\ndlg click 8\ndlg cancel\ndlg cancel\n" +
                           offer;
  EXPECT_NE(Host(road), "");
  EXPECT_NE(m_output.find("dlg select 12013 \"Сварка\": there is no item \"Сварка\""), std::string::npos) << m_output;
}

// The base of settings and symbols moved to another file on the files page:
// the next symbol takes its defaults from there.
TEST_F(SettingsRoad, TheNextSymbolReadsTheDatabaseTheFilesPageNames) {
  const std::string other = m_dir.File("other-gbases.db");
  std::filesystem::copy_file(KVX_BUILD_DIR "/data/gbases.db", other);
  kvx::testing::RunScript(other, "UPDATE defsTraits SET objLrn = 9 WHERE objID = 101");
  const std::string road = std::string("ncsec\ndlg click 12020\ndlg click 12107\n") +
                           "dlg select 12007 \"Общие настройки приложения/Файлы\"\n" + "dlg set 12038 \"" + other +
                           "\"\ndlg click 12006\ndlg click 8\ndlg cancel\ndlg cancel\n" + kSection;
  ASSERT_EQ(Host(road), "");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"KvxSymSection А 3 Оси", "KvxSymSection А 3 Оси"}));
}

// The menu's "Настройка" under a registry lock that a process of the
// user's own holds: the run waits for it once, at its first write; the
// save stores nothing, says so in a box naming the holder and fails the
// run, whose other stores then fail at once.
TEST_F(SettingsRoad, ASettingThatCannotBeStoredIsToldInABoxAndFailsTheRun) {
  const std::string lock = m_dir.File("root") + "/registry/user.reg.lock";
  const kvx::test::HeldLock holder(lock);
  ASSERT_TRUE(holder.Held());
  const std::string road =
      "menu \"Kalvex/Настройка\"\n"
      "dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"\n"
      "dlg set 12023 \"1\"\ndlg click 12006\nmsg ok\n"
      // Still unsaved: asked again, it fails again at once, and "Закрыть" then lets it go.
      "dlg click 8\nmsg ok\nmsg ok\ndlg click 8\nmsg cancel\n";
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const std::string failed = Host(road);
  clock_gettime(CLOCK_MONOTONIC, &end);
  EXPECT_NE(failed, "");
  EXPECT_NE(m_output.find("Настройки не сохранены: " + lock + " is held by process " + std::to_string(holder.Pid()) + " ("),
            std::string::npos)
      << m_output;
  // It waited, and once: every later write says that this run waited.
  EXPECT_GE(end.tv_sec - start.tv_sec, 9);
  const std::string waited = " for more than 10 s: ";
  const size_t first = m_output.find(waited);
  EXPECT_NE(first, std::string::npos) << m_output;
  EXPECT_EQ(m_output.find(waited, first + 1), std::string::npos) << m_output;
  EXPECT_NE(m_output.find(", as when this run waited for it: "), std::string::npos) << m_output;
  const std::string hive = kvx::testing::ReadFile(m_dir.File("root") + "/registry/user.reg");
  EXPECT_EQ(hive.find("\"RoundzLevel\"=dword:00000001"), std::string::npos) << hive;
}

// A store into a base that fails (no file of the run may grow past 1 KB, as
// on a full disk) is told in a box and fails the run with status 1, naming
// the base; the bases keep what they held. Opened and closed without a
// store, the dialog ends well under the same limit (after a first run has
// made what the host and the modules make once).
TEST_F(SettingsRoad, AStoreIntoABaseThatFailsFailsTheRunAndKeepsTheBase) {
  const std::string data = m_dir.File("root") + "/Data/";
  const std::string open = "menu \"Kalvex/Настройка\"\n";
  const std::string layers = "dlg select 12007 \"Справочник наименований слоев по умолчанию/";
  const std::string added = "dlg click 12010\ndlg set 12019 \"Фасады\"\ndlg ok\nmsg ok\ndlg click 8\n";
  const struct {
    const char* what;
    std::string lines;
    std::string base;  // the base whose store fails; none: the run ends well
  } cases[] = {
      {"nothing stored", open + layers + "Справочник слоев для обозначений\"\ndlg click 8\n", ""},
      {"the symbols' layer list", open + layers + "Справочник слоев для обозначений\"\n" + added, "gbases.db"},
      {"the objects' layer list", open + layers + "Справочник слоев для объектов из базы данных\"\n" + added,
       "arm.db"},
      {"the dimension page",
       open + "dlg select 12007 \"Параметры объектов из базы данных/Размерные параметры для объектов\"\n"
              "dlg select 12018 0\ndlg set 12031 \"15\"\ndlg select 12018 1\ndlg click 12006\nmsg ok\n"
              "dlg click 8\nmsg cancel\n",
       "gbases.db"},
  };
  std::ofstream(m_dir.File("store.scr")) << "";
  ASSERT_TRUE(kvx::test::SettledForAFileSizeLimit(m_dir.File("root"), m_dir.File("store.scr")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, std::string> before;
    for (const char* base : {"gbases.db", "arm.db", "user.db"}) before[base] = kvx::testing::ReadFile(data + base);
    const std::string script = m_dir.File("store.scr");
    std::ofstream(script) << c.lines;
    const kvx::test::LimitedRun run = kvx::test::RunHostWithFileSizeLimit(m_dir.File("root"), script, 1024);
    EXPECT_EQ(run.signal, 0);
    for (const auto& [base, bytes] : before) EXPECT_EQ(kvx::testing::ReadFile(data + base), bytes) << base;
    if (c.base.empty()) {
      EXPECT_EQ(run.status, 0) << run.output;
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("** "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("failed: a store was not made: " + data + c.base + ": "), std::string::npos)
        << run.output;
  }
}

// Every store of the settings under every way a store fails (a file-size
// limit, the file, its folder or its mount read-only, a full disk, another
// program holding the base once the page is shown): each is told, ends the
// run with status 1 naming the file, and leaves the file as it was. The page
// opened and closed without a store ends well under each.
TEST_F(SettingsRoad, EveryStoreOfTheSettingsFailsTheRunUnderEveryFault) {
  const std::string root = m_dir.File("root"), data = root + "/Data/", hive = root + "/registry/user.reg";
  const std::string settings = "menu \"Kalvex/Настройка\"\n";
  const std::string layers = settings + "dlg select 12007 \"Справочник наименований слоев по умолчанию/";
  const std::string added = "dlg click 12010\ndlg set 12019 \"Фасады\"\ndlg ok\ndlg click 8\n";
  const std::vector<kvx::test::StoreRoad> roads = {
      {"the symbols' layer list, +", layers + "Справочник слоев для обозначений\"\n", added, data + "gbases.db", true},
      {"the objects' layer list, +", layers + "Справочник слоев для объектов из базы данных\"\n", added,
       data + "arm.db", true},
      {"the user base's layer list, +", layers + "Справочник слоев пользовательских объектов\"\n", added,
       data + "user.db", true},
      {"the symbols' layer list, -", layers + "Справочник слоев для обозначений\"\n",
       "dlg select 12012 \"Оси\"\ndlg click 12011\ndlg click 8\n", data + "gbases.db", true},
      {"the objects' layer list, -", layers + "Справочник слоев для объектов из базы данных\"\n",
       "dlg select 12012 1\ndlg click 12011\ndlg click 8\n", data + "arm.db", true},
      {"the dimension page",
       settings + "dlg select 12007 \"Параметры объектов из базы данных/Размерные параметры для объектов\"\n",
       "dlg select 12018 0\ndlg set 12031 \"15\"\ndlg select 12018 1\ndlg click 12006\ndlg click 8\nmsg cancel\n",
       data + "gbases.db", true},
      {"the user interface page", settings + "dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"\n",
       "dlg set 12022 \"5\"\ndlg click 12006\ndlg click 8\nmsg cancel\n", hive, true},
      {"the layer list, nothing stored", layers + "Справочник слоев для объектов из базы данных\"\n", "dlg click 8\n",
       data + "arm.db", false},
      {"the user interface page, nothing stored",
       settings + "dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"\n", "dlg click 8\n", hive,
       false},
  };
  kvx::test::ExpectEveryStoreToFailItsRun(
      root, m_dir.Path(), roads,
      [&](const kvx::test::StoreRoad& road, const std::string& output) {
        // The base's store fails its command; the page's box names the hive.
        return output.find(road.file == hive
                               ? "** Сохранение настроек: Настройки не сохранены: " + hive + ": "
                               : "failed: a store was not made: " + road.file + ": ") != std::string::npos;
      },
      hive);
}

}  // namespace

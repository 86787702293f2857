// The real dialogs in the host program: the dialogs demo places every symbol
// whose dialog the library has, with the defaults of the base of settings and
// symbols, and edits two by double-click; the saved drawing opens again and
// its symbols are edited once more.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "fixture.h"

namespace {

// The texts each symbol class draws, with their layers: "class: text@layer, ...".
std::map<std::string, std::string> DrawnTexts(const std::string& jsonl) {
  std::map<std::string, std::string> texts;
  std::ifstream in(jsonl);
  std::string line;
  auto field = [&](const std::string& name) {
    size_t at = line.find("\"" + name + "\":\"");
    if (at == std::string::npos) return std::string();
    at += name.size() + 4;
    return line.substr(at, line.find('"', at) - at);
  };
  while (std::getline(in, line)) {
    if (field("kind") != "text") continue;
    std::string& all = texts[field("class")];
    all += (all.empty() ? "" : ", ") + field("text") + "@" + field("layer");
  }
  return texts;
}

class DialogsProgram : public TamselTest {
 protected:
  // Runs the host program on a script; "" when it ended well, else its output.
  std::string Host(const std::string& script, const std::string& options) {
    const std::string out = m_dir.File("out.txt");
    const std::string command = std::string(KVX_HOST_PROGRAM) + " --root " + m_dir.File("root") + " --script " +
                                script + " " + options + " >" + out + " 2>&1";
    if (std::system(command.c_str()) == 0) return "";
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(DialogsProgram, SymbolsArePlacedSavedAndEditedWithTheRealDialogs) {
  const std::string build = KVX_BUILD_DIR, source = KVX_SOURCE_DIR;
  const std::string install =
      source + "/scripts/install-dev-config.sh " + build + " " + m_dir.File("root") + " >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);

  const std::string saved = m_dir.File("demo.dxf"), drawn = m_dir.File("demo.jsonl");
  ASSERT_EQ(Host(source + "/scripts/demo/dialogs-demo.scr", "--save " + saved + " --graphics " + drawn), "");
  EXPECT_EQ(DrawnTexts(drawn), (std::map<std::string, std::string>{
                                   {"KvxSymSection", "B@Разрезы, B@Разрезы"},
                                   {"KvxSymGradeLevel", "-0.600@Отметки, floor@Отметки, 2.400@Отметки"},
                                   {"KvxSymNote", "Note@Выноски, below@Выноски"},
                                   {"KvxSymJNode", "9@Узлы, 6@Узлы"},
                               }));
  std::ifstream file(saved);
  std::stringstream dxf;
  dxf << file.rdbuf();
  for (const char* name : {"KVXSYMSECTION", "KVXSYMBREAK", "KVXSYMGRADELEVEL", "KVXSYMNOTE", "KVXSYMJNODE"})
    EXPECT_NE(dxf.str().find(std::string("\n") + name + "\n"), std::string::npos) << name;

  // The saved drawing, opened again: each dialog starts from the symbol.
  const std::string edits = m_dir.File("edits.scr");
  std::ofstream(edits) << "dblclick 60,0\n"
                          "dlg set 12034 \"1.25\"\n"
                          "dlg ok\n"
                          "dblclick 100,0\n"
                          "dlg set 12042 \"Note 2\"\n"
                          "dlg ok\n"
                          "dblclick 60,30\n"
                          "dlg cancel\n"
                          "dblclick -2,4\n"
                          "dlg set 12017 \"C\"\n"
                          "dlg ok\n";
  const std::string edited = m_dir.File("edited.jsonl");
  ASSERT_EQ(Host(edits, "--open " + saved + " --graphics " + edited), "");
  std::map<std::string, std::string> texts = DrawnTexts(edited);
  EXPECT_EQ(texts["KvxSymGradeLevel"], "1.250@Отметки, floor@Отметки, 2.400@Отметки");
  EXPECT_EQ(texts["KvxSymNote"], "Note 2@Выноски, below@Выноски");
  EXPECT_EQ(texts["KvxSymSection"], "C@Разрезы, C@Разрезы");
}

}  // namespace

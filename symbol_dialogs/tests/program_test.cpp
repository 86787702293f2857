// The whole symbol road in the host program with the real libraries: each
// command with its dialog (defaults from the base of settings and symbols)
// and its jig; the drawing saved, opened again with every field and every
// primitive intact, the symbol edited by double-click and saved again.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "fixture.h"
#include "framework/quoting.h"
#include "drawing_text.h"
#include "host/files/dxffile.h"
#include "host_program.h"
#include "save_checks.h"
#include "store_faults.h"

namespace {

using kvx::testing::ReadFile;

// The texts each symbol class draws, with their layers: "class: text@layer, ...".
std::map<std::string, std::string> DrawnTexts(const std::string& jsonl) {
  std::map<std::string, std::string> texts;
  std::istringstream in(ReadFile(jsonl));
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

// The drawing's code page 1251 as UTF-8 (Cyrillic letters; the rest is ASCII).
std::string FromCp1251(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text)
    wide += c >= 0xC0 ? static_cast<wchar_t>(0x410 + c - 0xC0) : c == 0xA8 ? L'Ё' : c == 0xB8 ? L'ё' : c;
  return kvx::WideToUtf8(wide);
}

// What the drawing files of each entity of a DXF name: its layer and its
// filed items, one "code value" pair after another.
std::vector<std::vector<std::pair<std::string, std::string>>> FiledFields(const std::string& dxf,
                                                                          const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(dxf));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  auto code = [&](size_t i) { return lines[i].substr(lines[i].find_first_not_of(' ')); };
  std::vector<std::vector<std::pair<std::string, std::string>>> entities;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (code(i) != "0" || lines[i + 1] != name) continue;
    std::vector<std::pair<std::string, std::string>> fields;
    bool filed = false;
    for (i += 2; i + 1 < lines.size() && code(i) != "0"; i += 2) {
      if (code(i) == "100" && lines[i + 1] == "ZcDbFiledItems") filed = true;
      if (filed || code(i) == "8") fields.emplace_back(code(i), FromCp1251(lines[i + 1]));
    }
    entities.push_back(fields);
    i -= 2;
  }
  return entities;
}

// The n-th value under a group code of the one entity's fields.
std::string Field(const std::vector<std::vector<std::pair<std::string, std::string>>>& entities,
                  const std::string& code, int n) {
  if (entities.size() != 1) return "entities: " + std::to_string(entities.size());
  for (const auto& [c, value] : entities[0])
    if (c == code && n-- == 0) return value;
  return "none";
}

class SymbolRoad : public TamselTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, m_dir.File("root")), 0);
  }

  // Runs the host program on a script; "" when it ended well, else its output.
  std::string Host(const std::string& script, const std::string& options) {
    return kvx::test::RunHostScript(m_dir.File("root"), script, options, &m_output) == 0 ? "" : m_output;
  }
  // The same with the script's lines.
  std::string HostLines(const std::string& name, const std::string& lines, const std::string& options) {
    const std::string script = m_dir.File(name + ".scr");
    std::ofstream(script) << lines;
    return Host(script, options);
  }

  std::string m_output;  // what the last run of the host wrote
};

TEST_F(SymbolRoad, TheDemoPlacesOneOfEverySymbolWithTheRealDialogs) {
  const std::string saved = m_dir.File("demo.dxf"), drawn = m_dir.File("demo.jsonl");
  ASSERT_EQ(Host(KVX_SOURCE_DIR "/scripts/demo/symbols.scr", "--save " + saved + " --graphics " + drawn), "");
  const std::map<std::string, std::string> texts = DrawnTexts(drawn);
  EXPECT_EQ(texts.at("KvxSymSection"), "Б@Разрезы, Б@Разрезы");
  EXPECT_EQ(texts.at("KvxSymGradeLevel"), "-0.600@Отметки, пол@Отметки, 2.400@Отметки");
  EXPECT_EQ(texts.at("KvxSymNote"), "Поз. 1@Выноски, 2 шт.@Выноски");
  EXPECT_EQ(texts.at("KvxSymJNode"), "5@Узлы, 6@Узлы");
  EXPECT_EQ(Field(FiledFields(saved, "KVXSYMAXIS"), "1", 4), "А|Г|В|");
  const struct {
    const char* name;
    size_t count;
  } kinds[] = {{"KVXSYMAXIS", 1},       {"KVXSYMSECTION", 1}, {"KVXSYMBREAK", 1}, {"KVXSYMGRADELEVEL", 2},
               {"KVXSYMNOTE", 1},       {"KVXSYMJNODE", 2},   {"KVXSYMBOUND", 1}, {"KVXSYMWELD", 2}};
  for (const auto& kind : kinds) EXPECT_EQ(FiledFields(saved, kind.name).size(), kind.count) << kind.name;
}

// A section whose script forgot "dlg ok": the dialog ends as cancelled and
// its first point is read as a command. Standard error names the dialog
// there as the transcript does.
TEST_F(SymbolRoad, AForgottenDlgOkIsNamedOnStandardError) {
  const std::string script = m_dir.File("s.scr"), saved = m_dir.File("s.dxf");
  std::ofstream(script) << "ncsec\n220,0\n";
  std::string errors;
  ASSERT_EQ(WEXITSTATUS(kvx::test::RunHostScript(m_dir.File("root"), script, "--save " + saved, &m_output, &errors)),
            1)
      << m_output << errors;
  const std::string why = "the dialog \"Сечение / Разрез\" was waiting for its answers up to \"dlg ok\" or \"dlg "
                          "cancel\", and the next line, \"220,0\", is none";
  EXPECT_NE(m_output.find("** dialog 12003 ends as cancelled: " + why + "\nCommand: 220,0\nUnknown command \"220,0\"."),
            std::string::npos)
      << m_output;
  EXPECT_EQ(errors, "kalvex-host: " + script + ":2: Unknown command \"220,0\". The line came after dialog 12003, which "
                    "ended as cancelled: " + why + ".\n");
}

// One command's road: placed, opened again, edited, saved again.
struct Road {
  const char* command;
  const char* dxfName;
  const char* drawnClass;
  std::string place;
  std::string edit;
  // What the edit changed: the fields and texts before and after it.
  std::function<void(const std::string& texts, const std::string& edited,
                     const std::vector<std::vector<std::pair<std::string, std::string>>>& placed,
                     const std::vector<std::vector<std::pair<std::string, std::string>>>& changed)>
      check;
};

const char kGrid[] =
    "nccl\ndlg uncheck 12115\ndlg select 12066 1\ndlg set 12093 \"60\"\ndlg select 12066 2\n"
    "dlg set 12093 \"60\"\ndlg select 12067 1\ndlg set 12097 \"80\"\ndlg select 12067 2\n"
    "dlg set 12097 \"80\"\ndlg ok\n0,0\n";

TEST_F(SymbolRoad, EveryCommandIsPlacedSavedReopenedAndEdited) {
  using Fields = std::vector<std::vector<std::pair<std::string, std::string>>>;
  const Road roads[] = {
      {"ncsec", "KVXSYMSECTION", "KvxSymSection", "ncsec\ndlg set 12017 \"А\"\ndlg ok\n0,0\n40,0\n40,10\n",
       "dblclick -2,4\ndlg set 12017 \"Б\"\ndlg ok\n",
       [](const std::string& texts, const std::string& edited, const Fields&, const Fields&) {
         EXPECT_EQ(texts, "А@Разрезы, А@Разрезы");
         EXPECT_EQ(edited, "Б@Разрезы, Б@Разрезы");
       }},
      {"ncbr", "KVXSYMBREAK", "KvxSymBreak",
       "ncbr\ndlg check 12109\ndlg set 12030 \"20\"\ndlg set 12029 \"30\"\ndlg ok\n0,0\n0,20\n",
       "dblclick 0,10\ndlg set 12030 \"35\"\ndlg ok\n",
       [](const std::string&, const std::string&, const Fields& placed, const Fields& changed) {
         // The second point lies at the new height.
         EXPECT_EQ(Field(placed, "20", 1), "20.0");
         EXPECT_EQ(Field(changed, "20", 1), "35.0");
         EXPECT_EQ(Field(changed, "10", 0), Field(placed, "10", 0));
       }},
      {"nclm", "KVXSYMGRADELEVEL", "KvxSymGradeLevel",
       "nclm\ndlg set 12034 \"-0.6\"\ndlg set 12036 \"пол\"\ndlg ok\n0,0\n10,0\n10,5\n",
       "dblclick 0,0\ndlg set 12034 \"1.25\"\ndlg ok\n",
       [](const std::string& texts, const std::string& edited, const Fields&, const Fields&) {
         EXPECT_EQ(texts, "-0.600@Отметки, пол@Отметки");
         EXPECT_EQ(edited, "1.250@Отметки, пол@Отметки");
       }},
      {"nczlm", "KVXSYMGRADELEVEL", "KvxSymGradeLevel", "nczlm\ndlg set 12034 \"2.4\"\ndlg ok\n0,0\n",
       "dblclick 0,0\ndlg set 12034 \"3\"\ndlg ok\n",
       [](const std::string& texts, const std::string& edited, const Fields&, const Fields&) {
         EXPECT_EQ(texts, "2.400@Отметки");
         EXPECT_EQ(edited, "3.000@Отметки");
       }},
      {"ncnote", "KVXSYMNOTE", "KvxSymNote",
       "ncnote\ndlg set 12042 \"Поз. 1\"\ndlg set 12043 \"2 шт.\"\ndlg ok\n0,0\n10,10\n30,10\n",
       "dblclick 0,0\ndlg set 12042 \"Поз. 2\"\ndlg ok\n",
       [](const std::string& texts, const std::string& edited, const Fields&, const Fields&) {
         EXPECT_EQ(texts, "Поз. 1@Выноски, 2 шт.@Выноски");
         EXPECT_EQ(edited, "Поз. 2@Выноски, 2 шт.@Выноски");
       }},
      {"ncnode", "KVXSYMJNODE", "KvxSymJNode", "ncnode\ndlg set 12052 \"5\"\ndlg ok\n0,0\n^C\n",
       "dblclick 0,0\ndlg set 12052 \"9\"\ndlg ok\n",
       [](const std::string& texts, const std::string& edited, const Fields&, const Fields&) {
         EXPECT_EQ(texts, "5@Узлы");
         EXPECT_EQ(edited, "9@Узлы");
       }},
      {"nccl", "KVXSYMAXIS", "KvxSymAxis", kGrid, "dblclick 40,60\ndlg select 12066 1\ndlg set 12086 \"Г\"\ndlg ok\n",
       [](const std::string& texts, const std::string& edited, const Fields& placed, const Fields& changed) {
         EXPECT_EQ(texts.find("А@Оси, Б@Оси"), 0u);
         EXPECT_EQ(edited.find("А@Оси, Г@Оси"), 0u);
         // The edited grid is still filed with its axes and spacings.
         EXPECT_EQ(Field(placed, "1", 4), "А|Б|В|");
         EXPECT_EQ(Field(changed, "1", 4), "А|Г|В|");
         EXPECT_EQ(Field(changed, "1", 5), "1|2|3|4|");
       }},
      {"ncbnd", "KVXSYMBOUND", "KvxSymBound", "ncbnd\ndlg ok\n0,0\n50,0\n50,30\n\n",
       "dblclick 25,0\ndlg click 12101\ndlg ok\n",
       [](const std::string&, const std::string&, const Fields& placed, const Fields& changed) {
         // Type 601 borders one side, 602 both.
         EXPECT_EQ(Field(placed, "92", 2), "601");
         EXPECT_EQ(Field(placed, "290", 0), "0");
         EXPECT_EQ(Field(changed, "92", 2), "602");
         EXPECT_EQ(Field(changed, "290", 0), "1");
       }},
      {"ncweld", "KVXSYMWELD", "KvxSymWeld",
       "ncweld\ndlg select 12013 \"Стыковые заводские - сплошные видимые\"\ndlg ok\n0,0\n60,0\n\n",
       "dblclick 30,0\ndlg select 12013 \"Угловые монтажные - сплошные невидимые\"\ndlg ok\n",
       [](const std::string&, const std::string&, const Fields& placed, const Fields& changed) {
         // Type and subtype, invisible, plant.
         EXPECT_EQ(Field(placed, "92", 1) + Field(placed, "92", 2), "711711");
         EXPECT_EQ(Field(placed, "290", 0) + Field(placed, "290", 1), "01");
         EXPECT_EQ(Field(changed, "92", 1) + Field(changed, "92", 2), "722722");
         EXPECT_EQ(Field(changed, "290", 0) + Field(changed, "290", 1), "10");
         EXPECT_EQ(Field(changed, "10", 1), Field(placed, "10", 1));
       }},
      {"ncwall", "KVXSYMWELD", "KvxSymWeld",
       "ncwall\ndlg select 12013 \"Стыковые монтажные - прерывистые видимые\"\ndlg ok\n0,0\n60,0\n\n",
       "dblclick 30,0\ndlg select 12013 \"Угловые заводские - прерывистые невидимые\"\ndlg ok\n",
       [](const std::string&, const std::string&, const Fields& placed, const Fields& changed) {
         EXPECT_EQ(Field(placed, "92", 1), "733");
         EXPECT_EQ(Field(placed, "290", 1), "0");
         EXPECT_EQ(Field(changed, "92", 1), "704");
         EXPECT_EQ(Field(changed, "290", 0) + Field(changed, "290", 1), "11");
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.command);
    const std::string name = road.command;
    auto file = [&](const char* stage, const char* ext) { return m_dir.File(name + "-" + stage + ext); };
    auto outputs = [&](const char* stage) {
      return "--save " + file(stage, ".dxf") + " --graphics " + file(stage, ".jsonl");
    };
    ASSERT_EQ(HostLines(name + "-place", road.place, outputs("placed")), "");
    EXPECT_NE(m_output.find("Regenerating model."), std::string::npos);
    ASSERT_EQ(HostLines(name + "-regen", "REGEN\n", "--open " + file("placed", ".dxf") + " " + outputs("reopened")),
              "");
    const Fields placed = FiledFields(file("placed", ".dxf"), road.dxfName);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(FiledFields(file("reopened", ".dxf"), road.dxfName), placed);
    EXPECT_EQ(ReadFile(file("reopened", ".jsonl")), ReadFile(file("placed", ".jsonl")));

    ASSERT_EQ(HostLines(name + "-edit", road.edit, "--open " + file("reopened", ".dxf") + " " + outputs("edited")),
              "");
    const Fields edited = FiledFields(file("edited", ".dxf"), road.dxfName);
    EXPECT_NE(edited, placed);
    road.check(DrawnTexts(file("placed", ".jsonl"))[road.drawnClass],
               DrawnTexts(file("edited", ".jsonl"))[road.drawnClass], placed, edited);
    ASSERT_EQ(HostLines(name + "-again", "REGEN\n", "--open " + file("edited", ".dxf") + " " + outputs("again")), "");
    EXPECT_EQ(FiledFields(file("again", ".dxf"), road.dxfName), edited);
  }
}

// A grid's spacings are filed as bytes, which the reader of numbers does not
// see: a drawing whose grid holds a spacing that is not finite, or spacings
// whose sum runs past the range, is refused naming the grid's line.
// The names of a drawing's layers as the host reads them, one a line.
std::string LayersAsTheHostReads(const std::string& dxf) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(ReadFile(dxf), report);
  if (db == nullptr) return "not opened: " + report.error;
  std::string names;
  ZcDbLayerTable* table = nullptr;
  if (db->getLayerTable(table, ZcDb::kForRead) != Zcad::eOk) return "no layers";
  ZcDbSymbolTableIterator* it = nullptr;
  if (table->newIterator(it) == Zcad::eOk) {
    for (it->start(); !it->done(); it->step()) {
      ZcDbObjectId id;
      ZcDbLayerTableRecord* layer = nullptr;
      if (it->getRecordId(id) != Zcad::eOk || zcdbOpenObject(layer, id, ZcDb::kForRead) != Zcad::eOk) continue;
      names += std::string(layer->name()) + "\n";
      layer->close();
    }
    delete it;
  }
  table->close();
  return names;
}

// A release 2000 drawing written without $DWGCODEPAGE (ezdxf's, as many
// programs and scripts write them): a section symbol placed on it ("ncsec",
// its layer "Разрезы" made) and the drawing saved. The file held nothing to
// guess about, so the save names the host's code page and ezdxf reads the
// layers as the host does ("Разрезы", not "Ðàçðåçû"); the section's
// letter is read so too.
TEST_F(SymbolRoad, ASectionPlacedInADrawingThatNamesNoCodePageReadsInEzdxfAsInTheHost) {
  const std::string drawing = m_dir.File("no-code-page.dxf"), saved = m_dir.File("no-code-page-placed.dxf");
  std::string made;
  const int status = kvx::host::testing::RunScript("ezdxf_code_pages.py plain " + drawing, made);
  if (status == 77) GTEST_SKIP() << "no ezdxf";
  ASSERT_EQ(status, 0) << made;
  ASSERT_EQ(ReadFile(drawing).find("$DWGCODEPAGE"), std::string::npos);
  ASSERT_EQ(HostLines("section", "ncsec\ndlg set 12017 \"Ж\"\ndlg ok\n0,0\n40,0\n40,10\n",
                      "--open " + drawing + " --save " + saved),
            "");
  const std::string layers = LayersAsTheHostReads(saved);
  EXPECT_NE(layers.find("\nРазрезы\n"), std::string::npos) << layers;
  std::string theirs;
  ASSERT_EQ(kvx::host::testing::RunScript("ezdxf_code_pages.py read " + saved, theirs), 0) << theirs;
  EXPECT_EQ(theirs, layers);  // (the layers, and no TEXT)
  EXPECT_EQ(kvx::host::testing::RunScript("ezdxf_code_pages.py read " + drawing, made), 0);
  EXPECT_EQ(layers, made + "Разрезы\n");
  const std::vector<std::vector<std::pair<std::string, std::string>>> filed =
      FiledFields(saved, "KVXSYMSECTION");
  EXPECT_EQ(Field(filed, "8", 0), "Разрезы");
  EXPECT_NE(ReadFile(saved).find("\n\xC6\n"), std::string::npos);  // ("Ж" in code page 1251, the save's)
}

TEST_F(SymbolRoad, AGridWhoseSpacingsRunPastTheRangeIsRefused) {
  const std::string placed = m_dir.File("grid-placed.dxf");
  ASSERT_EQ(HostLines("grid-place", kGrid, "--save " + placed), "");
  std::vector<std::string> lines;
  {
    std::istringstream in(ReadFile(placed));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  auto trimmed = [](std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
  };
  // The line of the grid's entity and of the hex of its letter spacings (the
  // first byte block: three axes, 24 bytes, in one piece).
  size_t entity = 0, hex = 0;
  bool block = false;  // past the group 94 that counts the block's bytes
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (trimmed(lines[i]) == "0" && trimmed(lines[i + 1]) == "KVXSYMAXIS") entity = i + 1;  // counted from 1
    if (entity != 0 && trimmed(lines[i]) == "94") block = true;
    if (block && hex == 0 && trimmed(lines[i]) == "310") hex = i + 1;
  }
  ASSERT_NE(hex, 0u);
  ASSERT_EQ(trimmed(lines[hex]).size(), 48u) << lines[hex];
  const struct {
    const char* name;
    const char* second;  // the hex of the second and third spacings
  } cases[] = {
      {"infinite", "000000000000F07F0000000000004E40"},
      {"not a number", "000000000000F87F0000000000004E40"},
      {"two of 1e308", "A0C8EB85F3CCE17FA0C8EB85F3CCE17F"},
      {"past the range of a field", "0000000000004E400000000000005048"},  // 60, 2^134
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> changed = lines;
    std::string bytes = trimmed(lines[hex]);
    bytes.replace(16, 32, c.second);
    changed[hex] = bytes;
    const std::string tag = std::to_string(&c - cases);
    const std::string file = m_dir.File("grid-" + tag + ".dxf");
    {
      std::ofstream out(file, std::ios::binary);
      for (const std::string& line : changed) out << line << "\n";
    }
    const std::string saved = m_dir.File("grid-" + tag + "-saved.dxf");
    const std::string output =
        HostLines("grid-open-" + tag, "dblclick 40,60\ndlg ok\n", "--open " + file + " --save " + saved);
    // The record's line: its group code's or its name's.
    const bool named = output.find("line " + std::to_string(entity) + ": KvxSymAxis") != std::string::npos ||
                       output.find("line " + std::to_string(entity + 1) + ": KvxSymAxis") != std::string::npos;
    EXPECT_TRUE(named) << output;
    EXPECT_FALSE(std::filesystem::exists(saved));
  }
}

// The level mark shows its value rounded ("RoundzLevel" 3) and keeps the value
// typed: confirming its dialog unchanged keeps every decimal.
TEST_F(SymbolRoad, LevelMarkConfirmedUnchangedKeepsItsExactValue) {
  const std::string placed = m_dir.File("level-placed.dxf"), edited = m_dir.File("level-edited.dxf");
  ASSERT_EQ(HostLines("level-place", "nclm\ndlg set 12034 \"12.3456\"\ndlg ok\n0,0\n10,0\n10,5\n", "--save " + placed),
            "");
  ASSERT_EQ(HostLines("level-edit", "dblclick 0,0\ndlg ok\n", "--open " + placed + " --save " + edited), "");
  for (const std::string& file : {placed, edited}) {
    SCOPED_TRACE(file);
    const auto fields = FiledFields(file, "KVXSYMGRADELEVEL");
    EXPECT_EQ(Field(fields, "40", 2), "12.3456");  // after the entity's own items and the version
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_NE(std::find(fields[0].begin(), fields[0].end(), std::make_pair(std::string("1"), std::string("12.346"))),
              fields[0].end());
  }
}

// A node mark's properties: "Диаметр окружности" 12 → 23 on "Геометрия" and
// the layer "Узлы" → "Оси" on "Графика", in either order, saved from either
// page. The base of settings and symbols holds both, the node dialog's layer
// list shows the layer, and every node placed then carries both.
TEST_F(SymbolRoad, ANodeMarksPropertiesStoreBothPagesAndThePlacedNodesCarryThem) {
  const std::string geometry = "dlg select 12104 0\ndlg set 12062 \"23\"\n";
  const std::string graphics = "dlg click 12112 1\ndlg select 12104 6\ndlg select 12013 \"Оси\"\n";
  const struct {
    const char* what;
    std::string pages;
  } cases[] = {{"geometry, then graphics", geometry + graphics},
               {"graphics, then geometry", graphics + "dlg click 12112 0\n" + geometry}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = m_dir.File("root");
    std::filesystem::remove_all(root);
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root), 0);
    const std::string base = root + "/Data/gbases.db";
    const std::string stored = "SELECT (SELECT avValue FROM defsAttribs WHERE objID = 501 AND avNum = 1), lrName"
                               " FROM defsTraits JOIN rnLayer ON lrCode = objLrn WHERE objID = 501";
    ASSERT_EQ(kvx::testing::Rows(base, stored), "12|Узлы");
    const std::string placed = m_dir.File("node" + std::to_string(++n) + ".dxf");
    ASSERT_EQ(HostLines("node", "ncnode\ndlg click 12053\n" + c.pages + "dlg ok\ndlg show\ndlg ok\n0,0\n20,0\n\n",
                        "--save " + placed),
              "")
        << m_output;
    EXPECT_EQ(kvx::testing::Rows(base, stored), "23|Оси");
    EXPECT_NE(ControlLine(m_output.substr(m_output.rfind("dialog 12055")), 12013).find("\"Оси\""), std::string::npos)
        << m_output;
    const auto nodes = FiledFields(placed, "KVXSYMJNODE");
    ASSERT_EQ(nodes.size(), 2u);
    for (const auto& node : nodes) {
      EXPECT_EQ(node.front(), std::make_pair(std::string("8"), std::string("Оси")));
      EXPECT_NE(std::find(node.begin(), node.end(), std::make_pair(std::string("40"), std::string("23.0"))), node.end());
    }
  }
}

// A placed symbol's properties: the colour and the layer chosen on
// "Графика" (stored as the kind's defaults) are both the symbol's once its
// dialog is confirmed, for every kind whose placed symbol's dialog offers
// them, on the README's symbol road saved and opened again.
TEST_F(SymbolRoad, APlacedSymbolTakesThePropertiesLayerAsItTakesTheirColour) {
  const std::string placed = m_dir.File("road.dxf"), edited = m_dir.File("road-edited.dxf");
  ASSERT_EQ(Host(KVX_SOURCE_DIR "/scripts/demo/symbols.scr", "--save " + placed), "");
  const struct {
    const char* dxfName;
    int index;  // of the symbols of its kind
    const char* click;
    int properties;  // the dialog's button
    const char* layer;
  } cases[] = {{"KVXSYMSECTION", 0, "218,4", 12020, "Узлы"},   {"KVXSYMBREAK", 0, "220,50", 12033, "Оси"},
               {"KVXSYMGRADELEVEL", 0, "300,0", 12040, "Узлы"}, {"KVXSYMGRADELEVEL", 1, "300,40", 12040, "Сварка"},
               {"KVXSYMNOTE", 0, "340,0", 12049, "Оси"},       {"KVXSYMBOUND", 0, "245,90", 12097, "Узлы"},
               {"KVXSYMWELD", 0, "335,90", 12103, "Оси"},       {"KVXSYMWELD", 1, "335,120", 12103, "Узлы"},
               {"KVXSYMAXIS", 0, "40,60", 12084, "Сварка"}};
  std::string script;
  for (const auto& c : cases)
    script += std::string("dblclick ") + c.click + "\ndlg click " + std::to_string(c.properties) +
              "\ndlg click 12112 1\ndlg select 12104 0\ndlg select 12013 \"Зелёный\"\ndlg select 12104 6\n"
              "dlg select 12013 \"" + c.layer + "\"\ndlg ok\ndlg ok\n";
  ASSERT_EQ(HostLines("properties", script, "--open " + placed + " --save " + edited), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    const auto symbols = FiledFields(edited, c.dxfName);
    ASSERT_GT(symbols.size(), static_cast<size_t>(c.index));
    const auto& fields = symbols[c.index];
    EXPECT_EQ(fields.front(), std::make_pair(std::string("8"), std::string(c.layer)));
    // The colour filed after the marker, the count and the extended data's count: by index, 3.
    EXPECT_EQ(std::vector(fields.begin() + 4, fields.begin() + 6),
              (std::vector<std::pair<std::string, std::string>>{{"71", "195"}, {"71", "3"}}));
  }
}

// The README's symbol road saved; its layer "Оси" renamed "Оси_архив" and its
// linetype OSEVAYA "ОСЕВАЯ_архив" where the symbols' module is not loaded:
// by a program that keeps the symbols as proxies (ezdxf), and by a plug-in
// in a root without the modules, through the host's library. Opened with the
// modules and saved, nothing else done: ezdxf reads every symbol of the save
// on the renamed layer and linetype, in its groups and in its filed items,
// and the next open adds nothing.
TEST_F(SymbolRoad, ALayerAndALinetypeRenamedWithoutTheModulesKeepTheirSymbols) {
  const std::string root = m_dir.File("root");
  ASSERT_EQ(std::system((KVX_BUILD_DIR "/bin/kvx-reg --root " + root +
                         " 'Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default\\Config' QnewTemplate sz '"
                         KVX_BUILD_DIR "/data/kvxspds.dwt' >/dev/null")
                            .c_str()),
            0);
  const std::string placed = m_dir.File("road.dxf");
  ASSERT_EQ(Host(KVX_SOURCE_DIR "/scripts/demo/symbols.scr", "--save " + placed), "");
  // What ezdxf reads of a drawing, its lines sorted (a rename may move a
  // record in its table); none without ezdxf.
  auto records = [&](const std::string& file) {
    const std::string out = m_dir.File("records.txt");
    const int status = std::system(("/usr/bin/python3 " KVX_SOURCE_DIR "/symbol_dialogs/tests/ezdxf_symbols.py " + file +
                                    " >" + out + " 2>&1")
                                       .c_str());
    std::vector<std::string> lines;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return lines;
    EXPECT_EQ(status, 0) << ReadFile(out);
    std::istringstream in(ReadFile(out));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const std::vector<std::string> before = records(placed);
  if (before.empty()) GTEST_SKIP() << "ezdxf is not installed";
  // What ezdxf should read once the records are renamed: the same but the names.
  std::vector<std::string> renamed;
  for (const std::string& line : before) {
    std::string name = std::regex_replace(line + " ", std::regex(" Оси(?= )"), " Оси_архив");
    name = std::regex_replace(name, std::regex(" OSEVAYA(?= )"), " ОСЕВАЯ_архив");
    renamed.push_back(name.substr(0, name.size() - 1));
  }
  std::sort(renamed.begin(), renamed.end());
  ASSERT_NE(std::find(renamed.begin(), renamed.end(), "KVXSYMAXIS Оси_архив ОСЕВАЯ_архив filed Оси_архив ОСЕВАЯ_архив"),
            renamed.end());

  // (a) The program that keeps proxies.
  const std::string byProgram = m_dir.File("by-program.dxf"), half = m_dir.File("half.dxf");
  const std::string rename = "/usr/bin/python3 " KVX_SOURCE_DIR "/symbol_dialogs/tests/ezdxf_rename.py ";
  ASSERT_EQ(std::system((rename + placed + " " + half + " layer Оси Оси_архив").c_str()), 0);
  ASSERT_EQ(std::system((rename + half + " " + byProgram + " linetype OSEVAYA ОСЕВАЯ_архив").c_str()), 0);
  // (b) A plug-in in a root without the modules.
  const std::string bare = m_dir.File("bare"), byPlugIn = m_dir.File("by-plug-in.dxf");
  std::filesystem::create_directories(bare + "/AppData/RUDodo/ZWCAD 2011");
  std::ofstream(bare + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app") << KVX_TEST_PLUGIN << "\n";
  std::ofstream(m_dir.File("rename.scr")) << "tprename\nlayer\nОси\nОси_архив\n"
                                              "tprename\nlinetype\nOSEVAYA\nОСЕВАЯ_архив\n";
  ASSERT_EQ(kvx::test::RunHostScript(bare, m_dir.File("rename.scr"), "--open " + placed + " --save " + byPlugIn,
                                     &m_output),
            0)
      << m_output;
  EXPECT_NE(m_output.find("rename Оси: eOk"), std::string::npos) << m_output;
  EXPECT_NE(m_output.find("rename OSEVAYA: eOk"), std::string::npos) << m_output;

  for (const std::string& source : {byProgram, byPlugIn}) {
    SCOPED_TRACE(source);
    // The rename reached the grid's groups, not what it files.
    const std::vector<std::string> read = records(source);
    EXPECT_NE(std::find(read.begin(), read.end(), "KVXSYMAXIS Оси_архив ОСЕВАЯ_архив filed Оси OSEVAYA"), read.end());
    const std::string saved = source + ".saved.dxf";
    ASSERT_EQ(Host("/dev/null", "--open " + source + " --save " + saved), "");
    EXPECT_EQ(records(saved), renamed);
    ASSERT_EQ(Host("/dev/null", "--open " + saved), "") << m_output;
    EXPECT_EQ(m_output.find("was not defined"), std::string::npos) << m_output;
  }
}

// The records of a multi-layer note are texts: each odd value typed into the
// record editor is a record as typed, and a later run that opens the saved
// drawing shows every record as it was typed.
TEST_F(SymbolRoad, ANoteKeepsItsRecordsAsTypedThroughASaveAndALaterRun) {
  const std::vector<std::string> records = {"",      "0",   "-0",  "-5",    "1e308",      "1e-320",
                                            "nan",   "inf", "1,5", "2147483648", "9223372036854775808",
                                            std::string(100 * 1024, '7'), "a\nb\tc\x01\x7f" "d"};
  // A text as a script line quotes it, and as the dialog's picture shows it
  // (every control byte escaped).
  auto quoted = [](const std::string& text, bool script) {
    if (!script) return kvx::QuotedValue(text);
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      if (c == '\n' || (script && c == '\t')) {
        out += c == '\n' ? "\\n" : "\\t";
        continue;
      }
      out += c;
    }
    return out + "\"";
  };
  std::string place = "ncnote\ndlg select 12013 2\n";
  for (size_t i = 3; i < records.size(); ++i) place += "dlg click 12060\n";
  std::string shown;
  for (size_t i = 0; i < records.size(); ++i) {
    place += "dlg select 12059 " + std::to_string(i) + "\ndlg set 12062 " + quoted(records[i], true) + "\n";
    shown += (i == 0 ? "" : ", ") + std::to_string(i) + " " + quoted(records[i], false);
  }
  place += "dlg select 12059 0\ndlg ok\n100,0\n110,10\n130,10\n";
  const std::string placed = m_dir.File("note-placed.dxf"), edited = m_dir.File("note-edited.dxf");
  ASSERT_EQ(HostLines("note-place", place, "--save " + placed), "");
  ASSERT_EQ(HostLines("note-edit", "dblclick 100,0\ndlg show\ndlg ok\n", "--open " + placed + " --save " + edited), "");
  EXPECT_NE(m_output.find("#12059 list selected -1 of {" + shown + "}"), std::string::npos)
      << m_output.substr(0, 2000);
}

// A weld's parameter typed beyond the bounds is refused and the properties
// stay open for another value, which becomes the kind's default: the wall (the
// same kind) placed by a later run draws with it, and its drawing opens again
// as saved.
TEST_F(SymbolRoad, AWeldParameterTakenInOneRunIsTheDefaultOfTheNextRun) {
  const std::string placed = m_dir.File("weld.dxf"), next = m_dir.File("wall.dxf"), reopened = m_dir.File("again.dxf");
  ASSERT_EQ(HostLines("weld", "ncweld\ndlg click 12103\ndlg select 12104 0\ndlg set 12062 \"1e308\"\ndlg ok\nmsg ok\n"
                              "dlg set 12062 \"-5\"\ndlg ok\ndlg ok\n300,90\n370,90\n\n",
                      "--save " + placed + " --graphics " + placed + ".jsonl"),
            "");
  EXPECT_NE(m_output.find("Введите число от -3.402823e+38 до 3.402823e+38: Вылет штрихов."), std::string::npos)
      << m_output;
  ASSERT_EQ(HostLines("wall", "ncwall\ndlg ok\n300,90\n370,90\n\n", "--save " + next + " --graphics " + next + ".jsonl"),
            "");
  ASSERT_EQ(HostLines("again", "", "--open " + next + " --save " + reopened + " --graphics " + reopened + ".jsonl"), "");
  const std::string drawn = ReadFile(placed + ".jsonl");
  // The first mark reaches 5 below the seam.
  EXPECT_NE(drawn.find("\"points\":[[301.5,90,0],[301.5,85,0]]"), std::string::npos) << drawn.substr(0, 400);
  EXPECT_EQ(ReadFile(next + ".jsonl"), drawn);
  EXPECT_EQ(ReadFile(reopened + ".jsonl"), drawn);
}

// A store that fails (here no file of the run may grow past 1 KB, as on a
// full disk) fails the run with status 1, naming the file, after the box
// that tells the user; the base and the registry keep what they held. The
// same roads without the store end well under the same limit (after a first
// run has made what the host and the modules make once).
TEST_F(SymbolRoad, AStoreThatFailsFailsTheRunAndKeepsWhatWasStored) {
  const std::string base = m_dir.File("root") + "/Data/gbases.db", hive = m_dir.File("root") + "/registry/user.reg";
  const std::string section = "dlg set 12017 \"А\"\n";
  const std::string points = "0,0\n40,0\n40,10\n";
  const struct {
    const char* what;
    std::string lines;
    std::string file;  // the file whose store fails; none: the run ends well
    std::string box;
  } cases[] = {
      {"the default scale unchecked", "ncsec\n" + section + "dlg click 12019\ndlg uncheck 12116\ndlg select 12014 \"200\"\ndlg ok\ndlg ok\n" + points, "", ""},
      {"the default scale", "ncsec\n" + section + "dlg click 12019\ndlg select 12014 \"200\"\ndlg ok\nmsg ok\ndlg ok\n" + points,
       hive, "Масштаб по умолчанию не сохранен: " + hive + ": "},
      {"the properties cancelled", "ncsec\ndlg click 12020\ndlg select 12104 0\ndlg set 12062 \"7.5\"\ndlg cancel\ndlg cancel\n", "", ""},
      {"the properties saved", "ncsec\ndlg click 12020\ndlg select 12104 0\ndlg set 12062 \"7.5\"\ndlg ok\nmsg ok\ndlg cancel\n",
       base, "Ошибка базы данных"},
      {"the axis grid cancelled", "nccl\ndlg cancel\n", "", ""},
      // Its default axes confirmed as they were read: nothing to store.
      {"the axis grid unchanged", "nccl\ndlg uncheck 12115\ndlg ok\n0,0\n", "", ""},
      {"the axis grid's default axes",
       "nccl\ndlg uncheck 12115\ndlg select 12066 1\ndlg set 12093 \"60\"\ndlg select 12066 2\ndlg ok\nmsg ok\n0,0\n",
       base, "Ошибка базы данных"},
  };
  std::ofstream(m_dir.File("store.scr")) << "";
  ASSERT_TRUE(kvx::test::SettledForAFileSizeLimit(m_dir.File("root"), m_dir.File("store.scr")));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string baseBefore = ReadFile(base), hiveBefore = ReadFile(hive);
    const std::string script = m_dir.File("store.scr");
    std::ofstream(script) << c.lines;
    const kvx::test::LimitedRun run = kvx::test::RunHostWithFileSizeLimit(m_dir.File("root"), script, 1024);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(ReadFile(base), baseBefore);
    EXPECT_EQ(ReadFile(hive), hiveBefore);
    if (c.file.empty()) {
      EXPECT_EQ(run.status, 0) << run.output;
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("** "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.box), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("failed: a store was not made: " + c.file + ": "), std::string::npos) << run.output;
  }
}

// Every store of the symbol dialogs under every way a store fails (a
// file-size limit, the file, its folder or its mount read-only, a full disk,
// another program holding the base once the dialog is open): each is told,
// ends the run with status 1 naming the file, and leaves the file as it was.
// The dialogs opened and left without a store end well under each.
TEST_F(SymbolRoad, EveryStoreOfTheSymbolDialogsFailsTheRunUnderEveryFault) {
  const std::string root = m_dir.File("root");
  const std::string base = root + "/Data/gbases.db", hive = root + "/registry/user.reg";
  const std::string points = "0,0\n40,0\n40,10\n";
  const std::vector<kvx::test::StoreRoad> roads = {
      {"the default scale", "ncsec\ndlg set 12017 \"А\"\n",
       "dlg click 12019\ndlg select 12014 \"200\"\ndlg ok\ndlg ok\n" + points, hive, true},
      {"the properties saved", "ncsec\ndlg click 12020\n",
       "dlg select 12104 0\ndlg set 12062 \"7.5\"\ndlg ok\ndlg cancel\n", base, true},
      {"the properties' layer saved", "ncsec\ndlg click 12020\ndlg click 12112 1\ndlg select 12104 6\n",
       "dlg select 12013 \"Оси\"\ndlg ok\ndlg cancel\n", base, true},
      {"the axis grid's default axes", "nccl\n",
       "dlg uncheck 12115\ndlg select 12066 1\ndlg set 12093 \"60\"\ndlg select 12066 2\ndlg ok\n0,0\n", base, true},
      {"the axis grid unchanged", "nccl\n", "dlg uncheck 12115\ndlg ok\n0,0\n", base, false},
      {"the properties cancelled", "ncsec\ndlg click 12020\n",
       "dlg select 12104 0\ndlg set 12062 \"7.5\"\ndlg cancel\ndlg cancel\n", base, false},
      {"the default scale unchecked", "ncsec\ndlg set 12017 \"А\"\n",
       "dlg click 12019\ndlg uncheck 12116\ndlg select 12014 \"200\"\ndlg ok\ndlg ok\n" + points, hive, false},
  };
  kvx::test::ExpectEveryStoreToFailItsRun(
      root, m_dir.Path(), roads,
      [&](const kvx::test::StoreRoad& road, const std::string& output) {
        return output.find(road.file == hive ? "Масштаб по умолчанию не сохранен: " + hive + ": "
                                             : "failed: a store was not made: " + base + ": ") != std::string::npos;
      },
      hive);
}

// A library a symbol dialog loads on demand (the drafting-traits library
// "SYLDB") that cannot be had, missing or refused by the loading check (run
// by root, a library another user owns), fails the command and the run
// with status 1, naming it, as an autoload module that does not load does;
// the boxes tell the user as before.
TEST_F(SymbolRoad, ALibraryLoadedOnDemandThatCannotBeHadFailsTheCommandAndTheRun) {
  const std::string missing = m_dir.File("missing.so"), theirs = m_dir.File("theirs.so");
  std::filesystem::copy_file(std::filesystem::path(KVX_BUILD_DIR) / "lib" / "libsylvor.so", theirs);
  const struct {
    const char* what;
    std::string library, why;
    bool asRoot;
  } cases[] = {
      {"missing", missing, missing + ": No such file or directory", false},
      {"another user's", theirs, theirs + " is not taken: " + theirs + " belongs to user 54321", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRoot && (geteuid() != 0 || chown(theirs.c_str(), 54321, 54321) != 0)) continue;
    const std::string set = "KALVEX_ROOT=" + m_dir.File("root") + " " + KVX_BUILD_DIR +
                            "/bin/kvx-reg 'Software\\DORVEK Software\\KVX\\modz11' SYLDB sz " + c.library;
    ASSERT_EQ(std::system(set.c_str()), 0);
    const std::string script = m_dir.File("ondemand.scr");
    std::ofstream(script) << "ncsec\n";
    const int status = kvx::test::RunHostScript(m_dir.File("root"), script, "", &m_output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << m_output;
    EXPECT_NE(m_output.find("** Ошибка приложения: "), std::string::npos) << m_output;
    EXPECT_NE(m_output.find(script + ":1: Command NCSEC failed: a module was not loaded: SYLDB: " + c.why),
              std::string::npos)
        << m_output;
  }
}

// The default scale chosen in one run is the scale of the next run's new
// symbol, small and large: six decimals made 1 : 750000 come back as
// 1 : 1000000, 1 : 300000 as 1 : 333333.3 and 1 : 3000 as 1 : 3003.0.
TEST_F(SymbolRoad, TheNextRunTakesTheDefaultScaleChosen) {
  const struct {
    int list;
    const char* term;
    const char* caption;
  } cases[] = {{12014, "750000", "\"1 : 750000\""}, {12014, "600000", "\"1 : 600000\""},
               {12014, "300000", "\"1 : 300000\""}, {12014, "3000", "\"1 : 3000"},
               {12013, "999999", "\"999999 : 1\""}, {12013, "2.5", "\"2.5 : 1\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    ASSERT_EQ(HostLines("choose", kvx::Format("ncsec\ndlg click 12019\ndlg set %d \"%s\"\ndlg ok\ndlg cancel\n", c.list, c.term),
                        ""),
              "");
    ASSERT_EQ(HostLines("next", "ncsec\ndlg show\ndlg cancel\n", ""), "");
    EXPECT_NE(m_output.find("#12019 button " + std::string(c.caption)), std::string::npos) << m_output;
  }
}

// Rows of the base of settings and symbols that no field could have stored
// are refused naming the row, through the real dialogs: a weld whose dashes'
// step is 0 is not placed (it was, with 3 primitives and no marks), and a
// symbol whose layer code names no layer is told and goes on the default
// layer of its kind.
TEST_F(SymbolRoad, ForgedRowsOfTheBaseAreToldNamingTheRow) {
  const std::string base = m_dir.File("root") + "/Data/gbases.db", drawn = m_dir.File("forged.jsonl");
  kvx::testing::RunScript(base, "UPDATE defsAttribs SET avValue = 0 WHERE objID = 701 AND avNum IN (3, 4);"
                                "UPDATE defsTraits SET objLrn = 424242 WHERE objID = 101;");
  HostLines("forged", "ncweld\ndlg ok\n300,90\n370,90\n\nncsec\ndlg set 12017 \"А\"\ndlg ok\n0,0\n40,0\n40,10\n",
            "--graphics " + drawn);
  EXPECT_NE(m_output.find("Шаг штрихов объекта 701 в базе настроек и символов (defsAttribs, параметры 3 и 4: 0 и 0) "
                          "меньше 1e-06: сварной шов с ним не строится."),
            std::string::npos)
      << m_output;
  EXPECT_NE(m_output.find("Слой объекта 101 в базе настроек и символов (defsTraits.objLrn = 424242) не найден в "
                          "таблице rnLayer: он не взят."),
            std::string::npos)
      << m_output;
  const std::map<std::string, std::string> texts = DrawnTexts(drawn);
  EXPECT_EQ(texts.count("KvxSymWeld"), 0u);
  EXPECT_EQ(ReadFile(drawn).find("KvxSymWeld"), std::string::npos);
  EXPECT_EQ(texts.count("KvxSymSection"), 1u);
}

}  // namespace

// The layers of a drawing whose names another program wrote and a user
// could not type ("PLAN|WALLS" of an attached drawing, "A?B", a blank at an
// end, 300 bytes): every symbol dialog takes one chosen in its layer field
// as the drawing holds it, and refuses a typed new layer of the same form;
// in the host program the symbol lands on the drawing's layer, keeps it
// through a save and a double-click edit, and no layer is added.
#include <fstream>
#include <set>
#include <sstream>

#include "dialogs/layers.h"
#include "fixture.h"
#include "framework/quoting.h"
#include "host/files/dxffile.h"
#include "host_program.h"
#include "named_layers.h"

namespace {

using kvx::host::testing::LayerNamesAsRead;

// Each symbol dialog whose layer field a new symbol fills.
const struct {
  const char* name;
  SymbolDialogProc dialog;
  int field;
} kLayerFields[] = {
    {"section", SectionSymbol, 12013}, {"break", DivisionSymbol, 12013},    {"note", MrkCmmSymbol, 12048},
    {"node", JpntSymbol, 12013},       {"grid", CoordLineSymbol, 12002},    {"boundary", BoundHatchSymbol, 12013},
    {"weld", WeldSymbol, 12002},
};

class DrawingLayers : public TamselTest {
 protected:
  DrawingLayers() {
    kvx::host::DxfReadReport report;
    m_read = kvx::host::ReadDxf(kvx::host::testing::DrawingWithLayersAsRead(), report);
    EXPECT_NE(m_read, nullptr) << report.error;
    m_space.SetDatabase(m_read.get());
  }
  std::unique_ptr<ZcDbDatabase> m_read;
};

TEST_F(DrawingLayers, EverySymbolDialogTakesTheDrawingsLayerAsReadAndRefusesATypedNewOneOfItsForm) {
  ASSERT_NE(m_read, nullptr);
  for (const auto& d : kLayerFields) {
    for (const auto& form : LayerNamesAsRead()) {
      SCOPED_TRACE(std::string(d.name) + ", " + form.what);
      m_ui.ClearLog();
      m_ui.QueueLine(kvx::Format("dlg select %d \"%s\"", d.field, form.name.c_str()));
      m_ui.QueueLine("dlg ok");
      Returned chosen(Run(d.dialog));
      ASSERT_NE(chosen.block, nullptr);
      EXPECT_FALSE(chosen->IsEmpty());
      EXPECT_EQ(std::string(chosen->GetTraits()->GetLayerName()), form.name);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

      m_ui.ClearLog();
      m_ui.QueueLine(kvx::Format("dlg set %d \"%s\"", d.field, form.typed.c_str()));
      m_ui.QueueLine("dlg ok");
      m_ui.QueueLine("dlg show");
      // The answers end with the dialog open: it ends as cancelled.
      Returned typed(Run(d.dialog));
      EXPECT_TRUE(typed.block == nullptr || typed->IsEmpty());
      ASSERT_EQ(BoxTexts().size(), 1u);
      EXPECT_EQ(BoxTexts()[0].find("Недопустимое имя слоя " + kvx::QuotedValue(form.typed) + "."), 0u)
          << BoxTexts()[0];
      EXPECT_NE(ControlLine(Shown(), d.field).find("[focus]"), std::string::npos) << Shown();
    }
  }
}

// The symbol records of a saved drawing (DXF) in file order: each its kind,
// its layer (8) and its other groups, its handle left out.
struct SavedSymbol {
  std::string kind, layer, groups;
};

std::vector<SavedSymbol> SavedSymbols(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(kvx::testing::ReadFile(path));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  auto code = [&](size_t i) { return lines[i].substr(lines[i].find_first_not_of(' ')); };
  std::vector<SavedSymbol> symbols;
  bool within = false;  // a symbol's record
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (code(i) == "0") {
      within = lines[i + 1].rfind("KVXSYM", 0) == 0;
      if (within) symbols.push_back({lines[i + 1], "", ""});
    } else if (within && code(i) == "8") {
      symbols.back().layer = lines[i + 1];
    } else if (within && code(i) != "5") {
      symbols.back().groups += code(i) + " " + lines[i + 1] + "\n";
    }
  }
  return symbols;
}

// The names of the layers of a saved drawing, letter case kept.
std::multiset<std::string> LayerNames(const std::string& path) {
  std::multiset<std::string> names;
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
  EXPECT_NE(db, nullptr) << report.error;
  if (db == nullptr) return names;
  std::vector<CString> read;
  EXPECT_TRUE(ReadTableNames<ZcDbLayerTable>(db.get(), read));
  for (const CString& name : read) names.insert(name.GetString());
  return names;
}

class DrawingLayersRoad : public TamselTest {
 protected:
  void SetUp() override { ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, m_dir.File("root")), 0); }
  // Runs the host program on the lines; "" when it ended well, else its output.
  std::string HostLines(const std::string& name, const std::string& lines, const std::string& options) {
    const std::string script = m_dir.File(name + ".scr");
    std::ofstream(script) << lines;
    return kvx::test::RunHostScript(m_dir.File("root"), script, options, &m_output) == 0 ? "" : m_output;
  }
  std::string m_output;
};

// Each kind placed on a layer of another form, 500 apart; then each edited
// by double-click (a change of its own, OK), saved, and the save opened and
// saved again.
TEST_F(DrawingLayersRoad, ASymbolLandsOnTheDrawingsLayerAsReadAndKeepsItThroughASaveAndAnEdit) {
  const auto& forms = LayerNamesAsRead();
  const auto layer = [&](int i) { return forms[static_cast<size_t>(i) % forms.size()].name; };
  const auto at = [](int i, double dx, double y) { return kvx::Format("%g,%g\n", 500.0 * i + dx, y); };
  const auto choose = [&](int i, int field) { return kvx::Format("dlg select %d \"%s\"\n", field, layer(i).c_str()); };
  const struct {
    const char* kind;
    std::string place, edit;
  } symbols[] = {
      {"KVXSYMSECTION", "ncsec\ndlg set 12017 \"А\"\n" + choose(0, 12013) + "dlg ok\n" + at(0, 0, 0) + at(0, 40, 0) +
                            at(0, 40, 10),
       "dblclick " + at(0, -2, 4) + "dlg set 12017 \"Б\"\ndlg ok\n"},
      {"KVXSYMBREAK",
       "ncbr\ndlg check 12109\ndlg set 12030 \"20\"\ndlg set 12029 \"30\"\n" + choose(1, 12013) + "dlg ok\n" +
           at(1, 0, 0) + at(1, 0, 20),
       "dblclick " + at(1, 0, 10) + "dlg set 12030 \"35\"\ndlg ok\n"},
      {"KVXSYMNOTE",
       "ncnote\ndlg set 12042 \"Поз. 1\"\n" + choose(2, 12048) + "dlg ok\n" + at(2, 0, 0) + at(2, 10, 10) +
           at(2, 30, 10),
       "dblclick " + at(2, 0, 0) + "dlg set 12042 \"Поз. 2\"\ndlg ok\n"},
      {"KVXSYMJNODE", "ncnode\ndlg set 12052 \"5\"\n" + choose(3, 12013) + "dlg ok\n" + at(3, 0, 0) + "^C\n",
       "dblclick " + at(3, 0, 0) + "dlg set 12052 \"9\"\ndlg ok\n"},
      {"KVXSYMAXIS",
       "nccl\ndlg uncheck 12115\ndlg select 12066 1\ndlg set 12093 \"60\"\ndlg select 12066 2\ndlg set 12093 \"60\"\n"
       "dlg select 12067 1\ndlg set 12097 \"80\"\ndlg select 12067 2\ndlg set 12097 \"80\"\n" +
           choose(4, 12002) + "dlg ok\n" + at(4, 0, 0),
       "dblclick " + at(4, 40, 60) + "dlg select 12066 1\ndlg set 12086 \"Г\"\ndlg ok\n"},
      {"KVXSYMBOUND", "ncbnd\n" + choose(5, 12013) + "dlg ok\n" + at(5, 0, 0) + at(5, 50, 0) + at(5, 50, 30) + "\n",
       "dblclick " + at(5, 25, 0) + "dlg click 12101\ndlg ok\n"},
      {"KVXSYMWELD",
       "ncweld\ndlg select 12013 \"Стыковые заводские - сплошные видимые\"\n" + choose(6, 12002) + "dlg ok\n" +
           at(6, 0, 0) + at(6, 60, 0) + "\n",
       "dblclick " + at(6, 30, 0) + "dlg select 12013 \"Угловые монтажные - сплошные невидимые\"\ndlg ok\n"},
  };
  const std::string drawing = m_dir.File("layers.dxf"), placed = m_dir.File("placed.dxf"),
                    edited = m_dir.File("edited.dxf"), again = m_dir.File("again.dxf");
  std::ofstream(drawing, std::ios::binary) << kvx::host::testing::DrawingWithLayersAsRead();
  std::string place, edit;
  for (const auto& s : symbols) place += s.place, edit += s.edit;
  ASSERT_EQ(HostLines("place", place, "--open " + drawing + " --save " + placed), "");
  ASSERT_EQ(HostLines("edit", edit, "--open " + placed + " --save " + edited), "");
  EXPECT_EQ(m_output.find("Недопустимое имя слоя"), std::string::npos) << m_output;
  ASSERT_EQ(HostLines("again", "REGEN\n", "--open " + edited + " --save " + again), "");

  const std::multiset<std::string> layers = LayerNames(drawing);
  ASSERT_EQ(layers.size(), forms.size() + 1);
  const std::vector<SavedSymbol> before = SavedSymbols(placed), after = SavedSymbols(edited);
  ASSERT_EQ(before.size(), std::size(symbols));
  ASSERT_EQ(after.size(), std::size(symbols));
  for (size_t i = 0; i < std::size(symbols); ++i) {
    SCOPED_TRACE(symbols[i].kind);
    EXPECT_EQ(before[i].kind, symbols[i].kind);
    EXPECT_EQ(before[i].layer, layer(static_cast<int>(i)));
    EXPECT_EQ(after[i].kind, symbols[i].kind);
    EXPECT_EQ(after[i].layer, layer(static_cast<int>(i)));
    EXPECT_NE(after[i].groups, before[i].groups);  // the edit took
  }
  EXPECT_EQ(SavedSymbols(again).size(), std::size(symbols));
  for (const std::string& saved : {placed, edited, again}) EXPECT_EQ(LayerNames(saved), layers) << saved;
  EXPECT_EQ(kvx::testing::ReadFile(again), kvx::testing::ReadFile(edited));
}

// A layer of the drawing that is off or frozen, chosen, takes the symbol as
// any other: the user chose it (the symbol is not shown, as the layer's
// other objects are not).
TEST_F(DrawingLayersRoad, ASymbolGoesOnALayerOfTheDrawingThatIsOffOrFrozen) {
  const std::string drawing = m_dir.File("states.dxf"), placed = m_dir.File("placed.dxf");
  std::ofstream(drawing, std::ios::binary)
      << kvx::host::testing::DrawingWithLayers({{"Выключен", 0, -3}, {"Заморожен", 1, 4}});
  std::string place;
  int x = 0;
  for (const char* layer : {"Выключен", "Заморожен"}) {
    place += std::string("ncsec\ndlg set 12017 \"А\"\ndlg select 12013 \"") + layer + "\"\ndlg ok\n" +
             kvx::Format("%d,0\n%d,0\n%d,10\n", x, x + 40, x + 40);
    x += 500;
  }
  ASSERT_EQ(HostLines("place", place, "--open " + drawing + " --save " + placed), "");
  std::vector<std::string> layers;
  for (const SavedSymbol& symbol : SavedSymbols(placed)) layers.push_back(symbol.layer);
  EXPECT_EQ(layers, (std::vector<std::string>{"Выключен", "Заморожен"}));
  EXPECT_EQ(LayerNames(placed), LayerNames(drawing));
}

}  // namespace

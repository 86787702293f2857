// A refused value in a numeric field of the object properties, or of the
// scale dialog they, the sheet formats, title blocks and text documents open,
// followed by OK, keeps that dialog open with the field as typed and the
// focus on it: nothing is placed and the block keeps what it had; the mended
// value is then taken.
#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlockCollection;

using GeometryFn = TGeoBlockCollection* (*)(HWND, GEOSPACE::IDrawingSpace*, IGeoBlock*);

const char kNoNumber[] = "Введите число.";
const char kLength[] = "Введите число от 1.175494e-38 до 3.402823e+38.";
const char kSide[] = "Введите число от 1 до 1000000.";

std::string EndOfTheBeam(const IGeoBlock* block) {
  const auto* point = const_cast<IGeoBlock*>(block)->GetScopePointBlock()->GetScopePoint(7);
  return point != nullptr ? kvx::Format("%g", point->GetX()) : "<none>";
}
std::string Scale(const IGeoBlock* block) { return kvx::Format("%g", block->GetScale()); }

class ExplorerRefusalsTest : public FerlinTest {
 protected:
  void Queue(const std::vector<const char*>& lines) {
    for (const char* line : lines) m_ui.QueueLine(line);
  }
  // The export on a block of that object (a form: its first variant from the
  // catalog) with the queued answers: what the one block placed reads, or ""
  // when nothing is placed.
  std::string Place(const char* exportName, DWORD objectId, std::string (*read)(const IGeoBlock*)) {
    auto create = reinterpret_cast<GeometryFn>(dlsym(m_library, exportName));
    auto free = reinterpret_cast<void (*)(TGeoBlockCollection*)>(dlsym(m_library, "ModuleFreeGeoBlock"));
    EXPECT_NE(create, nullptr);
    EXPECT_NE(free, nullptr);
    if (create == nullptr || free == nullptr) return "<no export>";
    const bool form = std::string(exportName) == "FormatRecord" || std::string(exportName) == "TxtDocument";
    std::unique_ptr<TGeoBlock> given = form ? LoadForm(static_cast<int>(objectId), 1) : std::make_unique<TGeoBlock>();
    if (!form) given->SetType(objectId);
    TGeoBlockCollection* blocks = create(nullptr, nullptr, given.get());
    if (blocks == nullptr) return "";
    const std::string read_back = blocks->m_blocks.GetCount() == 1 ? read(blocks->GetCurrentBlock()) : "<many>";
    free(blocks);
    return read_back;
  }
  // The boxes of the number fields (the catalog's own boxes aside).
  std::vector<std::string> Refusals() const {
    std::vector<std::string> said;
    for (const std::string& text : BoxTexts())
      if (text.rfind("Введите", 0) == 0) said.push_back(text);
    return said;
  }
  // The field's line in the last picture holds the text and the focus.
  bool ShowsTypedWithFocus(int field, const std::string& typed) const {
    const std::string all = Transcript();
    const size_t at = all.rfind(kvx::Format(" #%d ", field));
    if (at == std::string::npos) return false;
    const std::string line = all.substr(at, all.find('\n', at) - at);
    return line.find("\"" + typed + "\"") != std::string::npos && line.find("[focus]") != std::string::npos;
  }
};

TEST_F(ExplorerRefusalsTest, ARefusedFieldKeepsItsDialogOpenThroughOkUntilItIsMended) {
  const struct {
    const char* name;
    const char* exportName;
    DWORD object;
    std::vector<const char*> open;   // what shows the field
    int field;
    const char* refused;
    const char* said;
    std::vector<const char*> leave;  // after the refusal: what ends the run without the field
    const char* kept;                // what is placed then ("": nothing)
    const char* mended;
    std::vector<const char*> close;  // after the mended OK: what places
    std::string (*read)(const IGeoBlock*);
    const char* taken;
    // The field is a list's cell editor: Enter in it ends the edit (the
    // value refused, the cell keeps its own) and the dialog stays.
    bool cellEditor = false;
  } cases[] = {
      {"the beam's length, letters", "ObjectCreate", 200, {"dlg click 27094 \"Длина L, мм\""}, 27136, "abc",
       kNoNumber, {}, "", "1200", {}, EndOfTheBeam, "1200", true},
      {"the beam's length, negative", "ObjectCreate", 200, {"dlg click 27094 \"Длина L, мм\""}, 27136, "-5", kLength,
       {}, "", "1200", {}, EndOfTheBeam, "1200", true},
      {"the beam's length, infinite", "ObjectCreate", 200, {"dlg click 27094 \"Длина L, мм\""}, 27136, "inf",
       kLength, {}, "", "750", {}, EndOfTheBeam, "750", true},
      {"the object's scale, zero", "ObjectCreate", 200, {"dlg click 27005", "dlg select 27028 \"1\""}, 27026, "0",
       kSide, {"dlg cancel", "dlg ok"}, "1", "4", {"dlg ok"}, Scale, "4"},
      {"the object's scale, a comma", "ObjectCreate", 200, {"dlg click 27005", "dlg select 27026 \"1\""}, 27028,
       "2,5", kNoNumber, {"dlg cancel", "dlg ok"}, "1", "20", {"dlg ok"}, Scale, "0.05"},
      {"the sheet's scale, past the range", "FormatCreate", 0, {"dlg click 27040", "dlg select 27028 \"1\""}, 27026,
       "1e39", kSide, {"dlg cancel", "dlg ok"}, "1", "5", {"dlg ok"}, Scale, "5"},
      {"the sheet's scale, letters", "FormatCreate", 0, {"dlg click 27040", "dlg select 27026 \"1\""}, 27028, "x",
       kNoNumber, {"dlg cancel", "dlg ok"}, "1", "100", {"dlg ok"}, Scale, "0.01"},
      {"the title block's scale, negative", "FormatRecord", 140, {"dlg click 27140", "dlg select 27028 \"1\""}, 27026,
       "-2", kSide, {"dlg cancel", "dlg ok"}, "1", "2", {"dlg ok"}, Scale, "2"},
      {"the text document's scale, half", "TxtDocument", 150, {"dlg click 27139", "dlg select 27026 \"1\""}, 27028,
       "0.5", kSide, {"dlg cancel", "dlg ok"}, "1", "50", {"dlg ok"}, Scale, "0.02"},
  };
  for (const auto& c : cases) {
    // OK, and Enter in the refused field itself.
    for (const std::string& press : {std::string("dlg ok"), kvx::Format("dlg key %d return", c.field)}) {
      SCOPED_TRACE(std::string(c.name) + " / " + press);
      const std::string refused = kvx::Format("dlg set %d \"%s\"", c.field, c.refused);
      m_ui.ClearLog();
      Queue(c.open);
      Answer({refused.c_str(), press.c_str(), "dlg show"});
      Queue(c.leave);
      EXPECT_EQ(Place(c.exportName, c.object, c.read), c.kept);
      // Ending the run may tell the refusal again; OK told it first.
      ASSERT_FALSE(Refusals().empty());
      EXPECT_EQ(Refusals()[0], c.said);
      const bool editEnded = c.cellEditor && press != "dlg ok";
      if (editEnded) {
        EXPECT_TRUE(Shows("\"Длина L, мм\" | \"6000.000000\" [selected] [focused]")) << Transcript();
      } else {
        EXPECT_TRUE(ShowsTypedWithFocus(c.field, c.refused)) << Transcript();
      }
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();

      m_ui.ClearLog();
      const std::string mended = kvx::Format("dlg set %d \"%s\"", c.field, c.mended);
      Queue(c.open);
      Answer({refused.c_str(), press.c_str()});
      if (editEnded) Queue(c.open);
      Answer({mended.c_str(), "dlg ok"});
      Queue(c.close);
      EXPECT_EQ(Place(c.exportName, c.object, c.read), c.taken);
      EXPECT_EQ(Refusals(), std::vector<std::string>{c.said});
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
    }
  }
}

}  // namespace

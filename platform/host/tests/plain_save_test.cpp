// A drawing opened and saved with no edits is its file byte for byte, in
// whatever form its writer gave it: the header as read, the preview, the
// lines the save writes itself in the file's form; an edit changes what it
// changed, and a drawing saved so opens and saves the same again.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing_text.h"
#include "host/host.h"

namespace {

using kvx::host::DxfReadReport;
using kvx::host::testing::Fixture;
using kvx::host::testing::Noted;
using kvx::host::testing::Save;

// The groups of a drawing file, code and value as written (line ends cut).
std::vector<std::pair<std::string, std::string>> Groups(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> groups;
  std::istringstream in(text);
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!code.empty() && code.back() == '\r') code.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    groups.emplace_back(code, value);
  }
  return groups;
}

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// The header's variables, each its lines as written, by name (in order).
std::vector<std::pair<std::string, std::string>> Variables(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> variables;
  bool header = false;
  for (const auto& [code, value] : Groups(text)) {
    if (Trimmed(code) == "2" && value == "HEADER") {
      header = true;
    } else if (header && Trimmed(code) == "0") {
      break;
    } else if (header && Trimmed(code) == "9") {
      variables.emplace_back(value, code + "|" + value);
    } else if (header && !variables.empty()) {
      variables.back().second += "|" + code + "|" + value;
    }
  }
  return variables;
}

// Every handle a saved drawing gives its records lies below its handle
// seed, each once.
void ExpectHandlesBelowTheSeed(const std::string& saved) {
  uint64_t seed = 0;
  for (const auto& [name, lines] : Variables(saved))
    if (name == "$HANDSEED") seed = std::stoull(Trimmed(lines.substr(lines.rfind('|') + 1)), nullptr, 16);
  ASSERT_NE(seed, 0u);
  std::set<uint64_t> handles;
  bool header = true;
  for (const auto& [code, value] : Groups(saved)) {
    if (Trimmed(code) == "0" && value == "ENDSEC") header = false;
    if (header || (Trimmed(code) != "5" && Trimmed(code) != "105")) continue;
    const uint64_t handle = std::stoull(Trimmed(value), nullptr, 16);
    EXPECT_LT(handle, seed) << value;
    EXPECT_TRUE(handles.insert(handle).second) << "twice: " << value;
  }
}

std::unique_ptr<ZcDbDatabase> Open(const std::string& text, DxfReadReport& report) {
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
  EXPECT_NE(db, nullptr) << report.error;
  return db;
}

// The save of a drawing opened from `text`, with its notes; the drawing
// opened from it saves the same again.
// The edit the tests make: a line added to model space (its id in `added`).
void AddALine(ZcDbDatabase& db, ZcDbObjectId* added = nullptr) {
  ZcDbBlockTableRecord* model = nullptr;
  ASSERT_EQ(zcdbOpenObject(model, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
  auto* line = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(7, 3, 0));
  ZcDbObjectId id;
  ASSERT_EQ(model->appendZcDbEntity(id, line), Zcad::eOk);
  line->close();
  model->close();
  if (added != nullptr) *added = id;
}

std::string SavedTwice(const std::string& text, std::vector<std::string>* notes = nullptr) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  if (db == nullptr) return std::string();
  const std::string saved = Save(*db, notes);
  DxfReadReport again;
  std::unique_ptr<ZcDbDatabase> reopened = Open(saved, again);
  if (reopened != nullptr) {
    EXPECT_EQ(Save(*reopened), saved);
  }
  return saved;
}

const char* const kPreviewNote = "the preview (THUMBNAILIMAGE) was left out";

TEST(APlainSave, WritesTheFileAsReadInEveryWritersForm) {
  const struct {
    const char* fixture;
    const char* form;
  } cases[] = {
      {"autocad-form.dxf", "codes right-aligned in three places, integers in six, CR LF"},
      {"plain-save-autocad.dxf",
       "the same with a preview, extents, times and a real with a blank after it, and the handle seed in few digits "
       "after them, just above the last handle"},
      {"plain-save-left.dxf", "a writer's comment, codes left-aligned, LF, the handle seed far above the handles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.form);
    const std::string text = Fixture(c.fixture);
    ASSERT_FALSE(text.empty());
    std::vector<std::string> notes;
    EXPECT_EQ(SavedTwice(text, &notes), text);
    EXPECT_TRUE(notes.empty()) << notes.front();
  }
}

// The text with its first line holding `value` given the code line `code`
// in place of the code line before it.
std::string WithCodeLine(std::string text, const std::string& value, const std::string& code, const std::string& nl) {
  const size_t at = text.find(nl + value + nl);
  EXPECT_NE(at, std::string::npos) << value;
  if (at == std::string::npos) return text;
  const size_t before = text.rfind(nl, at - 1), line = before == std::string::npos ? 0 : before + nl.size();
  return text.replace(line, at - line, code);
}
// The text with `lines` after the first line holding `value`.
std::string After(std::string text, const std::string& value, const std::string& lines, const std::string& nl) {
  const size_t at = text.find(nl + value + nl);
  EXPECT_NE(at, std::string::npos) << value;
  return at == std::string::npos ? text : text.insert(at + value.size() + 2 * nl.size(), lines);
}

// The text with `lines` before the code line of the last line holding `value`.
std::string BeforeLast(std::string text, const std::string& value, const std::string& lines, const std::string& nl) {
  const size_t at = text.rfind(nl + value + nl);
  EXPECT_NE(at, std::string::npos) << value;
  return at == std::string::npos ? text : text.insert(text.rfind(nl, at - 1) + nl.size(), lines);
}

// What stands around the records as a writer gave it (a byte order mark,
// comments, code lines with tabs or blanks, what follows the end mark, a
// last line without its end) is saved as read, in either form of codes and
// line ends; a drawing saved so opens and saves the same again.
struct AroundTheRecords {
  const char* what;
  std::string (*edit)(const std::string& text, const std::string& nl);
};
const AroundTheRecords kAroundTheRecords[] = {
    {"text after the end mark",
     [](const std::string& t, const std::string& nl) { return t + "written by hand" + nl + "\x1A"; }},
    {"no line end after the end mark",
     [](const std::string& t, const std::string& nl) { return t.substr(0, t.size() - nl.size()); }},
    {"comments between sections",
     [](const std::string& t, const std::string& nl) {
       return After(After(t, "ENDSEC", "999" + nl + "between" + nl, nl), "CLASSES", "999" + nl + "after a name" + nl, nl);
     }},
    {"comments after a table and before the end mark",
     [](const std::string& t, const std::string& nl) {
       return BeforeLast(After(t, "ENDTAB", "999" + nl + "after a table" + nl, nl), "EOF",
                         "999" + nl + "at the end" + nl, nl);
     }},
    {"a comment between a record's kind and its handle, and between two records",
     [](const std::string& t, const std::string& nl) {
       return After(After(t, "CIRCLE", "999" + nl + "before the handle" + nl, nl), "LAYER",
                    "999" + nl + "in a table" + nl, nl);
     }},
    {"code lines that begin with a tab or end with blanks",
     [](const std::string& t, const std::string& nl) {
       std::string text = WithCodeLine(WithCodeLine(t, "SECTION", "\t0", nl), "HEADER", "2 ", nl);
       text = WithCodeLine(WithCodeLine(text, "ENDTAB", "\t0  ", nl), "ENDSEC", "0\t", nl);
       return WithCodeLine(text, "EOF", " 0 ", nl);
     }},
    {"comments and a code line with a tab in records kept whole (a viewport, a dimension style, an object) and "
     "in a dimension picture's block record",
     [](const std::string& t, const std::string& nl) {
       std::string text = After(WithCodeLine(t, "*Active", "\t2", nl), "AcDbDimStyleTableRecord",
                                "999" + nl + "a style" + nl, nl);
       text = After(WithCodeLine(text, "*D1", "2\t", nl), "*D1", "999" + nl + "a picture" + nl, nl);
       return After(WithCodeLine(text, "ACDBPLACEHOLDER", "0 ", nl), "ACDBPLACEHOLDER", "999" + nl + "an object" + nl,
                    nl);
     }},
    {"the preview before the first section, a comment after it",
     [](const std::string& t, const std::string& nl) {
       // (In the file's form of codes.)
       const std::string pad = t.find(nl + "0" + nl + "SECTION" + nl) != std::string::npos ? "" : "  ";
       std::string text = t, preview = pad + "0" + nl + "SECTION" + nl + pad + "2" + nl + "THUMBNAILIMAGE" + nl +
                                       (pad.empty() ? "" : " ") + std::string("90") + nl + "0" + nl + pad + "0" + nl + "ENDSEC" + nl;
       if (const size_t at = text.find(nl + "THUMBNAILIMAGE" + nl); at != std::string::npos) {  // (moved)
         const size_t from = text.rfind(nl, text.rfind(nl + "SECTION" + nl, at) - 1) + nl.size();
         const size_t to = text.find(nl + "ENDSEC" + nl, at) + 2 * nl.size() + 6;
         preview = text.substr(from, to - from);
         text.erase(from, to - from);
       }
       const size_t first = text.rfind(nl, text.find(nl + "SECTION" + nl) - 1);
       return text.insert(first == std::string::npos ? 0 : first + nl.size(),
                          preview + "999" + nl + "after the preview" + nl);
     }},
    {"a UTF-8 byte order mark", [](const std::string& t, const std::string&) { return "\xEF\xBB\xBF" + t; }},
};

TEST(APlainSave, WritesWhatStandsAroundTheRecordsAsRead) {
  for (const char* fixture : {"plain-save-autocad.dxf", "plain-save-left.dxf"}) {
    const std::string base = Fixture(fixture);
    ASSERT_FALSE(base.empty());
    const std::string nl = base.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string all = base;
    for (const AroundTheRecords& c : kAroundTheRecords) {
      SCOPED_TRACE(std::string(fixture) + ": " + c.what);
      const std::string text = c.edit(base, nl);
      ASSERT_NE(text, base);
      std::vector<std::string> notes;
      EXPECT_EQ(SavedTwice(text, &notes), text);
      EXPECT_TRUE(notes.empty()) << ::testing::PrintToString(notes);
      if (std::string(c.what) != "no line end after the end mark") all = c.edit(all, nl);
    }
    SCOPED_TRACE(std::string(fixture) + ": all of them");
    EXPECT_EQ(SavedTwice(all), all);
  }
}

// A save after an edit keeps what stands around the records as read too,
// and ezdxf reads what it writes with every entity; a file whose texts
// the save encodes otherwise (UTF-8 of a release the host does not save
// in, saved in code page 1251) has its comments written in the save's, as
// the host writes them.
TEST(APlainSave, AfterAnEditWhatStandsAroundTheRecordsStaysAndOthersReadTheFile) {
  const std::string base = Fixture("plain-save-left.dxf");
  std::string text = base;
  for (const AroundTheRecords& c : kAroundTheRecords)
    if (std::string(c.what) != "no line end after the end mark") text = c.edit(text, "\n");
  for (bool knownPage : {true, false}) {
    SCOPED_TRACE(knownPage ? "code page 1251" : "UTF-8, saved in code page 1251");
    std::string file = text;
    if (!knownPage) {
      file.replace(file.find("AC1015"), 6, "AC1033");
      // ("Áåë", no letters of code page 1251.)
      file = After(file, "OBJECTS", "999\n\xC3\x81\xC3\xA5\xC3\xAB\n", "\n");
    }
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(file, report);
    ASSERT_NE(db, nullptr);
    ASSERT_NO_FATAL_FAILURE(AddALine(*db));
    const std::string saved = Save(*db);
    // (The byte order mark says the texts are UTF-8: written where the
    // save's texts are the file's, not where they go into code page 1251.)
    const bool bom = saved.substr(0, 3) == "\xEF\xBB\xBF";
    EXPECT_EQ(bom, knownPage);
    for (const char* kept : {"\n999\nbetween\n", "\n999\nafter a name\n", "\n999\nafter a table\n",
                             "\n999\nbefore the handle\n", "\n\t0\nSECTION\n", "\n 0 \nEOF\nwritten by hand\n\x1A"})
      EXPECT_NE(saved.find(kept), std::string::npos) << kept;
    if (!knownPage) {
      EXPECT_EQ(saved.find("\xC3\x81\xC3\xA5\xC3\xAB"), std::string::npos);
      EXPECT_NE(saved.find("\n999\n\\U+00C1\\U+00E5\\U+00EB\n"), std::string::npos);
    }
    DxfReadReport again;
    std::unique_ptr<ZcDbDatabase> reopened = Open(saved, again);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Save(*reopened), saved);
    std::string output;
    // (ezdxf takes no file that begins with a byte order mark for a drawing,
    // the one read as little as the one saved: the rest it reads.)
    const int status = kvx::host::testing::Check("ezdxf_check.py", saved.substr(bom ? 3 : 0), output);
    if (status == 77) continue;  // (no ezdxf)
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("\"errors\": []"), std::string::npos) << output;
    EXPECT_NE(output.find("\"LINE\": 2"), std::string::npos) << output;
  }
}

// A run that changes the drawing raises the handle seed where its handles
// need it (written in the writer's form, in its place; a seed far above
// them stays as read), drops the preview,
// which showed the drawing as read, with a note, and writes a variable it
// changed in the writer's form in its place; every other variable stays as
// read, and what it adds takes the file's form of group codes.
TEST(APlainSave, AnEditRaisesTheSeedAndDropsThePreviewTheRestOfTheHeaderAsRead) {
  const struct {
    const char* fixture;
    const char* newLine;    // the new line's first groups as written, past its handle
    const char* ltscale;    // the variable set to 2, as written
    const char* seed;       // the handle seed saved
  } cases[] = {
      {"plain-save-autocad.dxf", "330\r\n1F\r\n100\r\nAcDbEntity\r\n  8\r\n0\r\n", "  9\r\n$LTSCALE\r\n 40\r\n2.0\r\n",
       "0000000000000045"},
      {"plain-save-left.dxf", "330\n1F\n100\nAcDbEntity\n8\n0\n", "9\n$LTSCALE\n40\n2.0\n", "20000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string text = Fixture(c.fixture);
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(text, report);
    ASSERT_NE(db, nullptr);
    ZcDbObjectId id;
    ASSERT_NO_FATAL_FAILURE(AddALine(*db, &id));
    ASSERT_EQ(db->setLtscale(2.0), Zcad::eOk);
    std::vector<std::string> notes;
    const std::string saved = Save(*db, &notes);

    const std::string handle = id.handle().ascii();
    const bool crlf = text.find("\r\n") != std::string::npos;
    const std::string end = crlf ? "\r\n" : "\n", code5 = crlf ? "  5" : "5";
    EXPECT_NE(saved.find("LINE" + end + code5 + end + handle + end + c.newLine), std::string::npos) << saved;
    EXPECT_NE(saved.find(c.ltscale), std::string::npos);
    ExpectHandlesBelowTheSeed(saved);
    const auto before = Variables(text), after = Variables(saved);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].first, before[i].first);
      if (before[i].first == "$HANDSEED") {
        EXPECT_EQ(after[i].second.substr(after[i].second.rfind('|') + 1), c.seed);
      } else if (before[i].first != "$LTSCALE") {
        EXPECT_EQ(after[i].second, before[i].second);
      }
    }
    const bool preview = text.find("THUMBNAILIMAGE") != std::string::npos;
    EXPECT_EQ(saved.find("THUMBNAILIMAGE"), std::string::npos);
    EXPECT_EQ(Noted(notes, kPreviewNote), preview);
    DxfReadReport again;
    std::unique_ptr<ZcDbDatabase> reopened = Open(saved, again);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Save(*reopened), saved);
  }
}

// A polyline of handle 50 in model space (1F) of plain-save-autocad.dxf,
// its two vertices (51, 52) owned by `vertexOwner`, its SEQEND `seqend`.
std::string Polyline(const char* seqend, const char* vertexOwner) {
  std::string record = "  0\r\nPOLYLINE\r\n  5\r\n50\r\n330\r\n1F\r\n100\r\nAcDbEntity\r\n  8\r\n0\r\n100\r\n"
                       "AcDb2dPolyline\r\n 66\r\n     1\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n 30\r\n0.0\r\n";
  for (const char* vertex : {"51", "52"})
    record += std::string("  0\r\nVERTEX\r\n  5\r\n") + vertex + "\r\n330\r\n" + vertexOwner +
              "\r\n100\r\nAcDbEntity\r\n  8\r\n0\r\n100\r\nAcDbVertex\r\n100\r\nAcDb2dVertex\r\n 10\r\n" + vertex +
              ".0\r\n 20\r\n1.0\r\n 30\r\n0.0\r\n";
  return record + "  0\r\nSEQEND\r\n  5\r\n" + seqend + "\r\n330\r\n50\r\n100\r\nAcDbEntity\r\n  8\r\n0\r\n";
}

// A vertex is saved with its polyline as its owner; a file that named
// another record of the drawing (ezdxf names the block) is told so.
TEST(APlainSave, AVertexWhoseFileNamedAnotherOwnerIsSavedWithItsPolylineNoted) {
  // (Its handle seed above the polyline's.)
  std::string text = Fixture("plain-save-autocad.dxf");
  const std::string seedAt = "$HANDSEED\r\n  5\r\n44\r\n";
  ASSERT_NE(text.find(seedAt), std::string::npos);
  text.replace(text.find(seedAt), seedAt.size(), "$HANDSEED\r\n  5\r\n53\r\n");
  // The note counts the entities, in a CAD user's words.
  const std::string them = " saved with the polyline, insert or block that holds them as owner, where the file named "
                           "another record (as ezdxf does for a polyline's vertices); nothing else of the drawing "
                           "changed by it";
  const std::string it = " saved with the polyline, insert or block that holds it as owner, where the file named "
                         "another record (as ezdxf does for a polyline's vertices); nothing else of the drawing "
                         "changed by it";
  const struct {
    const char* owners;  // of the vertices 51 and 52
    std::string note;
  } cases[] = {{"50 50", ""}, {"1F 1F", "2 entities were" + them}, {"1F 50", "1 entity was" + it}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owners);
    std::string polyline = Polyline("45", "50");
    const std::string second = std::string(c.owners).substr(3);
    polyline.replace(polyline.find("\r\n330\r\n50\r\n", polyline.find("VERTEX")), 9,
                     std::string("\r\n330\r\n") + std::string(c.owners).substr(0, 2));
    polyline.replace(polyline.find("\r\n330\r\n50\r\n", polyline.rfind("VERTEX")), 9, "\r\n330\r\n" + second);
    std::string file = text;
    file.insert(file.find("ENTITIES\r\n") + 10, polyline);
    std::vector<std::string> notes;
    const std::string saved = SavedTwice(file, &notes);
    std::string expected = text;
    expected.insert(expected.find("ENTITIES\r\n") + 10, Polyline("45", "50"));
    EXPECT_EQ(saved, expected);
    std::vector<std::string> owners;
    for (const std::string& note : notes)
      if (note.find("as owner") != std::string::npos) owners.push_back(note);
    EXPECT_EQ(owners, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note})
        << ::testing::PrintToString(notes);
  }
}

// A SEQEND (kept as its groups beside its entity) with a comment and code
// lines in another form is saved as read while its entity is unchanged;
// once the run changed the polyline, in the file's form, and the saved
// file opens and saves the same again.
TEST(APlainSave, ASeqendInAnotherFormStaysAsReadWhileItsEntityIsUnchanged) {
  std::string text = Fixture("plain-save-autocad.dxf");
  const std::string seedAt = "$HANDSEED\r\n  5\r\n44\r\n";
  ASSERT_NE(text.find(seedAt), std::string::npos);
  text.replace(text.find(seedAt), seedAt.size(), "$HANDSEED\r\n  5\r\n53\r\n");
  std::string polyline = Polyline("45", "50");
  const std::string seqend = "  0\r\nSEQEND\r\n  5\r\n45\r\n330\r\n50\r\n";
  ASSERT_NE(polyline.find(seqend), std::string::npos);
  polyline.replace(polyline.find(seqend), seqend.size(), "\t0\r\nSEQEND\r\n999\r\nits end\r\n5 \r\n45\r\n330\r\n50\r\n");
  text.insert(text.find("ENTITIES\r\n") + 10, polyline);
  EXPECT_EQ(SavedTwice(text), text);

  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  ZcDbObjectId id;
  ASSERT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(0x50)), Zcad::eOk);
  ZcDbEntity* entity = nullptr;
  ASSERT_EQ(zcdbOpenObject(entity, id, ZcDb::kForWrite), Zcad::eOk);
  entity->close();
  const std::string saved = SavedTwice(Save(*db));
  EXPECT_NE(saved.find("  0\r\nSEQEND\r\n  5\r\n45\r\n330\r\n50\r\n"), std::string::npos);
}

// The handle seed is written as read while every handle the save writes
// lies below it (a SEQEND's among them, which keeps the handle the file
// gave it); else the save's own, in the writer's form.
TEST(APlainSave, TheHandleSeedStaysAsReadWhileEveryHandleLiesBelowIt) {
  const std::string text = Fixture("plain-save-autocad.dxf");
  const std::string seedAt = "$HANDSEED\r\n  5\r\n44\r\n";
  ASSERT_NE(text.find(seedAt), std::string::npos);
  auto polyline = [](const char* seqend) { return Polyline(seqend, "50"); };
  const struct {
    const char* what;
    const char* seed;
    std::string entities;  // before the file's entities
    const char* written;   // the seed saved
  } cases[] = {
      {"just above the last handle", "44", "", "44"},
      {"in more digits", "  0044", "", "  0044"},
      {"far above", "ffff0", "", "ffff0"},
      {"at the last handle", "43", "", "0000000000000044"},
      {"below the handles", "1", "", "0000000000000044"},
      {"above a SEQEND in its place", "54", polyline("53"), "54"},
      {"above a SEQEND out of place", "53", polyline("45"), "53"},
      {"at a SEQEND's handle", "53", polyline("53"), "0000000000000054"},
      {"at the polyline's last vertex", "52", polyline("53"), "0000000000000054"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = text;
    file.replace(file.find(seedAt), seedAt.size(), std::string("$HANDSEED\r\n  5\r\n") + c.seed + "\r\n");
    file.insert(file.find("ENTITIES\r\n") + 10, c.entities);
    const std::string saved = SavedTwice(file);
    EXPECT_NE(saved.find(std::string("$HANDSEED\r\n  5\r\n") + c.written + "\r\n"), std::string::npos);
    ExpectHandlesBelowTheSeed(saved);
    // (As read, the seed leaves the file as it was: the SEQEND keeps its handle.)
    if (std::string(c.seed) == c.written) {
      EXPECT_EQ(saved, file);
    }
  }
}

// A file that uses every handle below its seed, as ezdxf numbers a
// drawing, keeps its seed as read while the save gives out none: a
// drawing the host saved itself, its seed then written short.
TEST(APlainSave, ASeedRightAboveEveryHandleOfADenseFileStaysAsRead) {
  ZcDbDatabase db;
  ASSERT_NO_FATAL_FAILURE(AddALine(db));
  std::string text = Save(db);
  const std::string seedAt = "$HANDSEED\n  5\n";
  const size_t at = text.find(seedAt);
  ASSERT_NE(at, std::string::npos);
  const size_t value = at + seedAt.size(), end = text.find('\n', value);
  const uint64_t seed = std::stoull(text.substr(value, end - value), nullptr, 16);
  std::set<uint64_t> handles;
  const auto groups = Groups(text);
  for (size_t i = 0; i < groups.size(); ++i)
    if ((Trimmed(groups[i].first) == "5" || groups[i].first == "105") &&
        (i == 0 || groups[i - 1].second != "$HANDSEED"))
      handles.insert(std::stoull(groups[i].second, nullptr, 16));
  // (The host numbers a new drawing's records from 1 up, none left out.)
  ASSERT_EQ(handles.size(), seed - 1);
  ASSERT_EQ(*handles.rbegin(), seed - 1);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(seed));
  text.replace(value, end - value, digits);
  std::vector<std::string> notes;
  EXPECT_EQ(SavedTwice(text, &notes), text);
  EXPECT_TRUE(notes.empty()) << ::testing::PrintToString(notes);
}

// Every drawing of LibreCAD's library, templates and hatch patterns (where
// it is installed) that opens: its header variables, each as read but the
// release, code page and handle seed a save in release 2000 changes, and
// its preview as read; one the reader mended nothing of (no note but of
// the kinds kept as read) and that names its release, code page and handle
// seed, byte for byte; and every save saves the same again.
std::vector<std::string> LibreCadDrawings() {
  std::vector<std::string> files;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it("/usr/share/librecad", error), end; !error && it != end;
       it.increment(error))
    if (it->is_regular_file(error) && it->path().extension() == ".dxf") files.push_back(it->path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(APlainSave, LibreCadsDrawingsSaveAsRead) {
  const std::vector<std::string> files = LibreCadDrawings();
  if (files.empty()) GTEST_SKIP() << "LibreCAD's drawings are not installed";
  size_t opened = 0, whole = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
    // (A few are invalid as written: header variables after the header's
    // end, an arc of radius 0; names are taken as read, whatever they hold.)
    if (db == nullptr) {
      EXPECT_EQ(report.error.find("no valid name"), std::string::npos) << report.error;
      continue;
    }
    ++opened;
    const std::string saved = Save(*db);
    auto variables = [](const std::string& t) {
      auto all = Variables(t);
      all.erase(std::remove_if(all.begin(), all.end(),
                               [](const auto& v) {
                                 return v.first == "$ACADVER" || v.first == "$DWGCODEPAGE" || v.first == "$HANDSEED";
                               }),
                all.end());
      return all;
    };
    EXPECT_EQ(variables(saved), variables(text));
    auto preview = [](const std::string& t) {
      const size_t at = t.find("THUMBNAILIMAGE");
      return at == std::string::npos ? std::string() : t.substr(at, t.find("ENDSEC", at) - at);
    };
    EXPECT_EQ(preview(saved), preview(text));
    const bool mended = std::any_of(report.notes.begin(), report.notes.end(), [](const std::string& n) {
      return n.find("are kept as read: the host does not model them") == std::string::npos;
    });
    size_t named = 0;
    for (const auto& v : Variables(text))
      named += v.first == "$ACADVER" || v.first == "$DWGCODEPAGE" || v.first == "$HANDSEED";
    if (!mended && named == 3) {
      EXPECT_EQ(saved, text);
      whole += saved == text;
    }
    DxfReadReport again;
    std::unique_ptr<ZcDbDatabase> reopened = kvx::host::ReadDxf(saved, again);
    ASSERT_NE(reopened, nullptr) << again.error;
    EXPECT_EQ(Save(*reopened), saved);
  }
  EXPECT_GT(opened, files.size() * 9 / 10);
  EXPECT_GT(whole, 0u);
}

}  // namespace

namespace {

// The string of the first 1000 group of an entity's extended data of an
// application.
std::string XDataString(const ZcDbEntity* e, const char* app) {
  resbuf* xdata = e->xData(app);
  std::string text;
  for (const resbuf* rb = xdata; rb != nullptr && text.empty(); rb = rb->rbnext)
    if (rb->restype == 1000) text = rb->resval.rstring;
  zcutRelRb(xdata);
  return text;
}

// A NUL character in a text, a multiline text and a string of extended
// data is never cut. A plain save writes each as read; an edit of
// the colour alone writes each anew: a text and a multiline text with the
// NUL as the escape \U+0000, which reads back as that NUL, the string of
// extended data (which ends at a NUL in the model) with the \U+0000 it
// holds in its place, which reads back the same. The open says so, and a
// save of what was read back is the same.
TEST(APlainSave, KeepsANulInATextAndAnEditWritesItAsAnEscape) {
  std::string text = Fixture("moved-kinds.dxf");
  ASSERT_FALSE(text.empty());
  const std::string nul(1, '\0');
  const struct {
    std::string from, to;
  } replaced[] = {{"\nmoved", "\nmo" + nul + "ved"}, {"\na text", "\na t" + nul + "ext"}, {"\nworld", "\nwo" + nul + "rld"}};
  for (const auto& r : replaced)
    for (size_t at = 0; (at = text.find(r.from, at)) != std::string::npos; at += r.to.size()) text.replace(at, r.from.size(), r.to);
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
  ASSERT_NE(db, nullptr) << report.error;
  EXPECT_TRUE(Noted(report.notes, "texts that hold a NUL character keep it"));
  EXPECT_TRUE(Noted(report.notes, "strings of extended data that hold a NUL character hold \\U+0000"));
  const std::string plain = Save(*db);
  for (const auto& r : replaced) {
    size_t held = 0, kept = 0;
    for (size_t at = 0; (at = text.find(r.to, at)) != std::string::npos; ++at) ++held;
    for (size_t at = 0; (at = plain.find(r.to, at)) != std::string::npos; ++at) ++kept;
    EXPECT_EQ(kept, held) << r.from;
  }
  // (TEXT 3F, MTEXT 41, LINE 35: the colour alone changed.)
  const char* const handles[] = {"3F", "41", "35"};
  for (const char* handle : handles) {
    ZcDbObjectId id;
    ASSERT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(handle)), Zcad::eOk);
    ZcDbEntity* e = nullptr;
    ASSERT_EQ(zcdbOpenObject(e, id, ZcDb::kForWrite), Zcad::eOk);
    EXPECT_EQ(e->setColorIndex(1), Zcad::eOk);
    e->close();
  }
  const std::string edited = Save(*db);
  for (const char* escaped : {"\nmo\\U+0000ved", "\na t\\U+0000ext", "\nwo\\U+0000rld"})
    EXPECT_TRUE(edited.find(escaped) != std::string::npos) << escaped;
  std::unique_ptr<ZcDbDatabase> again = kvx::host::ReadDxf(edited, report);
  ASSERT_NE(again, nullptr) << report.error;
  for (const char* handle : handles) {
    SCOPED_TRACE(handle);
    ZcDbObjectId id;
    ASSERT_EQ(again->getZcDbObjectId(id, false, ZcDbHandle(handle)), Zcad::eOk);
    ZcDbEntity* e = nullptr;
    ASSERT_EQ(zcdbOpenObject(e, id, ZcDb::kForRead), Zcad::eOk);
    EXPECT_EQ(e->colorIndex(), 1);
    if (auto* t = ZcDbText::cast(e)) {
      EXPECT_EQ(t->textString().str(), "mo" + nul + "ved");
    }
    if (auto* m = ZcDbMText::cast(e)) {
      EXPECT_EQ(m->contents().str().substr(0, 7), "a t" + nul + "ext");
    }
    EXPECT_EQ(XDataString(e, "KVXMOVE"), "wo\\U+0000rld");
    e->close();
  }
  EXPECT_TRUE(Save(*again) == edited);
}

}  // namespace

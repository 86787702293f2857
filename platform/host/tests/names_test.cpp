// The names of table records: every group of a drawing file that names a
// record by its name names it by its name now once a run renamed it, and a
// name read from a file is taken and saved as read, whatever another
// program put in it; a rename through the database holds to the rule of
// typed names.
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing_text.h"
#include "plugin_additions.h"
#include "host/database/symbolname.h"
#include "host/host.h"

namespace {

using kvx::host::DxfReadReport;
using kvx::host::testing::Save;

// DXF text from "code|value|..." (a value holds no '|').
std::string Lines(const std::string& fields) {
  std::string text = fields;
  std::replace(text.begin(), text.end(), '|', '\n');
  return text + "\n";
}

std::unique_ptr<ZcDbDatabase> Open(const std::string& text, DxfReadReport* report = nullptr) {
  DxfReadReport own;
  DxfReadReport& r = report != nullptr ? *report : own;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, r);
  EXPECT_NE(db, nullptr) << r.error;
  return db;
}

// The record of a table by its name (null id: none).
ZcDbObjectId RecordId(ZcDbObjectId tableId, const std::string& name) {
  ZcDbSymbolTable* table = nullptr;
  ZcDbObjectId id;
  if (zcdbOpenObject(table, tableId, ZcDb::kForRead) != Zcad::eOk) return id;
  table->getAt(name.c_str(), id);
  table->close();
  return id;
}

Zcad::ErrorStatus Rename(ZcDbObjectId tableId, const std::string& was, const std::string& now) {
  ZcDbObjectId id = RecordId(tableId, was);
  ZcDbSymbolTableRecord* record = nullptr;
  if (zcdbOpenObject(record, id, ZcDb::kForWrite) != Zcad::eOk) return Zcad::eKeyNotFound;
  Zcad::ErrorStatus es = record->setName(now.c_str());
  record->close();
  return es;
}

// Opens every record of the layer, linetype, text style, application and
// block tables, every entity of every block and every attribute for write,
// as an edit would: a save writes each anew. (But the dimensions: one the
// run changed names a picture the save draws anew.)
void ChangeEveryModelledRecord(ZcDbDatabase& db) {
  auto touch = [](ZcDbObjectId id) {
    ZcDbObject* o = nullptr;
    if (zcdbOpenObject(o, id, ZcDb::kForWrite) == Zcad::eOk) o->close();
  };
  for (ZcDbObjectId tableId :
       {db.layerTableId(), db.linetypeTableId(), db.textStyleTableId(), db.regAppTableId(), db.blockTableId()}) {
    ZcDbSymbolTable* table = nullptr;
    ASSERT_EQ(zcdbOpenObject(table, tableId, ZcDb::kForRead), Zcad::eOk);
    std::vector<ZcDbObjectId> records;
    for (const ZcDbSymbolTableRecord* r : table->records())
      if (!r->isErased()) records.push_back(r->objectId());
    table->close();
    for (ZcDbObjectId id : records) {
      touch(id);
      ZcDbBlockTableRecord* block = nullptr;
      if (zcdbOpenObject(block, id, ZcDb::kForRead) != Zcad::eOk) continue;
      std::vector<ZcDbObjectId> entities;
      ZcDbBlockTableRecordIterator* it = nullptr;
      if (block->newIterator(it) == Zcad::eOk) {
        for (it->start(); !it->done(); it->step()) {
          ZcDbObjectId e;
          if (it->getEntityId(e) == Zcad::eOk) entities.push_back(e);
        }
        delete it;
      }
      block->close();
      for (ZcDbObjectId e : entities) {
        ZcDbDimension* dimension = nullptr;
        if (zcdbOpenObject(dimension, e, ZcDb::kForRead) == Zcad::eOk) {
          dimension->close();
          continue;
        }
        touch(e);
        ZcDbBlockReference* reference = nullptr;
        if (zcdbOpenObject(reference, e, ZcDb::kForRead) != Zcad::eOk) continue;
        std::unique_ptr<ZcDbObjectIterator> attributes(reference->attributeIterator());
        std::vector<ZcDbObjectId> ids;
        for (attributes->start(); !attributes->done(); attributes->step()) ids.push_back(attributes->objectId());
        reference->close();
        for (ZcDbObjectId a : ids) touch(a);
      }
    }
  }
}

// A drawing file as records: each its section, its kind (a header
// variable's name), its place among the section's records of its kind, and
// its groups.
struct FileRecord {
  std::string section, kind;
  size_t ordinal = 0;
  std::vector<std::pair<int, std::string>> groups;
  std::string Key() const { return section + " " + kind + " #" + std::to_string(ordinal); }
};
std::vector<FileRecord> RecordsOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<FileRecord> records;
  std::map<std::string, size_t> counts;
  std::string section;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const int code = std::atoi(lines[i].c_str());
    const std::string& value = lines[i + 1];
    if (code == 0 && value == "SECTION" && i + 3 < lines.size()) {
      section = lines[i + 3];
      i += 2;
      continue;
    }
    if (code == 0 || (code == 9 && section == "HEADER")) {
      FileRecord r{section, value, counts[section + " " + value]++, {}};
      records.push_back(r);
      continue;
    }
    if (!records.empty()) records.back().groups.emplace_back(code, value);
  }
  return records;
}

// Every group the reference defines as naming a record by its name, and
// what it names: 'L' a layer, 'T' a linetype, 'S' a text style, 'B' a
// block, 'A' an application, 'D' a dimension style (kept as read), 0 what
// is no record a run renames (an object, a record of a table kept as read,
// a file, a text). "*": any kind (extended data). The drawings below hold
// each, naming a record of another table by the same name where it names
// none.
struct NamingGroup {
  const char* kind;
  int code;
  char names;
  const char* what;
};
const NamingGroup kNamingGroups[] = {
    // Header variables.
    {"$CLAYER", 8, 'L', "the current layer"},
    {"$CELTYPE", 6, 'T', "the current linetype"},
    {"$TEXTSTYLE", 7, 'S', "the current text style"},
    {"$DIMSTYLE", 2, 'D', "the current dimension style"},
    {"$DIMTXSTY", 7, 'S', "the dimension text style"},
    {"$DIMBLK", 1, 'B', "the arrow block"},
    {"$DIMBLK1", 1, 'B', "the first arrow block"},
    {"$DIMBLK2", 1, 'B', "the second arrow block"},
    {"$DIMLDRBLK", 1, 'B', "the leader's arrow block"},
    {"$DIMLTYPE", 6, 'T', "the dimension line's linetype"},
    {"$DIMLTEX1", 6, 'T', "the first extension line's linetype"},
    {"$DIMLTEX2", 6, 'T', "the second extension line's linetype"},
    {"$CMLSTYLE", 2, 0, "the current multiline style: an object of OBJECTS"},
    {"$UCSNAME", 2, 0, "the current UCS: a record of a table kept as read"},
    // Table records: their own names, and the records they name.
    {"LTYPE", 2, 'T', "its name"},
    {"LAYER", 2, 'L', "its name"},
    {"LAYER", 6, 'T', "its linetype"},
    {"STYLE", 2, 'S', "its name"},
    {"STYLE", 3, 0, "its font file"},
    {"APPID", 2, 'A', "its name"},
    {"BLOCK_RECORD", 2, 'B', "its name"},
    {"VIEW", 2, 0, "its name (kept as read)"},
    {"UCS", 2, 0, "its name (kept as read)"},
    {"DIMSTYLE", 2, 0, "its name (kept as read)"},
    {"DIMSTYLE", 3, 0, "the text after a measurement (DIMPOST)"},
    {"DIMSTYLE", 4, 0, "the text after an alternate measurement (DIMAPOST)"},
    {"DIMSTYLE", 5, 'B', "the arrow block (DIMBLK; its handle is in 105, or it has none: release 12)"},
    {"DIMSTYLE", 6, 'B', "the first arrow block (DIMBLK1)"},
    {"DIMSTYLE", 7, 'B', "the second arrow block (DIMBLK2)"},
    // Blocks and entities.
    {"BLOCK", 2, 'B', "its name"},
    {"BLOCK", 3, 'B', "its name again"},
    {"*", 8, 'L', "the layer of an entity, a BLOCK, an ENDBLK, a SEQEND"},
    {"*", 6, 'T', "the linetype of an entity"},
    {"TEXT", 7, 'S', "its text style"},
    {"TEXT", 1, 0, "its text"},
    {"MTEXT", 7, 'S', "its text style"},
    {"ATTDEF", 7, 'S', "its text style"},
    {"ATTDEF", 2, 0, "its tag"},
    {"ATTDEF", 3, 0, "its prompt"},
    {"ATTRIB", 7, 'S', "its text style"},
    {"ATTRIB", 2, 0, "its tag"},
    {"ARCALIGNEDTEXT", 7, 'S', "its text style"},
    {"INSERT", 2, 'B', "its block"},
    {"DIMENSION", 2, 'B', "its picture's block"},
    {"DIMENSION", 3, 'D', "its dimension style"},
    {"DIMENSION", 1000, 'B', "ACAD's style override (DSTYLE): the arrow blocks, variables 5, 6, 7"},
    {"LEADER", 3, 'D', "its dimension style"},
    {"LEADER", 1000, 'B', "ACAD's style override (DSTYLE): the arrow blocks"},
    {"TOLERANCE", 3, 'D', "its dimension style"},
    {"ACAD_TABLE", 2, 'B', "its block"},
    {"ACAD_TABLE/AcDbTable", 2, 0, "a cell's text continued"},
    {"ACAD_TABLE/AcDbTable", 7, 'S', "the text style of a cell"},
    {"MLINE", 2, 0, "its style: an object of OBJECTS"},
    {"SHAPE", 2, 0, "its shape"},
    {"XRECORD", 8, 0, "an application's value"},
    // Objects.
    {"MLINESTYLE", 2, 0, "its name"},
    {"MLINESTYLE", 6, 'T', "an element's linetype"},
    {"LAYER_FILTER", 8, 'L', "a layer"},
    {"LAYER_INDEX", 8, 'L', "a layer"},
    {"TABLESTYLE", 3, 0, "its description"},
    {"TABLESTYLE", 7, 'S', "a cell's text style"},
    {"LAYOUT", 6, 0, "the view it plots: a record of a table kept as read"},
    {"FIELD", 6, 0, "a key of its data"},
    {"FIELD", 7, 0, "the key of its value"},
    {"DICTIONARYVAR", 1, 0, "its value"},
    {"DICTIONARY", 3, 0, "an entry's key (of ACAD_MLINESTYLE: a multiline style)"},
    // Extended data.
    {"*", 1001, 'A', "its application"},
    {"*", 1003, 'L', "a layer"},
    {"*", 1000, 0, "a text"},
};

// The row of a group of a kind: of the kind after its last subclass
// marker ("KIND/marker"), else of the kind, else of any.
const NamingGroup* RowOf(const std::string& kind, const std::string& marker, int code) {
  for (const NamingGroup& g : kNamingGroups)
    if (g.kind == kind + "/" + marker && g.code == code) return &g;
  for (const NamingGroup& g : kNamingGroups)
    if (g.kind == kind && g.code == code) return &g;
  for (const NamingGroup& g : kNamingGroups)
    if (std::string(g.kind) == "*" && g.code == code) return &g;
  return nullptr;
}

// How a drawing file may spell the names of its records: in the code page
// its header names (release 2000 to 2004) or in one it does not name (read
// in the host's, 1251), with "\U+" escapes, with a byte that is no
// character of its code page, with a carriage return within.
// `word` is the name's beginning as the host reads it, `bytes` as the file
// spells it; a run renames each record to `to`, which a save spells `toBytes`.
struct Spelling {
  const char* what;
  const char* codePage;  // (null: the release and code page of the drawing as it stands; "": none)
  std::string word, bytes, to, toBytes;
};

// A UTF-8 text in a code page of the system's converter (`from` another:
// that code page's text in UTF-8).
std::string InCodePage(const std::string& utf8, const char* codePage, const char* from = "UTF-8") {
  iconv_t converter = iconv_open(codePage, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out(utf8.size() * 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* at = out.data();
  size_t inLeft = utf8.size(), outLeft = out.size();
  const size_t done = iconv(converter, &in, &inLeft, &at, &outLeft);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) return std::string();
  out.resize(out.size() - outLeft);
  return out;
}

// A value with its escapes of control characters ("\U+000D") as the characters.
std::string Unescaped(std::string value) {
  for (size_t at = 0; (at = value.find("\\U+00", at)) != std::string::npos; ++at) {
    const std::string digits = value.substr(at + 5, 2);
    char* end = nullptr;
    const long code = std::strtol(digits.c_str(), &end, 16);
    if (digits.size() == 2 && *end == '\0' && code < 0x20) value.replace(at, 7, 1, static_cast<char>(code));
  }
  return value;
}

// A name as a save writes one the run gave where the file named no code
// page: every character beyond ASCII as an escape ("\U+0424").
std::string Escaped(const std::string& utf8) {
  const std::string wide = InCodePage(utf8, "UTF-32LE");
  std::string out;
  for (size_t i = 0; i + 4 <= wide.size(); i += 4) {
    uint32_t c = 0;
    for (size_t b = 4; b-- > 0;) c = c << 8 | static_cast<unsigned char>(wide[i + b]);
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(c));
    out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(escape);
  }
  return out;
}

std::vector<Spelling> Spellings() {
  return {
      {"as it stands", nullptr, "X", "X", "Y", "Y"},
      {"Cyrillic in code page 1251", "ANSI_1251", "Стены", InCodePage("Стены", "CP1251"), "Двери",
       InCodePage("Двери", "CP1251")},
      {"Latin-1 letters in code page 1252", "ANSI_1252", "Éte", InCodePage("Éte", "CP1252"), "Porte-à",
       InCodePage("Porte-à", "CP1252")},
      {"Cyrillic in code page 1251, the file naming none", "", "Стены", InCodePage("Стены", "CP1251"), "Двери",
       InCodePage("Двери", "CP1251")},
      {"Latin-1 letters in code page 1252, the file naming none (read in 1251: \"Йte\")", "", "Йte",
       InCodePage("Éte", "CP1252"), "Porte-а", InCodePage("Porte-à", "CP1252")},
      {"\\U+ escapes", "ANSI_1252", "Жук", "\\U+0416\\U+0443\\U+043A", "Жаба", "\\U+0416\\U+0430\\U+0431\\U+0430"},
      {"a byte that is no character", "ANSI_1251", "B\U000F0098" "D", "B\x98" "D", "Y", "Y"},
      {"a carriage return", "ANSI_1252", "C\rR", "C\rR", "Y", "Y"},
  };
}

// A drawing of the names X_L, X_T, ... spelt so: of release 2004 in the
// spelling's code page, where it names one (one of release 12 keeps its
// release), or naming none.
std::string Spelt(std::string text, const Spelling& spelling) {
  if (spelling.codePage != nullptr) {
    const size_t version = text.find("$ACADVER\n");
    const size_t value = text.find('\n', version + 9) + 1;
    if (text.compare(value, 6, "AC1009") != 0) text.replace(value, 6, "AC1018");
    const size_t page = text.find("$DWGCODEPAGE\n");
    if (*spelling.codePage == '\0') {
      if (page != std::string::npos) {  // (from its code line to its value's end)
        const size_t from = text.rfind('\n', page - 2) + 1, to = text.find('\n', text.find('\n', page + 13) + 1) + 1;
        text.erase(from, to - from);
      }
    } else if (page != std::string::npos) {
      const size_t at = text.find('\n', page + 13) + 1;
      text.replace(at, text.find('\n', at) - at, spelling.codePage);
    } else {
      text.insert(text.find('\n', value) + 1, std::string("  9\n$DWGCODEPAGE\n  3\n") + spelling.codePage + "\n");
    }
  }
  for (size_t at = 0; (at = text.find("X_", at)) != std::string::npos; at += spelling.bytes.size() + 1)
    text.replace(at, 1, spelling.bytes);
  return text;
}

// Every group above names the record it named by its name now once the
// run renamed the layer, the linetype, the text style, the block and the
// application (and what names no such record keeps its text): of each
// kind, in a drawing of release 2018 (names-every-group-2018.dxf) and one
// of release 12 (names-every-group-12.dxf: no handles, no subclass markers,
// no block records, a dimension style holding its arrow block in group 5),
// which name the layer X_L, the linetype X_T, the text style X_S, the block
// X_B, the application X_A and the dimension style X_D, and where a group
// names what is no record a run renames, the name of one that is; saved as read
// and saved once the run changed every entity and record the host models
// (written anew). Each group of the drawings that holds one of the names
// is a row of the table, and each row is held. The drawing opened from the
// save names no record of an old name, and saves the same again. So with
// the names spelt every way a file may spell them (Spellings): found as
// text, and written in the save's code page.
TEST(Renames, EveryGroupThatNamesARecordByNameNamesItByItsNameNow) {
  std::set<const NamingGroup*> held;
  struct Drawing {
    const char* what;
    std::string text;
  } const drawings[] = {{"release 2018", kvx::host::testing::Fixture("names-every-group-2018.dxf")},
                        {"release 12", kvx::host::testing::Fixture("names-every-group-12.dxf")}};
  for (const Spelling& spelling : Spellings()) {
    ASSERT_FALSE(spelling.bytes.empty()) << spelling.what;
    ASSERT_FALSE(spelling.toBytes.empty()) << spelling.what;
    const std::string spelt = spelling.word + "_", respelt = spelling.bytes + "_";
    // (As the file spells them, and as the host names them.)
    std::map<char, std::pair<std::string, std::string>> renamed, names;
    for (char letter : std::string("LTSBAD")) {
      const bool kept = letter == 'D';  // (a dimension style is kept as read)
      renamed[letter] = {respelt + letter, (kept ? respelt : spelling.toBytes + "_") + letter};
      names[letter] = {spelt + letter, (kept ? spelt : spelling.to + "_") + letter};
    }
    for (const Drawing& d : drawings) {
      const std::string text = Spelt(d.text, spelling);
      for (bool edited : {false, true}) {
        SCOPED_TRACE(std::string(d.what) + ", " + spelling.what +
                     (edited ? ", every modelled record changed" : ", as read"));
        DxfReadReport report;
        std::unique_ptr<ZcDbDatabase> db = Open(text, &report);
        ASSERT_NE(db, nullptr);
        for (const std::string& note : report.notes) EXPECT_EQ(note.find("was not defined"), std::string::npos) << note;
        const std::pair<char, ZcDbObjectId> tables[] = {{'L', db->layerTableId()},
                                                        {'T', db->linetypeTableId()},
                                                        {'S', db->textStyleTableId()},
                                                        {'B', db->blockTableId()},
                                                        {'A', db->regAppTableId()}};
        if (edited) ChangeEveryModelledRecord(*db);
        for (const auto& [letter, table] : tables)
          ASSERT_EQ(Rename(table, names.at(letter).first, names.at(letter).second), Zcad::eOk) << letter;
        std::vector<std::string> notes;
        const std::string saved = Save(*db, &notes);
        // (A group that names a renamed record says the same once it names it so.)
        for (const std::string& note : notes) EXPECT_EQ(note.find("was dropped"), std::string::npos) << note;
        const std::vector<FileRecord> before = RecordsOf(text), after = RecordsOf(saved);
        std::map<std::string, const FileRecord*> byKey;
        for (const FileRecord& r : after) byKey[r.Key()] = &r;
        for (const FileRecord& r : before) {
          std::map<int, size_t> seen;  // of each code
          std::string marker;
          for (const auto& [code, value] : r.groups) {
            const size_t occurrence = seen[code]++;
            if (code == 100) marker = value;
            char table = 0;
            for (const auto& [letter, bytes] : renamed)
              if (value == bytes.first) table = letter;
            if (table == 0) continue;
            const NamingGroup* row = RowOf(r.kind, marker, code);
            if (row == nullptr) {
              ADD_FAILURE() << r.Key() << " group " << code << " holds " << value << ": no row says what it names";
              continue;
            }
            held.insert(row);
            if (row->names != 0) {
              EXPECT_EQ(row->names, table) << r.Key() << " group " << code << ": " << row->what;
            }
            const std::string expected = row->names == table ? renamed.at(table).second : value;
            auto now = byKey.find(r.Key());
            ASSERT_NE(now, byKey.end()) << r.Key() << " was not saved";
            size_t n = 0;
            std::string found = "(none)";
            for (const auto& [c, v] : now->second->groups)
              if (c == code && n++ == occurrence) found = v;
            // (As text: a control character written anew is escaped, "\U+000D".)
            EXPECT_EQ(Unescaped(found), Unescaped(expected)) << r.Key() << " group " << code << " (" << row->what << ")";
          }
        }
        DxfReadReport again;
        std::unique_ptr<ZcDbDatabase> reopened = Open(saved, &again);
        ASSERT_NE(reopened, nullptr);
        for (const std::string& note : again.notes) EXPECT_EQ(note.find("was not defined"), std::string::npos) << note;
        for (const auto& [letter, table] : tables) {
          EXPECT_TRUE(RecordId(table, names.at(letter).first).isNull()) << letter;
          EXPECT_FALSE(RecordId(table, names.at(letter).second).isNull()) << letter;
        }
        EXPECT_EQ(Save(*reopened), saved);
      }
    }
  }
  for (const NamingGroup& g : kNamingGroups)
    EXPECT_TRUE(held.count(&g)) << g.kind << " group " << g.code << " (" << g.what << ") is held by no drawing";
}

// A drawing naming one name everywhere (@N@): a layer of a linetype of the
// name, a linetype, a text style, an application and a block of it, each
// of flags @F@ (an attached drawing's records: 48), the block on the layer,
// a line on the layer in the linetype with extended data of the
// application naming the layer, a text in the style, a reference to the
// block. @X@ is where an attached drawing's own block may stand.
const char kNamed[] =
    "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|9|$HANDSEED|5|100|0|ENDSEC|0|SECTION|2|TABLES|"
    "0|TABLE|2|LTYPE|5|5|330|0|100|AcDbSymbolTable|70|2|"
    "0|LTYPE|5|13|330|5|100|AcDbSymbolTableRecord|100|AcDbLinetypeTableRecord|2|Continuous|70|0|3||72|65|73|0|40|0.0|"
    "0|LTYPE|5|14|330|5|100|AcDbSymbolTableRecord|100|AcDbLinetypeTableRecord|2|@N@|70|@F@|3|dashes|72|65|73|2|"
    "40|1.0|49|0.5|74|0|49|-0.5|74|0|0|ENDTAB|"
    "0|TABLE|2|LAYER|5|2|330|0|100|AcDbSymbolTable|70|2|"
    "0|LAYER|5|10|330|2|100|AcDbSymbolTableRecord|100|AcDbLayerTableRecord|2|0|70|0|62|7|6|Continuous|"
    "0|LAYER|5|11|330|2|100|AcDbSymbolTableRecord|100|AcDbLayerTableRecord|2|@N@|70|@F@|62|1|6|@N@|0|ENDTAB|"
    "0|TABLE|2|STYLE|5|3|330|0|100|AcDbSymbolTable|70|1|"
    "0|STYLE|5|15|330|3|100|AcDbSymbolTableRecord|100|AcDbTextStyleTableRecord|2|@N@|70|@F@|40|0.0|41|1.0|50|0.0|"
    "71|0|42|2.5|3|txt|4||0|ENDTAB|"
    "0|TABLE|2|APPID|5|9|330|0|100|AcDbSymbolTable|70|2|"
    "0|APPID|5|12|330|9|100|AcDbSymbolTableRecord|100|AcDbRegAppTableRecord|2|ACAD|70|0|"
    "0|APPID|5|16|330|9|100|AcDbSymbolTableRecord|100|AcDbRegAppTableRecord|2|@N@|70|0|0|ENDTAB|"
    "0|TABLE|2|BLOCK_RECORD|5|1|330|0|100|AcDbSymbolTable|70|3|"
    "0|BLOCK_RECORD|5|1F|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|*Model_Space|"
    "0|BLOCK_RECORD|5|1B|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|*Paper_Space|"
    "0|BLOCK_RECORD|5|17|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|@N@|0|ENDTAB|0|ENDSEC|"
    "0|SECTION|2|BLOCKS|"
    "0|BLOCK|5|20|330|1F|100|AcDbEntity|8|0|100|AcDbBlockBegin|2|*Model_Space|70|0|10|0.0|20|0.0|30|0.0|"
    "3|*Model_Space|1||0|ENDBLK|5|21|330|1F|100|AcDbEntity|8|0|100|AcDbBlockEnd|"
    "0|BLOCK|5|1C|330|1B|100|AcDbEntity|67|1|8|0|100|AcDbBlockBegin|2|*Paper_Space|70|0|10|0.0|20|0.0|30|0.0|"
    "3|*Paper_Space|1||0|ENDBLK|5|1D|330|1B|100|AcDbEntity|67|1|8|0|100|AcDbBlockEnd|"
    "0|BLOCK|5|18|330|17|100|AcDbEntity|8|@N@|100|AcDbBlockBegin|2|@N@|70|@F@|10|0.0|20|0.0|30|0.0|3|@N@|1||"
    "0|LINE|5|22|330|17|100|AcDbEntity|8|0|100|AcDbLine|10|0.0|20|0.0|30|0.0|11|1.0|21|1.0|31|0.0|"
    "0|ENDBLK|5|19|330|17|100|AcDbEntity|8|@N@|100|AcDbBlockEnd|@X@|0|ENDSEC|"
    "0|SECTION|2|ENTITIES|"
    "0|LINE|5|30|330|1F|100|AcDbEntity|8|@N@|6|@N@|100|AcDbLine|10|0.0|20|0.0|30|0.0|11|5.0|21|5.0|31|0.0|"
    "1001|@N@|1003|@N@|"
    "0|TEXT|5|31|330|1F|100|AcDbEntity|8|@N@|100|AcDbText|10|0.0|20|0.0|30|0.0|40|2.5|1|text|7|@N@|100|AcDbText|"
    "0|INSERT|5|32|330|1F|100|AcDbEntity|8|0|100|AcDbBlockReference|2|@N@|10|1.0|20|1.0|30|0.0|0|ENDSEC|"
    "0|SECTION|2|OBJECTS|0|DICTIONARY|5|C|330|0|100|AcDbDictionary|281|1|0|ENDSEC|0|EOF";

// The attached drawing's own block (flags 4 and 32: attached, resolved),
// its file named (1), holding nothing.
const char kAttached[] =
    "0|BLOCK|5|51|330|50|100|AcDbEntity|8|0|100|AcDbBlockBegin|2|PLAN|70|36|10|0.0|20|0.0|30|0.0|3|PLAN|1|plan.dxf|"
    "0|ENDBLK|5|52|330|50|100|AcDbEntity|8|0|100|AcDbBlockEnd";

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += with.size()) text.replace(at, what.size(), with);
  return text;
}

std::string NamedDrawing(const std::string& name, bool attached, const char* codePage = nullptr) {
  std::string text = Lines(kNamed);
  if (codePage != nullptr) text = Replaced(text, "AC1015\n", std::string("AC1015\n9\n$DWGCODEPAGE\n3\n") + codePage + "\n");
  text = Replaced(text, "@X@", attached ? Lines(kAttached).substr(0, Lines(kAttached).size() - 1) : "999\nno attached drawing");
  if (attached) {
    text = Replaced(text, "2\n*Paper_Space\n0\nENDTAB", "2\n*Paper_Space\n0\nBLOCK_RECORD\n5\n50\n330\n1\n100\n"
                                                         "AcDbSymbolTableRecord\n100\nAcDbBlockTableRecord\n2\nPLAN\n0\nENDTAB");
  }
  text = Replaced(text, "@F@", attached ? "48" : "0");
  return Replaced(text, "@N@", name);
}

// What ezdxf reads of the names of each drawing (tests/ezdxf_names.py),
// in one run; none without ezdxf.
std::vector<std::string> EzdxfNames(const std::vector<std::string>& texts) {
  if (access("/usr/bin/python3", X_OK) != 0 || texts.empty()) return {};
  std::vector<std::string> files;
  std::string command = "/usr/bin/python3 " + kvx::host::testing::SourceDir() + "/platform/host/tests/ezdxf_names.py";
  for (size_t i = 0; i < texts.size(); ++i) {
    files.push_back(TempPath("names-" + std::to_string(i) + ".dxf"));
    std::ofstream(files.back(), std::ios::binary) << texts[i];
    command += " " + files.back();
  }
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::string output;
  char buffer[4096];
  for (size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  for (const std::string& file : files) std::remove(file.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return {};
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  std::vector<std::string> each;
  for (size_t at = 0; (at = output.find("== ", at)) != std::string::npos;) {
    const size_t from = output.find('\n', at) + 1, to = output.find("\n== ", from);
    each.push_back(output.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from));
    at = to == std::string::npos ? output.size() : to + 1;
  }
  EXPECT_EQ(each.size(), texts.size()) << output;
  return each;
}

const char* const kSteps[] = {"a plain save", "every record changed", "every record renamed"};
const char kRenamed[] = "RENAMED";

std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) hex += kDigits[c >> 4], hex += kDigits[c & 15];
  return hex;
}

// Names other programs write, each in a drawing that names it from every
// table (an attached drawing's records of flags 48, and that drawing's own
// block), open as read: each record holds its name byte for byte and is
// found by it in any letter case; a plain save, and a save once the run
// changed every record and entity, hold every name as ezdxf read it in the
// file; once the run renamed each record, ezdxf reads the name now wherever
// it read the name; the drawing opened from each save saves the same again.
TEST(NamesAsRead, EveryNameAnotherProgramWritesOpensAndSavesAsRead) {
  struct Case {
    const char* what;
    std::string name;
    bool attached;
    std::string bytes = {};          // (as the file spells the name, where it spells it otherwise)
    const char* codePage = nullptr;  // (the file's, where it names one)
  } const cases[] = {
      {"a record of an attached drawing", "PLAN|WALLS", true},
      {"letters a writer could not encode", "????????? ???? ESK", false},
      {"a colon", "A:B", false},
      {"a comma", "A,B", false},
      {"an equals sign", "A=B", false},
      {"angle brackets", "<A>", false},
      {"a semicolon", "A;B", false},
      {"a quote", "A\"B", false},
      {"a backquote", "A`B", false},
      {"an asterisk within", "A*B", false},
      {"slashes", "A/B\\C", false},
      {"a blank before", " lead", false},
      {"a blank after", "trail ", false},
      {"256 bytes", std::string(256, 'N'), false},
      {"1,000 bytes", std::string(1000, 'n'), false},
      {"Cyrillic in code page 1251", "Стены", false, InCodePage("Стены", "CP1251"), "ANSI_1251"},
      {"Latin-1 letters in code page 1252", "Porte-à", false, InCodePage("Porte-à", "CP1252"), "ANSI_1252"},
      {"\\U+ escapes", "Дверь", false, "\\U+0414\\U+0432\\U+0435\\U+0440\\U+044C", "ANSI_1252"},
      {"a byte that is no character", "B\U000F0098" "D", false, "B\x98" "D", "ANSI_1251"},
      {"a carriage return", "C\rR", false},
  };
  std::vector<std::string> texts;  // of each case: the file, then its save after each of kSteps
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = NamedDrawing(c.bytes.empty() ? c.name : c.bytes, c.attached, c.codePage);
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(text, &report);
    ASSERT_NE(db, nullptr);
    for (const std::string& note : report.notes) EXPECT_EQ(note.find("was not defined"), std::string::npos) << note;
    std::string other = kvx::Utf8ToUpper(c.name);
    if (other == c.name) other = kvx::Utf8ToLower(c.name);
    for (ZcDbObjectId table :
         {db->layerTableId(), db->linetypeTableId(), db->textStyleTableId(), db->regAppTableId(), db->blockTableId()}) {
      ZcDbObjectId id = RecordId(table, c.name);
      ASSERT_FALSE(id.isNull());
      EXPECT_EQ(RecordId(table, other), id);
      ZcDbSymbolTableRecord* record = nullptr;
      ASSERT_EQ(zcdbOpenObject(record, id, ZcDb::kForRead), Zcad::eOk);
      EXPECT_EQ(std::string(record->name()), c.name);
      record->close();
    }
    texts.push_back(text);
    for (int step = 0; step < 3; ++step) {
      SCOPED_TRACE(kSteps[step]);
      if (step == 1) ChangeEveryModelledRecord(*db);
      const ZcDbObjectId tables[] = {db->layerTableId(), db->linetypeTableId(), db->textStyleTableId(),
                                     db->regAppTableId(), db->blockTableId()};
      for (size_t t = 0; step == 2 && t < std::size(tables); ++t)
        ASSERT_EQ(Rename(tables[t], c.name, kRenamed), Zcad::eOk) << t;
      texts.push_back(Save(*db));
      std::unique_ptr<ZcDbDatabase> again = Open(texts.back());
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(Save(*again), texts.back());
    }
  }
  // As ezdxf reads them: each save holds the names of the file it was made
  // from; once renamed, the name now wherever the file held the name. (ezdxf
  // reads a carriage return within a value as a line's end: of a name
  // holding one it reads the save once renamed alone, which it reads as that
  // of a name of a colon.)
  std::vector<std::string> forEzdxf = texts;
  for (size_t i = 0; i < std::size(cases) && texts.size() == 4 * std::size(cases); ++i)
    if (cases[i].name.find('\r') != std::string::npos)
      for (size_t step = 0; step < 3; ++step) forEzdxf[4 * i + step] = texts[4 * 2 + step];
  ASSERT_EQ(cases[2].name, "A:B");
  const std::vector<std::string> theirs = EzdxfNames(forEzdxf);
  for (size_t i = 0; i < theirs.size() && theirs.size() == texts.size(); ++i) {
    SCOPED_TRACE(cases[i / 4].what);
    EXPECT_FALSE(theirs[i].empty());
    if (i % 4 == 0) continue;
    std::string expected = theirs[i - i % 4];
    if (i % 4 == 3) {
      // (The name as ezdxf read it from the file: its application's.)
      std::string name;
      for (size_t at = 0; (at = expected.find("APPID ", at)) != std::string::npos; ++at)
        if (std::string token = expected.substr(at + 6, expected.find(' ', at + 6) - at - 6); token != Hex("ACAD"))
          name = token;
      EXPECT_FALSE(name.empty()) << expected;
      // (Token by token: each field of ezdxf_names.py's lines stands apart.)
      std::istringstream lines(expected);
      expected.clear();
      for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string field, joined;
        for (bool first = true; std::getline(fields, field, ' '); first = false)
          joined += (first ? "" : " ") + (field == name ? Hex(kRenamed) : field);
        expected += joined + (line.size() > 0 && line.back() == ' ' ? " " : "") + "\n";
      }
    }
    EXPECT_EQ(theirs[i], expected) << kSteps[i % 4 - 1];
  }
}

// The record of model space's first entity of a kind: a reference's block, else an entity's layer.
ZcDbObjectId NamedBy(ZcDbDatabase& db, bool reference) {
  ZcDbObjectId named;
  ZcDbBlockTableRecord* space = nullptr;
  if (zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForRead) != Zcad::eOk) return named;
  ZcDbBlockTableRecordIterator* it = nullptr;
  if (space->newIterator(it) == Zcad::eOk) {
    for (it->start(); !it->done() && named.isNull(); it->step()) {
      ZcDbEntity* e = nullptr;
      if (it->getEntity(e, ZcDb::kForRead) != Zcad::eOk) continue;
      if (auto* r = ZcDbBlockReference::cast(e); reference && r != nullptr) named = r->blockTableRecord();
      if (!reference && ZcDbLine::cast(e) != nullptr) named = e->layerId();
      e->close();
    }
    delete it;
  }
  space->close();
  return named;
}

// Names compare by Unicode's simple case folding, every Latin and Cyrillic
// letter alike, in drawings ezdxf writes in the code pages of those letters
// (and in release 2018, UTF-8): a block reference and a line that name the
// block and the layer in other letters find them (ezdxf's audit finds no
// fault in the file, nor in its save), a lookup in either letters finds the
// one record and an added record of the other is refused. A pair the fold
// keeps apart (the Turkish dotless ı and dotted İ: the fold's I is i's
// capital) names two records, as ezdxf reads them too.
TEST(NamesAsRead, LetterCaseFoldsForEveryLatinAndCyrillicLetter) {
  const struct {
    const char* release;
    const char* codePage;
    const char* name;
    const char* other;
    bool same;
  } cases[] = {
      {"R2000", "ANSI_1250", "ŁąkaB", "ŁĄKAB", true},
      {"R2000", "ANSI_1250", "Žluťoučký kůň Ő", "ŽLUŤOUČKÝ KŮŇ ő", true},
      {"R2000", "ANSI_1254", "Ğüş Çay", "ĞÜŞ ÇAY", true},
      {"R2000", "ANSI_1254", "ışık", "IŞIK", false},
      {"R2000", "ANSI_1254", "İzmir", "izmir", false},
      {"R2000", "ANSI_1257", "Žąsų Ģērbtuve", "ŽĄSŲ ĢĒRBTUVE", true},
      {"R2000", "ANSI_1258", "Ăn Đươ Ôâ", "ĂN ĐƯƠ ÔÂ", true},
      {"R2018", "ANSI_1258", "Đường Phố", "ĐƯỜNG PHỐ", true},
      {"R2000", "ANSI_1251", "Ґанок Їжак Ўзор", "ҐАНОК ЇЖАК ЎЗОР", true},
      {"R2018", "ANSI_1251", "ҚабырғаB", "ҚАБЫРҒАB", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codePage) + " " + c.release + " " + c.name + " / " + c.other);
    const std::string path = TempPath("letter-case.dxf");
    std::string output;
    const int status = kvx::host::testing::RunScript(std::string("ezdxf_code_pages.py pair ") + path + " " +
                                                         c.release + " " + c.codePage + " '" + c.name + "' '" +
                                                         c.other + "' " + (c.same ? "same" : "two"),
                                                     output);
    if (status == 77) GTEST_SKIP() << "no ezdxf";
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output, "");  // (ezdxf's audit)
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(file, &report);
    ASSERT_NE(db, nullptr);
    for (const std::string& note : report.notes) EXPECT_EQ(note.find("was not defined"), std::string::npos) << note;
    for (ZcDbObjectId table : {db->layerTableId(), db->blockTableId()}) {
      const ZcDbObjectId named = RecordId(table, c.name), other = RecordId(table, c.other);
      ASSERT_FALSE(named.isNull());
      ASSERT_FALSE(other.isNull());
      EXPECT_EQ(named == other, c.same);
    }
    EXPECT_EQ(NamedBy(*db, true), RecordId(db->blockTableId(), c.other));
    EXPECT_EQ(NamedBy(*db, false), RecordId(db->layerTableId(), c.other));
    if (c.same) {
      ZcDbLayerTable* layers = nullptr;
      ASSERT_EQ(db->getLayerTable(layers, ZcDb::kForWrite), Zcad::eOk);
      auto* layer = new ZcDbLayerTableRecord();
      ASSERT_EQ(layer->setName(c.other), Zcad::eOk);
      EXPECT_EQ(layers->add(layer), Zcad::eDuplicateRecordName);
      delete layer;
      layers->close();
    }
    const std::string saved = Save(*db);
    std::unique_ptr<ZcDbDatabase> again = Open(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Save(*again), saved);
    if (kvx::host::testing::Check("ezdxf_check.py", saved, output) == 0) {
      EXPECT_NE(output.find("\"errors\": []"), std::string::npos) << output;
    }
  }
}

// A user's drawing of release 2000, its texts in code page 1251 as the host
// writes them: layer Стены, block Дверь (a line, a point and a reference to
// block Петля on the layer), and in model space a line, a point and a
// reference to Дверь on the layer, the line with extended data of the
// application Приложение naming the layer (1003); the block's point names
// the layer СТЕНЫ, the reference the block дверь.
const char kUserDrawing[] =
    "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|9|$DWGCODEPAGE|3|ANSI_1251|9|$CLAYER|8|Стены|9|$HANDSEED|5|100|0|ENDSEC|"
    "0|SECTION|2|TABLES|0|TABLE|2|LTYPE|5|5|330|0|100|AcDbSymbolTable|70|1|"
    "0|LTYPE|5|13|330|5|100|AcDbSymbolTableRecord|100|AcDbLinetypeTableRecord|2|Continuous|70|0|3||72|65|73|0|40|0.0|"
    "0|ENDTAB|0|TABLE|2|LAYER|5|2|330|0|100|AcDbSymbolTable|70|2|"
    "0|LAYER|5|10|330|2|100|AcDbSymbolTableRecord|100|AcDbLayerTableRecord|2|0|70|0|62|7|6|Continuous|"
    "0|LAYER|5|11|330|2|100|AcDbSymbolTableRecord|100|AcDbLayerTableRecord|2|Стены|70|0|62|1|6|Continuous|0|ENDTAB|"
    "0|TABLE|2|STYLE|5|3|330|0|100|AcDbSymbolTable|70|1|"
    "0|STYLE|5|15|330|3|100|AcDbSymbolTableRecord|100|AcDbTextStyleTableRecord|2|Standard|70|0|40|0.0|41|1.0|50|0.0|"
    "71|0|42|2.5|3|txt|4||0|ENDTAB|"
    "0|TABLE|2|APPID|5|9|330|0|100|AcDbSymbolTable|70|2|"
    "0|APPID|5|12|330|9|100|AcDbSymbolTableRecord|100|AcDbRegAppTableRecord|2|ACAD|70|0|"
    "0|APPID|5|16|330|9|100|AcDbSymbolTableRecord|100|AcDbRegAppTableRecord|2|Приложение|70|0|0|ENDTAB|"
    "0|TABLE|2|BLOCK_RECORD|5|1|330|0|100|AcDbSymbolTable|70|4|"
    "0|BLOCK_RECORD|5|1F|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|*Model_Space|"
    "0|BLOCK_RECORD|5|1B|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|*Paper_Space|"
    "0|BLOCK_RECORD|5|17|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|Дверь|"
    "0|BLOCK_RECORD|5|40|330|1|100|AcDbSymbolTableRecord|100|AcDbBlockTableRecord|2|Петля|0|ENDTAB|0|ENDSEC|"
    "0|SECTION|2|BLOCKS|"
    "0|BLOCK|5|20|330|1F|100|AcDbEntity|8|0|100|AcDbBlockBegin|2|*Model_Space|70|0|10|0.0|20|0.0|30|0.0|"
    "3|*Model_Space|1||0|ENDBLK|5|21|330|1F|100|AcDbEntity|8|0|100|AcDbBlockEnd|"
    "0|BLOCK|5|1C|330|1B|100|AcDbEntity|67|1|8|0|100|AcDbBlockBegin|2|*Paper_Space|70|0|10|0.0|20|0.0|30|0.0|"
    "3|*Paper_Space|1||0|ENDBLK|5|1D|330|1B|100|AcDbEntity|67|1|8|0|100|AcDbBlockEnd|"
    "0|BLOCK|5|41|330|40|100|AcDbEntity|8|Стены|100|AcDbBlockBegin|2|Петля|70|0|10|0.0|20|0.0|30|0.0|3|Петля|1||"
    "0|CIRCLE|5|42|330|40|100|AcDbEntity|8|Стены|100|AcDbCircle|10|0.0|20|0.0|30|0.0|40|0.1|"
    "0|ENDBLK|5|43|330|40|100|AcDbEntity|8|Стены|100|AcDbBlockEnd|"
    "0|BLOCK|5|18|330|17|100|AcDbEntity|8|Стены|100|AcDbBlockBegin|2|Дверь|70|0|10|0.0|20|0.0|30|0.0|3|Дверь|1||"
    "0|LINE|5|22|330|17|100|AcDbEntity|8|Стены|100|AcDbLine|10|0.0|20|0.0|30|0.0|11|0.9|21|0.0|31|0.0|"
    "0|POINT|5|23|330|17|100|AcDbEntity|8|СТЕНЫ|100|AcDbPoint|10|0.9|20|0.0|30|0.0|"
    "0|INSERT|5|24|330|17|100|AcDbEntity|8|Стены|100|AcDbBlockReference|2|Петля|10|0.0|20|0.1|30|0.0|"
    "0|ENDBLK|5|19|330|17|100|AcDbEntity|8|Стены|100|AcDbBlockEnd|0|ENDSEC|"
    "0|SECTION|2|ENTITIES|"
    "0|LINE|5|30|330|1F|100|AcDbEntity|8|Стены|100|AcDbLine|10|0.0|20|0.0|30|0.0|11|5.0|21|0.0|31|0.0|"
    "1001|Приложение|1003|Стены|"
    "0|POINT|5|31|330|1F|100|AcDbEntity|8|Стены|100|AcDbPoint|10|5.0|20|5.0|30|0.0|"
    "0|INSERT|5|32|330|1F|100|AcDbEntity|8|Стены|100|AcDbBlockReference|2|дверь|10|1.0|20|0.0|30|0.0|0|ENDSEC|"
    "0|SECTION|2|OBJECTS|0|DICTIONARY|5|C|330|0|100|AcDbDictionary|281|1|0|ENDSEC|0|EOF";


// A name as the host holds it: `bytes` read in code page 1251, or, where
// `asCharacters`, each byte above 127 a character of its own (U+F0000 and
// the byte: bytes that are no UTF-8).
std::string HeldName(const std::string& bytes, bool asCharacters) {
  if (!asCharacters) return InCodePage(bytes, "UTF-8", "CP1251");
  std::string name;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      name += static_cast<char>(c);
      continue;
    }
    const uint32_t cp = 0xF0000 + c;
    name += static_cast<char>(0xF0 | (cp >> 18));
    name += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    name += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    name += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return name;
}

// A name's bytes as a refusal names them: each above 127 as \xNN.
std::string EscapedBytes(const std::string& bytes) {
  std::string escaped;
  for (unsigned char c : bytes) escaped += c < 0x80 ? std::string(1, static_cast<char>(c)) : kvx::Format("\\x%02X", c);
  return escaped;
}

// Where the reader guessed what the bytes of names read as (a drawing of
// release 2018 whose names are code page 1251's bytes, which are no UTF-8;
// a drawing that names no code page, read in 1251, whose names are 1252's
// or 1250's, two of them one word in 1251 letter case aside), two records
// whose names differ in their bytes are two: the drawing opens and says
// once that it guessed, and every entity keeps the record its bytes name
// (a line naming one in capitals finds it letter case aside, a Cyrillic
// one too). A plain save is the file byte for byte (a guessed code page is
// no claim a save makes); ezdxf reads each save with the same names and references
// as the file: once the run changed every entity and record, and once it
// renamed the first of two names read alike (what named it follows, in
// capitals too, and nothing of the other). A name held twice is refused by
// its bytes, never by what a guess read.
TEST(NamesAsRead, NamesThatAGuessReadsAlikeStayTwoAndSaveAsRead) {
  const struct Case {
    const char* what;
    std::vector<std::string> made;  // guessed_names.py's arguments but the file
    std::string first, second;      // the names' bytes
    bool asCharacters;              // bytes that are no UTF-8
    const char* told;
  } cases[] = {
      {"release 2018, names of code page 1251", {"utf8"}, "\xD1\xF2\xE5\xED\xFB", "\xC4\xE2\xE5\xF0\xE8", true,
       "texts held bytes that are no character of UTF-8"},
      {"no code page, 1252's m\xC2\xB2 and m\xC2\xB3", {"unnamed", "ANSI_1252", "Fläche m²", "Fläche m³"},
       "Fl\xE4" "che m\xB2", "Fl\xE4" "che m\xB3", false, "the file names no code page"},
      {"no code page, 1252's \xC2\xBA and \xC2\xAA", {"unnamed", "ANSI_1252", "Piso 1º", "Piso 1ª"}, "Piso 1\xBA",
       "Piso 1\xAA", false, "the file names no code page"},
      {"no code page, 1250's \xC5\x81 and \xC4\xBD", {"unnamed", "ANSI_1250", "Łaz", "Ľaz"}, "\xA3" "az", "\xBC" "az",
       false, "the file names no code page"},
      {"no code page, Cyrillic", {"unnamed", "ANSI_1251", "Стены", "Двери"}, "\xD1\xF2\xE5\xED\xFB",
       "\xC4\xE2\xE5\xF0\xE8", false, "the file names no code page"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = TempPath("guessed.dxf");
    std::string command = "guessed_names.py " + c.made[0] + " " + file, output;
    for (size_t i = 1; i < c.made.size(); ++i) command += " '" + c.made[i] + "'";
    const int made = kvx::host::testing::RunScript(command, output);
    if (made == 77) GTEST_SKIP() << "python3-ezdxf is not installed";
    ASSERT_EQ(made, 0) << output;
    std::ifstream in(file, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    ASSERT_NE(source.find("\n" + c.first + "\n"), std::string::npos);
    ASSERT_NE(source.find("\n" + c.second + "\n"), std::string::npos);
    const std::string read = kvx::host::testing::GuessedNamesRead(source);

    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(source, &report);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(std::count_if(report.notes.begin(), report.notes.end(),
                            [&](const std::string& note) { return note.find(c.told) != std::string::npos; }),
              1)
        << ::testing::PrintToString(report.notes);
    for (const std::string& note : report.notes) EXPECT_EQ(note.find("was not defined"), std::string::npos) << note;
    const ZcDbObjectId first = RecordId(db->layerTableId(), HeldName(c.first, c.asCharacters)),
                       second = RecordId(db->layerTableId(), HeldName(c.second, c.asCharacters));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(first, second);
    EXPECT_TRUE(Save(*db) == source);

    ChangeEveryModelledRecord(*db);
    EXPECT_EQ(kvx::host::testing::GuessedNamesRead(Save(*db)), read);

    // (What named the first by its bytes, or letter case aside, follows it.)
    for (ZcDbObjectId table : {db->layerTableId(), db->blockTableId()})
      if (table == db->layerTableId() || c.made.size() > 2) {  // (blocks of those names)
        ASSERT_EQ(Rename(table, HeldName(c.first, c.asCharacters), kRenamed), Zcad::eOk);
      }
    std::string renamed = read;
    std::vector<std::string> named = {c.first};
    if (c.made.size() > 2)  // (the line on it in capitals, as ezdxf wrote it in the code page)
      named.push_back(InCodePage(kvx::Utf8ToUpper(c.made[2]), ("CP" + c.made[1].substr(5)).c_str()));
    for (const std::string& was : named) {
      const std::string hex = Hex(was);
      for (size_t at = 0; (at = renamed.find(" " + hex + "\n", at)) != std::string::npos;)
        renamed.replace(at + 1, hex.size(), Hex(kRenamed));
      for (size_t at = 0; (at = renamed.find(" " + hex + " ", at)) != std::string::npos;)
        renamed.replace(at + 1, hex.size(), Hex(kRenamed));
    }
    EXPECT_EQ(kvx::host::testing::GuessedNamesRead(Save(*db)), renamed);

    // A name held twice, by its bytes.
    std::string twice = source;
    for (size_t at = 0; (at = twice.find("\n" + c.second + "\n", at)) != std::string::npos;)
      twice.replace(at + 1, c.second.size(), c.first);
    DxfReadReport refused;
    EXPECT_EQ(kvx::host::ReadDxf(twice, refused), nullptr);
    EXPECT_NE(refused.error.find("the name \"" + EscapedBytes(c.first) + "\" is used twice"), std::string::npos)
        << refused.error;
  }
}

// A release 12 drawing that names no code page, whose two blocks' names
// (1252's "Fläche m²" and "Fläche m³") 1251 reads as one letter's two cases:
// release 12 holds no block records, each BLOCK makes its block, and the
// second is a block of its own, as a block record of release 2000 is. The
// open says once that it kept names apart; the two blocks hold a line each,
// and ezdxf reads the save's (of release 2000) so, each reference naming
// its own, as it reads the file's.
TEST(NamesAsRead, ARelease12DrawingKeepsTwoBlocksThatAGuessReadsAlikeApart) {
  const std::string file = TempPath("guessed-12.dxf");
  std::string output;
  const int made =
      kvx::host::testing::RunScript("guessed_names.py unnamed " + file + " ANSI_1252 'Fläche m²' 'Fläche m³' R12", output);
  if (made == 77) GTEST_SKIP() << "python3-ezdxf is not installed";
  ASSERT_EQ(made, 0) << output;
  std::ifstream in(file, std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(file.c_str());
  ASSERT_EQ(source.find("BLOCK_RECORD"), std::string::npos);
  const std::string first = "Fl\xE4" "che m\xB2", second = "Fl\xE4" "che m\xB3";
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(source, &report);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(std::count_if(report.notes.begin(), report.notes.end(),
                          [](const std::string& note) {
                            return note.find("differ in their bytes: each is a record of its own") != std::string::npos;
                          }),
            1)
      << ::testing::PrintToString(report.notes);
  const ZcDbObjectId one = RecordId(db->blockTableId(), HeldName(first, false)),
                     other = RecordId(db->blockTableId(), HeldName(second, false));
  ASSERT_FALSE(one.isNull());
  ASSERT_FALSE(other.isNull());
  EXPECT_NE(one, other);
  const std::string theirs = kvx::host::testing::GuessedNamesRead(Save(*db));
  const std::string read = kvx::host::testing::GuessedNamesRead(source);
  if (read.empty()) return;
  for (const std::string& name : {first, second}) {
    EXPECT_NE(theirs.find("BLOCK " + Hex(name) + " 1\n"), std::string::npos) << theirs;
    std::istringstream lines(read);
    for (std::string l; std::getline(lines, l);)
      if (l.find(Hex(name)) != std::string::npos) {
        EXPECT_NE(theirs.find(l + "\n"), std::string::npos) << l << "\n" << theirs;
      }
  }
}

// The user's drawing as the host saves it is saved the same again; its
// layer, block and application renamed Walls, Door and App through the
// database, the save names no record by a name as read: it opens again
// with no other word than the drawing did, saves the same again, and ezdxf
// reads each entity on Walls, the references of Door, the extended data of
// App naming Walls.
TEST(Renames, ACodePageDrawingsRecordsRenamedThroughTheDatabaseAreNamedSoEverywhere) {
  const std::string file = InCodePage(Lines(kUserDrawing), "CP1251");
  ASSERT_FALSE(file.empty());
  std::unique_ptr<ZcDbDatabase> read = Open(file);
  ASSERT_NE(read, nullptr);
  const std::string own = Save(*read);
  DxfReadReport first;
  std::unique_ptr<ZcDbDatabase> db = Open(own, &first);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(Save(*db), own);
  ASSERT_EQ(Rename(db->layerTableId(), "стены", "Walls"), Zcad::eOk);
  ASSERT_EQ(Rename(db->blockTableId(), "ДВЕРЬ", "Door"), Zcad::eOk);
  ASSERT_EQ(Rename(db->regAppTableId(), "Приложение", "App"), Zcad::eOk);
  std::vector<std::string> notes;
  const std::string saved = Save(*db, &notes);
  EXPECT_TRUE(notes.empty()) << notes.front();
  for (const char* was : {"Стены", "СТЕНЫ", "Дверь", "дверь", "Приложение"}) {
    EXPECT_NE(own.find(InCodePage(was, "CP1251")), std::string::npos) << was;
    EXPECT_EQ(saved.find(InCodePage(was, "CP1251")), std::string::npos) << was;
  }
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> again = Open(saved, &report);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(report.notes, first.notes);
  EXPECT_FALSE(RecordId(again->layerTableId(), "Walls").isNull());
  EXPECT_FALSE(RecordId(again->blockTableId(), "Door").isNull());
  EXPECT_FALSE(RecordId(again->blockTableId(), "Петля").isNull());
  EXPECT_EQ(Save(*again), saved);
  const std::vector<std::string> theirs = EzdxfNames({saved});
  if (theirs.size() != 1) return;
  const std::string walls = Hex("Walls"), door = Hex("Door"), app = Hex("App");
  for (const std::string& line : {"LINE 30 " + walls + " ", " " + app + " " + walls + "\n", "POINT 31 " + walls + " ",
                                  "INSERT 32 " + walls + " ", " " + door + " ", "BLOCK " + door + " 0 " + walls})
    EXPECT_NE(theirs[0].find(line), std::string::npos) << line << " in\n" << theirs[0];
  for (const char* was : {"Стены", "Дверь", "Приложение"})
    EXPECT_EQ(theirs[0].find(Hex(was)), std::string::npos) << was << " in\n" << theirs[0];
}

// Lines of a drawing file equal to `value`.
size_t LinesOf(const std::string& text, const std::string& value) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find("\n" + value + "\n", at)) != std::string::npos; ++at) ++n;
  return n;
}

// A drawing that names no code page ($DWGCODEPAGE left out, as writers
// based on dxflib and older files leave it) is read in the host's, 1251, as
// a program on its users' systems reads it, and its save names that one:
// the user's drawing with a text, in code page 1251, and the same with
// Latin-1 letters in code page 1252 (read as 1251's letters of those bytes,
// a byte 1251 lacks in the text), keep every name's and text's bytes through
// a plain save and through an edit of another entity (a line on the layer
// with extended data naming it, moved: so written anew), the save in the
// code page they read in, naming none as the file (the code page is a guess,
// no claim); once the run renamed the layer, the block and the
// application, the save names each by its name now wherever the file named
// it, in either letter case, and by no name as read.
TEST(Renames, ADrawingThatNamesNoCodePageKeepsItsBytesAndItsRenamesReachEveryRecord) {
  std::string drawing = Replaced(kUserDrawing, "9|$DWGCODEPAGE|3|ANSI_1251|", "");
  drawing = Replaced(drawing, "0|ENDSEC|0|SECTION|2|OBJECTS",
                     "0|TEXT|5|33|330|1F|100|AcDbEntity|8|Стены|100|AcDbText|10|0.0|20|2.0|30|0.0|40|2.5|1|Привет|"
                     "100|AcDbText|0|ENDSEC|0|SECTION|2|OBJECTS");
  const struct {
    const char* codePage;
    std::vector<std::pair<std::string, std::string>> spelt;  // the user's drawing's words, and this one's
    std::string layer, block, app;                           // renamed so (in the file's letters)
  } cases[] = {
      {"CP1251", {}, "Фасад", "Окно", "Прил"},
      {"CP1252",
       {{"Стены", "Wände"}, {"СТЕНЫ", "WÄNDE"}, {"Дверь", "Tür"}, {"дверь", "TÜR"}, {"Петля", "Öse"},
        {"Приложение", "Anwendung-é"}, {"Привет", "Grüße \u02DC"}},
       "Fassade-ä", "Fenster-ö", "App-ñ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::string utf8 = drawing;
    for (const auto& [was, now] : c.spelt) utf8 = Replaced(utf8, was, now);
    const std::string file = InCodePage(Lines(utf8), c.codePage);
    ASSERT_FALSE(file.empty());
    // (A word of the file as its bytes, and as the host reads them.)
    auto bytes = [&](const std::string& word) {
      for (const auto& [was, now] : c.spelt)
        if (was == word) return InCodePage(now, c.codePage);
      return InCodePage(word, c.codePage);
    };
    auto read = [&](const std::string& word) { return InCodePage(bytes(word), "UTF-8", "CP1251"); };
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(file, &report);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(std::count_if(report.notes.begin(), report.notes.end(),
                            [](const std::string& note) {
                              return note == "the file names no code page ($DWGCODEPAGE): texts are read in "
                                             "ANSI_1251, the host's code page, and saved in it, naming none as "
                                             "the file";
                            }),
              1)
        << ::testing::PrintToString(report.notes);
    EXPECT_FALSE(RecordId(db->layerTableId(), read("СТЕНЫ")).isNull());

    // Every line of the file holding a byte above 127 (a name, a text) is in
    // the save as often.
    std::map<std::string, size_t> held;
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);)
      if (std::any_of(line.begin(), line.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }))
        ++held[line];
    auto keepsEveryLine = [&](const std::string& saved) {
      EXPECT_EQ(saved.find("$DWGCODEPAGE"), std::string::npos);
      for (const auto& [line, n] : held) EXPECT_EQ(LinesOf(saved, line), n) << Hex(line);
    };
    const std::string plain = Save(*db);
    keepsEveryLine(plain);
    ZcDbObjectId lineId;
    ZcDbEntity* line = nullptr;
    ASSERT_EQ(db->getZcDbObjectId(lineId, false, ZcDbHandle(0x30)), Zcad::eOk);
    ASSERT_EQ(zcdbOpenObject(line, lineId, ZcDb::kForWrite), Zcad::eOk);
    ASSERT_EQ(line->transformBy(ZcGeMatrix3d::translation(ZcGeVector3d(1.0, 0.0, 0.0))), Zcad::eOk);
    line->close();
    const std::string edited = Save(*db);
    EXPECT_NE(edited, plain);
    keepsEveryLine(edited);

    ASSERT_EQ(Rename(db->layerTableId(), read("Стены"), InCodePage(InCodePage(c.layer, c.codePage), "UTF-8", "CP1251")),
              Zcad::eOk);
    ASSERT_EQ(Rename(db->blockTableId(), read("дверь"), InCodePage(InCodePage(c.block, c.codePage), "UTF-8", "CP1251")),
              Zcad::eOk);
    ASSERT_EQ(Rename(db->regAppTableId(), read("Приложение"),
                     InCodePage(InCodePage(c.app, c.codePage), "UTF-8", "CP1251")),
              Zcad::eOk);
    const std::string renamed = Save(*db);
    const struct {
      std::vector<const char*> asRead;
      std::string now;
    } names[] = {{{"Стены", "СТЕНЫ"}, c.layer}, {{"Дверь", "дверь"}, c.block}, {{"Приложение"}, c.app}};
    for (const auto& n : names) {
      size_t held = 0;
      for (const char* word : n.asRead) {
        held += LinesOf(plain, bytes(word));
        EXPECT_EQ(LinesOf(renamed, bytes(word)), 0u) << word;
      }
      EXPECT_GT(held, 0u);
      EXPECT_EQ(LinesOf(renamed, InCodePage(n.now, c.codePage)), held) << n.now;
    }
    EXPECT_EQ(LinesOf(renamed, bytes("Привет")), 1u);
    DxfReadReport again;
    std::unique_ptr<ZcDbDatabase> reopened = Open(renamed, &again);
    ASSERT_NE(reopened, nullptr);
    for (const std::string& note : again.notes) EXPECT_EQ(note.find("was not defined"), std::string::npos) << note;
    EXPECT_EQ(Save(*reopened), renamed);
  }
}

// What a run adds in Cyrillic to a drawing whose file named no code page
// reads in ezdxf as in the host, as far as ezdxf 0.18 reads it: a
// plug-in's layer, block, reference, text and dictionary key
// (AddAsAPlugIn), a multiline text of several pieces and a string of
// extended data, in the user's drawing
// - of ASCII names, a text spelt with escapes (as LibreCAD's library
//   spells its Cyrillic), so holding nothing to guess about: the save names
//   the host's code page, ANSI_1251, and writes them in its bytes, which
//   ezdxf.readfile reads right (it reads no escape), the file's escapes as
//   escapes (in a text the run wrote again too);
// - of code page 1252's bytes (read as 1251's, a guess): the save names
//   none as the file and keeps every byte; the texts the run added are
//   escapes, which no reader of texts has to guess (read here as LibreCAD
//   reads them: ezdxf.readfile leaves them as they stand); the names it
//   added are 1251's bytes as the file's names are (ezdxf reads no escape
//   in a name, and refuses a block reference on a layer so named), which
//   ezdxf reads in its code page, as it reads the file's names.
// A text the run wrote that the file held (its Cyrillic text, its layer's
// name) is spelt as the file spelt it. Each save opens again and saves the
// same (Save).
TEST(NamesAsRead, WhatARunAddsToADrawingThatNamesNoCodePageReadsInEzdxfAsInTheHost) {
  const std::string drawing = Replaced(kUserDrawing, "9|$DWGCODEPAGE|3|ANSI_1251|", "");
  auto spelt = [&](const std::vector<std::pair<const char*, const char*>>& words) {
    std::string text = drawing;
    for (const auto& [was, now] : words) text = Replaced(text, was, now);
    return Lines(text);
  };
  // (LibreCAD's library spells its texts' Cyrillic so: "Дата".)
  const std::string ascii = spelt({{"0|ENDSEC|0|SECTION|2|OBJECTS",
                                    "0|TEXT|5|33|330|1F|100|AcDbEntity|8|0|100|AcDbText|10|0.0|20|2.0|30|0.0|40|2.5|"
                                    "1|\\U+0414\\U+0430\\U+0442\\U+0430|100|AcDbText|0|ENDSEC|0|SECTION|2|OBJECTS"},
                                   {"Стены", "Walls"}, {"СТЕНЫ", "WALLS"}, {"Дверь", "Door"}, {"дверь", "door"},
                                   {"Петля", "Hinge"}, {"Приложение", "App"}});
  auto inCp1251 = [](const std::string& t) { return InCodePage(t, "CP1251"); };
  const struct {
    const char* what;
    std::string file, named;  // the code page the save names ("" none)
    std::function<std::string(const std::string&)> name, text;  // how a name, a text beyond ASCII the run gave is spelt
    std::function<std::string(const std::string&)> theirs;      // and what ezdxf reads of such a name
    std::string held, heldSpelt;  // a text the file held beyond ASCII, as the host reads it and as the file spelt it
  } cases[] = {
      {"nothing to guess", ascii, "ANSI_1251", inCp1251, inCp1251, [](const std::string& t) { return t; }, "Дата",
       "\\U+0414\\U+0430\\U+0442\\U+0430"},
      {"code page 1252", InCodePage(spelt({{"Стены", "Wände"}, {"СТЕНЫ", "WÄNDE"}, {"Дверь", "Tür"},
                                           {"дверь", "TÜR"}, {"Петля", "Öse"}, {"Приложение", "Anwendung"}}),
                                    "CP1252"),
       "", inCp1251, Escaped, [](const std::string& t) { return InCodePage(InCodePage(t, "CP1251"), "UTF-8", "CP1252"); },
       InCodePage(InCodePage("Wände", "CP1252"), "UTF-8", "CP1251"), InCodePage("Wände", "CP1252")},
  };
  const std::string mtext = std::string(300, 'x') + "Масштаб 1:100", section = "Разрезы";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.file.empty());
    std::unique_ptr<ZcDbDatabase> db = Open(c.file);
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(kvx::host::testing::AddAsAPlugIn(db.get(), section));
    ZcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(zcdbOpenObject(space, db->modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    auto* note = new ZcDbMText();
    note->setContents(mtext.c_str());
    auto* line = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(1, 0, 0));
    auto* again = new ZcDbText(ZcGePoint3d(0, 5, 0), c.held.c_str(), ZcDbObjectId(), 2.5, 0.0);
    for (ZcDbEntity* e : {static_cast<ZcDbEntity*>(note), static_cast<ZcDbEntity*>(line),
                          static_cast<ZcDbEntity*>(again)})
      ASSERT_EQ(space->appendZcDbEntity(e), Zcad::eOk);
    resbuf* data = zcutBuildList(1001, "ACAD", 1000, "Масса", 0);
    EXPECT_EQ(line->setXData(data), Zcad::eOk);
    zcutRelRb(data);
    for (ZcDbEntity* e : {static_cast<ZcDbEntity*>(note), static_cast<ZcDbEntity*>(line),
                          static_cast<ZcDbEntity*>(again)})
      e->close();
    space->close();
    const std::string saved = Save(*db);

    const size_t named = saved.find("$DWGCODEPAGE\n3\n");
    EXPECT_EQ(named == std::string::npos ? "" : saved.substr(named + 15, saved.find('\n', named + 15) - named - 15),
              c.named);
    // Every line of the file beyond ASCII (bytes, escapes) is in the save
    // as often, and more where the run wrote it again.
    std::map<std::string, size_t> held;
    std::istringstream lines(c.file);
    for (std::string l; std::getline(lines, l);)
      if (std::any_of(l.begin(), l.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80 || ch == '\\'; }))
        ++held[l];
    ASSERT_FALSE(held.empty());
    for (const auto& [l, n] : held) EXPECT_GE(LinesOf(saved, l), n) << Hex(l);
    // (The layer, the line's, the text's, the dictionary's key; the text the
    // file held, once more.)
    EXPECT_EQ(LinesOf(saved, c.name("KVX_ADDED_" + section)), 4u);
    EXPECT_EQ(LinesOf(saved, c.heldSpelt), LinesOf(c.file, c.heldSpelt) + 1);
    EXPECT_EQ(LinesOf(saved, c.name("KVX_BLOCK_" + section)), 4u);  // (its record, BLOCK twice, the reference)
    EXPECT_EQ(LinesOf(saved, c.text("added " + section)), 1u);
    EXPECT_EQ(LinesOf(saved, c.text("Масса")), 1u);

    std::string theirs, asFile;
    const std::string file = TempPath("no-code-page.dxf");
    std::ofstream(file, std::ios::binary) << saved;
    const int status = kvx::host::testing::RunScript("ezdxf_code_pages.py names " + file, theirs);
    if (status == 77) GTEST_SKIP() << "no ezdxf";
    ASSERT_EQ(status, 0) << theirs;
    std::ofstream(file, std::ios::binary) << c.file;
    ASSERT_EQ(kvx::host::testing::RunScript("ezdxf_code_pages.py names " + file, asFile), 0) << asFile;
    std::remove(file.c_str());
    // What the run added; the file's names and texts as ezdxf read them in
    // the file.
    const std::string layer = c.theirs("KVX_ADDED_" + section), block = c.theirs("KVX_BLOCK_" + section);
    for (const std::string& added :
         {"LAYER " + layer + "\n", "BLOCK " + block + "\n", "TEXT " + layer + " added " + section + "\n",
          "INSERT 0 " + block + "\n", "MTEXT 0 " + mtext + "\n", std::string("LINE 0 - Масса\n")})
      EXPECT_NE(theirs.find(added), std::string::npos) << added << theirs;
    std::string theirsHeld;  // (the file's, as ezdxf reads it)
    std::istringstream read(asFile);
    for (std::string l; std::getline(read, l);) {
      EXPECT_NE(theirs.find(l + "\n"), std::string::npos) << l;
      if (theirsHeld.empty() && l.rfind("LAYER ", 0) == 0 && l != "LAYER 0" && c.named.empty()) theirsHeld = l.substr(6);
      if (theirsHeld.empty() && l.rfind("TEXT ", 0) == 0 && !c.named.empty()) theirsHeld = l.substr(l.find(' ', 5) + 1);
    }
    EXPECT_EQ(LinesOf(theirs, "TEXT 0 " + theirsHeld), LinesOf(asFile, "TEXT 0 " + theirsHeld) + 1)
        << theirsHeld << "\n" << theirs;
  }
}

// A drawing whose file named no code page the host knows (none, or another
// program's name for one) and held no byte above 127, so nothing to guess
// about: a plain save writes its header as read; a save that writes a
// byte above 127 (the Cyrillic names a plug-in gives) names the code page
// those bytes are of, ANSI_1251, in the file's place for it. Each save
// opens again and saves the same (Save).
TEST(NamesAsRead, ADrawingWithNothingToGuessAboutIsNamedTheHostsCodePageOnlyWhereItsSaveWritesItsBytes) {
  std::string ascii = Lines(kUserDrawing);
  for (const auto& [was, now] : std::vector<std::pair<const char*, const char*>>{
           {"Стены", "Walls"}, {"СТЕНЫ", "WALLS"}, {"Дверь", "Door"}, {"дверь", "door"}, {"Петля", "Hinge"},
           {"Приложение", "App"}})
    ascii = Replaced(ascii, was, now);
  ASSERT_TRUE(std::all_of(ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  // (Its lines without the blanks a group code stands right-aligned in.)
  auto header = [](const std::string& text) {
    const size_t from = text.find("HEADER\n");
    std::istringstream in(from == std::string::npos ? std::string() : text.substr(from, text.find("ENDSEC", from) - from));
    std::string lines;
    for (std::string l; std::getline(in, l);) lines += l.substr(std::min(l.find_first_not_of(' '), l.size())) + "\n";
    return lines;
  };
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"no code page", Replaced(ascii, "9\n$DWGCODEPAGE\n3\nANSI_1251\n", "")},
      {"a code page the host does not know", Replaced(ascii, "ANSI_1251", "ANSI_65001")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.file, ascii);
    std::unique_ptr<ZcDbDatabase> db = Open(c.file);
    ASSERT_NE(db, nullptr);
    const std::string plain = Save(*db);
    EXPECT_EQ(header(plain), header(c.file));

    ASSERT_TRUE(kvx::host::testing::AddAsAPlugIn(db.get(), "Разрезы"));
    const std::string added = Save(*db);
    const std::string named = header(c.file).find("$DWGCODEPAGE") == std::string::npos
                                  ? Replaced(header(c.file), "AC1015\n", "AC1015\n9\n$DWGCODEPAGE\n3\nANSI_1251\n")
                                  : Replaced(header(c.file), "ANSI_65001", "ANSI_1251");
    EXPECT_EQ(header(added), named);
    EXPECT_EQ(LinesOf(added, InCodePage("KVX_ADDED_Разрезы", "CP1251")), 4u);
  }
}

// A name given through the database that is no UTF-8 (here code page 1251's
// bytes) is refused, by a rename and by an add alike: the save would write
// it as U+FFFD, and two such names as one. A name of letters the drawing's
// code page lacks is taken and written as escapes, read back as itself:
// another of it in other letter case is the same name.
TEST(Renames, ANameGivenThroughTheDatabaseIsCheckedAsTheFileWillReadIt) {
  std::unique_ptr<ZcDbDatabase> db = Open(InCodePage(Lines(kUserDrawing), "CP1251"));
  ASSERT_NE(db, nullptr);
  const std::string bytes = InCodePage("Фасад", "CP1251");
  EXPECT_FALSE(zcdbIsValidSymbolName(bytes.c_str()));
  EXPECT_EQ(Rename(db->layerTableId(), "Стены", bytes), Zcad::eInvalidSymbolTableName);
  EXPECT_EQ(Rename(db->layerTableId(), "Стены", "Фасад\xC6"), Zcad::eInvalidSymbolTableName);
  ZcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db->getLayerTable(layers, ZcDb::kForWrite), Zcad::eOk);
  auto* layer = new ZcDbLayerTableRecord();
  EXPECT_EQ(layer->setName(bytes.c_str()), Zcad::eInvalidSymbolTableName);
  EXPECT_EQ(layers->add(layer), Zcad::eInvalidSymbolTableName);
  ASSERT_EQ(layer->setName("Été"), Zcad::eOk);  // (no letter of code page 1251)
  EXPECT_EQ(layers->add(layer), Zcad::eOk);
  layer->close();
  auto* other = new ZcDbLayerTableRecord();
  ASSERT_EQ(other->setName("ÉTÉ"), Zcad::eOk);
  EXPECT_EQ(layers->add(other), Zcad::eDuplicateRecordName);
  delete other;
  layers->close();
  EXPECT_FALSE(RecordId(db->layerTableId(), "Стены").isNull());
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("\n\\U+00C9t\\U+00E9\n"), std::string::npos);
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(RecordId(again->layerTableId(), "éTé").isNull());
  EXPECT_EQ(Save(*again), saved);
}

// What a file holds nothing of is still refused: an empty name.
TEST(NamesAsRead, AnEmptyNameIsRefused) {
  DxfReadReport report;
  EXPECT_EQ(kvx::host::ReadDxf(NamedDrawing("", false), report), nullptr);
  EXPECT_NE(report.error.find("is no valid name"), std::string::npos) << report.error;
}

// A record whose file gave it a name a user could not type is renamed by a
// plug-in to a name that rule allows, and everything naming it follows
// (ezdxf reads the line, the text, the block and the extended data on the
// new name); a rename to a name against the rule is refused, as typed
// names are, and changes nothing.
TEST(NamesAsRead, ARecordOfANameAsReadIsRenamedByTheRuleOfTypedNames) {
  std::unique_ptr<ZcDbDatabase> db = Open(NamedDrawing("PLAN|WALLS", true));
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(Rename(db->layerTableId(), "PLAN|WALLS", "PLAN|WALLS2"), Zcad::eInvalidSymbolTableName);
  EXPECT_EQ(Rename(db->layerTableId(), "PLAN|WALLS", "plan|walls"), Zcad::eInvalidSymbolTableName);
  EXPECT_EQ(Rename(db->layerTableId(), "0", "PLAN|WALLS"), Zcad::eInvalidSymbolTableName);
  ASSERT_EQ(Rename(db->layerTableId(), "PLAN|WALLS", "WALLS"), Zcad::eOk);
  const std::string saved = Save(*db);
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(RecordId(again->layerTableId(), "PLAN|WALLS").isNull());
  EXPECT_FALSE(RecordId(again->layerTableId(), "WALLS").isNull());
  EXPECT_FALSE(RecordId(again->linetypeTableId(), "PLAN|WALLS").isNull());
  EXPECT_EQ(Save(*again), saved);
  const std::vector<std::string> read = EzdxfNames({saved});
  if (read.size() != 1) return;
  const std::string& theirs = read[0];
  const std::string walls = "57414c4c53", plan = "504c414e7c57414c4c53";  // (hexadecimal)
  for (const std::string& line : {"LAYER " + walls + " 48 " + plan, "BLOCK " + plan + " 48 " + walls,
                                  "LINE 30 " + walls + " " + plan + " - - " + plan + " " + walls,
                                  "TEXT 31 " + walls + " "})
    EXPECT_NE(theirs.find(line), std::string::npos) << line << " in\n" << theirs;
}

// A record that a group names by its name (the rule a save names it by) is
// not erased, also once renamed, whatever code page the file spells it in:
// the file would name what it does not hold. What names no record of its
// table (a layout's view, an application's value) keeps nothing.
TEST(NamesAsRead, ARecordAGroupNamesByNameIsNotErased) {
  struct Case {
    const char* what;
    std::string drawing;
    char table;
    const char* rename;  // (before the erase, or null)
    Zcad::ErrorStatus es;
  };
  const std::string tables =
      "0|SECTION|2|TABLES|0|TABLE|2|LTYPE|0|LTYPE|2|X_T|70|0|3||72|65|73|0|40|0.0|0|ENDTAB|"
      "0|TABLE|2|LAYER|0|LAYER|2|X_L|70|0|62|7|6|CONTINUOUS|0|ENDTAB|"
      "0|TABLE|2|STYLE|0|STYLE|2|X_S|70|0|3|txt|0|ENDTAB|0|ENDSEC|"
      "0|SECTION|2|BLOCKS|0|BLOCK|2|X_B|8|0|70|0|10|0|20|0|30|0|0|ENDBLK|0|ENDSEC|";
  auto header = [](const std::string& release, const std::string& variables) {
    return "0|SECTION|2|HEADER|9|$ACADVER|1|" + release + "|" + variables + "0|ENDSEC|";
  };
  auto objects = [](const std::string& records) {
    return "0|SECTION|2|OBJECTS|0|DICTIONARY|5|C|330|0|100|AcDbDictionary|" + records + "0|ENDSEC|";
  };
  const Case cases[] = {
      {"$DIMLTYPE", header("AC1032", "9|$DIMLTYPE|6|X_T|") + tables + "0|EOF", 'T', nullptr,
       Zcad::eCannotBeErasedByCaller},
      {"$DIMLTEX2, renamed", header("AC1032", "9|$DIMLTEX2|6|X_T|") + tables + "0|EOF", 'T', "Y_T",
       Zcad::eCannotBeErasedByCaller},
      {"$DIMBLK", header("AC1032", "9|$DIMBLK|1|X_B|") + tables + "0|EOF", 'B', nullptr, Zcad::eCannotBeErasedByCaller},
      {"$DIMTXSTY", header("AC1032", "9|$DIMTXSTY|7|X_S|") + tables + "0|EOF", 'S', nullptr,
       Zcad::eCannotBeErasedByCaller},
      {"a release 12 dimension style's arrow block (5)",
       header("AC1009", "") + tables.substr(0, tables.find("0|ENDSEC|")) +
           "0|TABLE|2|DIMSTYLE|0|DIMSTYLE|2|D|70|0|5|X_B|0|ENDTAB|" + tables.substr(tables.find("0|ENDSEC|")) + "0|EOF",
       'B', nullptr, Zcad::eCannotBeErasedByCaller},
      {"a multiline style's linetype, renamed",
       header("AC1032", "") + tables + objects("0|MLINESTYLE|5|40|330|C|100|AcDbMlineStyle|2|M|70|0|71|1|49|0.5|6|X_T|") +
           "0|EOF",
       'T', "Y_T", Zcad::eCannotBeErasedByCaller},
      {"a layer index's layer",
       header("AC1032", "") + tables + objects("0|LAYER_INDEX|5|40|330|C|100|AcDbIndex|100|AcDbLayerIndex|8|X_L|") +
           "0|EOF",
       'L', nullptr, Zcad::eCannotBeErasedByCaller},
      {"a layer the extended data of a line names",
       header("AC1032", "") + tables +
           "0|SECTION|2|ENTITIES|0|LINE|5|30|8|0|10|0|20|0|11|1|21|1|1001|ACAD|1003|X_L|0|ENDSEC|0|EOF",
       'L', nullptr, Zcad::eCannotBeErasedByCaller},
      {"a block a dimension style override names",
       header("AC1032", "") + tables +
           "0|SECTION|2|ENTITIES|0|LINE|5|30|8|0|10|0|20|0|11|1|21|1|1001|ACAD|1000|DSTYLE|1002|{|1070|6|1000|X_B|1002|}|"
           "0|ENDSEC|0|EOF",
       'B', "Y_B", Zcad::eCannotBeErasedByCaller},
      {"a layout's view of the linetype's name",
       header("AC1032", "") + tables + objects("0|LAYOUT|5|40|330|C|100|AcDbPlotSettings|6|X_T|100|AcDbLayout|1|L|") +
           "0|EOF",
       'T', nullptr, Zcad::eOk},
      {"an application's layer of the layer's name",
       header("AC1032", "") + tables + objects("0|XRECORD|5|40|330|C|100|AcDbXrecord|8|X_L|") + "0|EOF", 'L', nullptr,
       Zcad::eOk},
  };
  // (Each also of release 2000 in code page 1251, its names in Cyrillic.)
  for (const Case& c : cases)
    for (bool cyrillic : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (cyrillic ? ", in code page 1251" : ""));
      std::string drawing = c.drawing, prefix = "X_";
      if (cyrillic) {
        prefix = "Ж_";
        drawing = Replaced(Replaced(drawing, "X_", prefix), "|AC1032|", "|AC1015|");
        for (const char* release : {"|AC1015|", "|AC1009|"})
          drawing = Replaced(drawing, release, release + std::string("9|$DWGCODEPAGE|3|ANSI_1251|"));
      }
      std::unique_ptr<ZcDbDatabase> db = Open(cyrillic ? InCodePage(Lines(drawing), "CP1251") : Lines(drawing));
      ASSERT_NE(db, nullptr);
      const ZcDbObjectId table = c.table == 'T'   ? db->linetypeTableId()
                                 : c.table == 'L' ? db->layerTableId()
                                 : c.table == 'S' ? db->textStyleTableId()
                                                  : db->blockTableId();
      std::string name = prefix + c.table;
      if (c.rename != nullptr) {
        ASSERT_EQ(Rename(table, name, c.rename), Zcad::eOk);
        name = c.rename;
      }
      ZcDbObject* record = nullptr;
      ASSERT_EQ(zcdbOpenObject(record, RecordId(table, name), ZcDb::kForWrite), Zcad::eOk);
      EXPECT_EQ(record->erase(), c.es);
      record->close();
    }
}

}  // namespace

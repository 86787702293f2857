// What a save names after edits through the database interface: an edit
// that erases what records kept as read name leaves a file that names only
// what it holds; records that anything held names are not erased; a name
// or key held twice by a kept table or dictionary keeps its first.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing_text.h"
#include "host/host.h"
#include "host_fixture.h"
#include "saved_references.h"

namespace {

using kvx::host::DxfReadReport;
using kvx::host::testing::Check;
using kvx::host::testing::Fixture;
using kvx::host::testing::Noted;
using kvx::host::testing::SourceDir;
using kvx::host::testing::Save;
using kvx::host::testing::DanglingReferences;

std::unique_ptr<ZcDbDatabase> Open(const std::string& text, DxfReadReport& report) {
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
  EXPECT_NE(db, nullptr) << report.error;
  return db;
}

Zcad::ErrorStatus Erase(ZcDbDatabase& db, uint64_t handle) {
  ZcDbObjectId id;
  EXPECT_EQ(db.getZcDbObjectId(id, false, ZcDbHandle(handle)), Zcad::eOk) << std::hex << handle;
  return EraseObject(id);
}


std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The saved text names only what it holds, other readers find no fault in
// it, and it opens again and saves the same.
void ExpectWhole(const std::string& saved, const std::string& what, bool otherReaders) {
  EXPECT_EQ(Joined(DanglingReferences(saved)), "") << what;
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> reopened = Open(saved, report);
  ASSERT_NE(reopened, nullptr) << what;
  EXPECT_EQ(Save(*reopened), saved) << what;
  if (!otherReaders) return;
  std::string output;
  int status = Check("dxf_check.py", saved, output);
  if (status != 77) {
    EXPECT_EQ(status, 0) << what << ": " << output;
  }
  status = Check("ezdxf_check.py", saved, output);
  if (status == 77) return;
  EXPECT_EQ(status, 0) << what << ": " << output;
  EXPECT_NE(output.find("\"errors\": []"), std::string::npos) << what << ": " << output;
}

// What a save of the fixture holds of a record: the text from its group 0
// (its kind) with its handle to the next record.
std::string RecordText(const std::string& saved, const std::string& kind, const std::string& handle) {
  for (const char* code : {"  5\n", "105\n"}) {
    size_t at = saved.find("  0\n" + kind + "\n" + code + handle + "\n");
    if (at != std::string::npos) return saved.substr(at, saved.find("\n  0\n", at + 4) + 1 - at);
  }
  return std::string();
}

// Each edit erases, through the database interface, what records kept as
// read name; the save leaves out the entries of lists that named it, writes
// other references to it as none (0) and leaves out what it owned, noting
// each; the file names only what it holds and other readers find it whole.
TEST(ASaveNamesOnlyWhatItHolds, WhatAnEditErasedIsNamedByNothing) {
  struct Case {
    const char* what;
    std::vector<uint64_t> erased;  // in order
    std::vector<std::pair<const char*, const char*>> records;  // kind, handle: the record as saved
    std::vector<const char*> there, gone;  // in those records' texts, in order
    std::vector<const char*> goneRecords;  // "KIND HANDLE"
    std::vector<const char*> notes;
  } cases[] = {
      {"an entity in a group, a draw order, an xrecord and extended data",
       {0x51},
       {{"GROUP", "70"}, {"SORTENTSTABLE", "87"}, {"XRECORD", "63"}, {"LINE", "50"}},
       {"340\n52\n", "331\n52\n  5\nA1\n", "340\n0\n  1\nthe door\n340\n40\n", "1005\n0\n"},
       {"340\n51\n", "331\n51\n", "A0\n"},
       {},
       {"GROUP entries that name what the drawing no longer holds were left out",
        "SORTENTSTABLE entries that name what the drawing no longer holds were left out",
        "handles of records, objects and entities kept as read that name nothing the drawing holds were written as "
        "none (0)",
        "handles in extended data that name nothing the drawing holds were written as none (0)"}},
      {"a line that owns an extension dictionary",
       {0x50},
       {},
       {},
       {},
       {"DICTIONARY 90", "XRECORD 91"},
       {"DICTIONARY objects whose owner the drawing no longer holds were left out",
        "XRECORD objects whose owner the drawing no longer holds were left out"}},
      {"an image with its reactor",
       {0x57},
       {{"IMAGEDEF", "84"}},
       {"102\n{ACAD_REACTORS\n330\n83\n102\n}\n"},
       {"330\n85\n"},
       {"IMAGEDEF_REACTOR 85"},
       {"reactors and extension dictionaries that name what the drawing no longer holds were left out"}},
      {"the catalog's edit: a block reference, then its block",
       {0x52, 0x40},
       {{"GROUP", "70"}, {"SORTENTSTABLE", "87"}, {"XRECORD", "63"}},
       {"340\n51\n", "331\n51\n  5\nA0\n", "340\n51\n  1\nthe door\n340\n0\n"},
       {"340\n52\n", "331\n52\n"},
       {"BLOCK_RECORD 40", "INSERT 52", "ATTRIB 53"},
       {"GROUP entries", "SORTENTSTABLE entries", "written as none (0)"}},
      {"a dictionary of the drawing", {0x61}, {{"DICTIONARY", "C"}}, {"ACAD_VISUALSTYLE\n"}, {"KVX_DATA\n"},
       {"DICTIONARY 61", "XRECORD 63", "XRECORD 64"}, {}},
      {"an object a header variable names, in a dictionary of the drawing",
       {0x80},
       {{"DICTIONARY", "81"}},
       {"AcDbDictionary\n"},
       {"Wire\n"},
       {"VISUALSTYLE 80"},
       {"$DRAGVS names nothing the drawing holds: it is left out"}},
      {"an xrecord of a kept extension dictionary",
       {0x91},
       {{"DICTIONARY", "90"}},
       {"AcDbDictionary\n"},
       {"DATA\n"},
       {"XRECORD 91"},
       {"DICTIONARY entries that name what the drawing no longer holds were left out"}},
      {"an entity's extension dictionary, beside a subclass marker the writer does not write: the entity, "
       "unchanged, keeps it as read",
       {0x90},
       {{"LINE", "50"}},
       {"AcDbLine\n", "AcDbLine!Odd\n"},
       {"ACAD_XDICTIONARY"},
       {"DICTIONARY 90", "XRECORD 91"},
       {"reactors and extension dictionaries that name what the drawing no longer holds were left out"}},
      {"an image definition that an image and its dictionary name",
       {0x84},
       {{"IMAGE", "57"}, {"DICTIONARY", "83"}},
       {"340\n0\n", "AcDbDictionary\n"},
       {"340\n84\n", "pic\n"},
       {"IMAGEDEF 84"},
       {"written as none (0)"}},
  };
  const std::string fixture = Fixture("erased-references.dxf");
  {
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(fixture, report);
    ASSERT_NE(db, nullptr);
    ExpectWhole(Save(*db), "the drawing as it opened", true);
  }
  std::unique_ptr<ZcDbDatabase> all;  // every edit at once
  {
    DxfReadReport report;
    all = Open(fixture, report);
    ASSERT_NE(all, nullptr);
  }
  for (const Case& c : cases) {
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(fixture, report);
    ASSERT_NE(db, nullptr);
    for (uint64_t handle : c.erased) {
      ASSERT_EQ(Erase(*db, handle), Zcad::eOk) << c.what;
      Erase(*all, handle);
    }
    std::vector<std::string> notes;
    const std::string saved = Save(*db, &notes);
    std::string records;
    for (const auto& [kind, handle] : c.records) {
      std::string record = RecordText(saved, kind, handle);
      EXPECT_NE(record, "") << c.what << ": " << kind << " " << handle;
      records += record;
    }
    for (const char* there : c.there) EXPECT_NE(records.find(there), std::string::npos) << c.what << ": " << there;
    for (const char* gone : c.gone) EXPECT_EQ(records.find(gone), std::string::npos) << c.what << ": " << gone;
    for (const char* gone : c.goneRecords) {
      std::string kind(gone, std::string(gone).find(' '));
      EXPECT_EQ(RecordText(saved, kind, gone + kind.size() + 1), "") << c.what << ": " << gone;
    }
    for (const char* note : c.notes) EXPECT_TRUE(Noted(notes, note)) << c.what << ": " << note << "\n" << Joined(notes);
    ExpectWhole(saved, c.what, false);
  }
  ExpectWhole(Save(*all), "every edit at once", true);
}

// A record that what the drawing holds stands on is not erased: a layer an
// entity is on (in a block, kept as read, an attribute) or a block's BLOCK, a linetype an
// entity or a layer draws with or the current one, a text style a text
// writes in or a dimension style names, a block a dimension kept as read
// (or a proxy of one) draws from, a dimension style names or a layout
// shows, an application extended data names (also data kept with a
// block's BLOCK or a table's head), a dimension style the drawing's
// $DIMSTYLE or a kept dimension names, the head of a kept table,
// the tables and the named objects dictionary. One nothing stands on goes,
// and the file holds it no more (a viewport's list of the layers it freezes
// forgets it); one brought back while another has its name stays erased.
TEST(ASaveNamesOnlyWhatItHolds, ARecordWhatTheDrawingHoldsStandsOnIsNotErased) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(Fixture("erased-references.dxf"), report);
  ASSERT_NE(db, nullptr);
  const struct {
    const char* what;
    uint64_t handle;
  } kept[] = {
      {"LAYER Walls", 0x20},      {"LAYER Points", 0x21},    {"LAYER Attr", 0x24},
      {"LTYPE DASHED", 0x17},     {"LTYPE DOTTED", 0x18},    {"STYLE Notes", 0x25},     {"STYLE Dims", 0x26},
      {"BLOCK_RECORD door", 0x40}, {"BLOCK_RECORD *D1", 0x41}, {"BLOCK_RECORD *D2 of a proxy", 0x44},
      {"BLOCK_RECORD arrow", 0x42},
      {"BLOCK_RECORD *Paper_Space0", 0x43}, {"APPID KVX", 0x28}, {"APPID ACAD", 0x12},
      {"APPID ONBLOCK of a block's BLOCK", 0x3A}, {"APPID ONTABLE of a kept table's head", 0x3B},
      {"LAYER OnBlock of a block's BLOCK", 0x3C}, {"LAYER OnSeqend of a SEQEND", 0x3D},
      {"APPID ONSEQEND of a SEQEND", 0x3E}, {"APPID ONCLASS of a class", 0x3F},
      {"DIMSTYLE Big", 0x2B},     {"TABLE A", 0xA},          {"TABLE 2", 0x2},          {"DICTIONARY C", 0xC},
  };
  for (const auto& k : kept) EXPECT_EQ(Erase(*db, k.handle), Zcad::eCannotBeErasedByCaller) << k.what;
  const struct {
    const char* what;
    uint64_t handle;
  } unused[] = {{"LAYER Empty", 0x23}, {"LAYER Frozen", 0x22}, {"LTYPE CENTER", 0x19}, {"STYLE Spare", 0x27},
                {"APPID OLD", 0x29},   {"DIMSTYLE Spare", 0x2C}};
  for (const auto& u : unused) EXPECT_EQ(Erase(*db, u.handle), Zcad::eOk) << u.what;
  // The current linetype stays while it is.
  ZcDbLinetypeTable* linetypes = nullptr;
  ASSERT_EQ(db->getLinetypeTable(linetypes, ZcDb::kForWrite), Zcad::eOk);
  auto* current = new ZcDbLinetypeTableRecord();
  current->setName("PHANTOM");
  ZcDbObjectId phantom;
  ASSERT_EQ(linetypes->add(phantom, current), Zcad::eOk);
  current->close();
  // A record brought back while another has its name stays erased.
  auto* empty = new ZcDbLinetypeTableRecord();
  empty->setName("CENTER");
  ASSERT_EQ(linetypes->add(empty), Zcad::eOk);
  empty->close();
  linetypes->close();
  ZcDbObject* center = nullptr;
  ZcDbObjectId erased;
  ASSERT_EQ(db->getZcDbObjectId(erased, false, ZcDbHandle(0x19)), Zcad::eOk);
  ASSERT_EQ(zcdbOpenObject(center, erased, ZcDb::kForWrite, true), Zcad::eOk);
  EXPECT_EQ(center->erase(false), Zcad::eDuplicateRecordName);
  center->close();
  ASSERT_EQ(db->setCeltype(phantom), Zcad::eOk);
  EXPECT_EQ(Erase(*db, phantom.handle().value()), Zcad::eCannotBeErasedByCaller);

  const std::string saved = Save(*db);
  for (const char* there : {"Walls\n", "Points\n", "Attr\n", "DASHED\n", "DOTTED\n", "Notes\n",
                            "Dims\n", "KVX\n", "Big\n", "PHANTOM\n", "*Paper_Space0\n", "arrow\n"})
    EXPECT_NE(saved.find("  2\n" + std::string(there)), std::string::npos) << there;
  for (const char* gone : {"Empty\n", "Frozen\n", "Spare\n", "OLD\n"})
    EXPECT_EQ(saved.find("  2\n" + std::string(gone)), std::string::npos) << gone;
  EXPECT_EQ(RecordText(saved, "VIEWPORT", "58").find("341\n"), std::string::npos);  // the layer it froze
  EXPECT_EQ(saved.find("  2\nCENTER\n"), saved.rfind("  2\nCENTER\n"));  // the new one only
  ExpectWhole(saved, "the records that stayed", false);
}

// A multileader kept as read draws with the blocks and the text style it
// names by handle (its arrow, its content, its text) and with those its
// style names (the style's arrow, its text style): none of them is erased
// while it is there, and once it is erased its own go too; a block nothing
// names goes. So the saved multileader names what it named.
TEST(ASaveNamesOnlyWhatItHolds, WhatAMultileaderDrawsWithIsNotErased) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(Fixture("multileader-references.dxf"), report);
  ASSERT_NE(db, nullptr);
  const struct {
    const char* what;
    uint64_t handle;
  } kept[] = {{"BLOCK_RECORD ARR, its arrow (342)", 0x22}, {"BLOCK_RECORD TAG, its content (341, 344)", 0x21},
              {"STYLE Leader, its text (343)", 0x12},      {"BLOCK_RECORD _DOT, its style's arrow", 0x20},
              {"STYLE Note, its style's text", 0x13}};
  for (const auto& k : kept) EXPECT_EQ(Erase(*db, k.handle), Zcad::eCannotBeErasedByCaller) << k.what;
  EXPECT_EQ(Erase(*db, 0x23), Zcad::eOk) << "BLOCK_RECORD SPARE";
  const std::string saved = Save(*db);
  for (const char* named : {"342\n22\n", "344\n21\n", "341\n21\n", "343\n12\n", "340\n30\n"})
    EXPECT_NE(RecordText(saved, "MULTILEADER", "60").find(named), std::string::npos) << named;
  ExpectWhole(saved, "the multileader's records", true);

  ASSERT_EQ(Erase(*db, 0x60), Zcad::eOk);
  for (uint64_t handle : {0x22, 0x21, 0x12}) EXPECT_EQ(Erase(*db, handle), Zcad::eOk) << std::hex << handle;
  EXPECT_EQ(Erase(*db, 0x20), Zcad::eCannotBeErasedByCaller);  // (the style stays)
  ExpectWhole(Save(*db), "without the multileader", false);
}

// A shape file of the text style table (flags 1, no name, as drawings of
// other programs hold one) that a multileader names as its text style (343)
// is kept as read, in its place among the styles, and so is the
// multileader: nothing is left out. It is no text style: the table does
// not hold it, no text and not the drawing can take it, and it is not
// erased while the multileader names it.
TEST(ASaveNamesOnlyWhatItHolds, AShapeFileAMultileaderNamesIsKept) {
  std::string text = Fixture("multileader-references.dxf");
  const std::string leader = "  2\nLeader\n 70\n0\n";
  ASSERT_NE(text.find(leader), std::string::npos);
  text.replace(text.find(leader), leader.size(), "  2\n\n 70\n1\n");
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  for (const std::string& note : report.notes) {
    EXPECT_EQ(note.find("left out"), std::string::npos) << note;
    EXPECT_EQ(note.find("not kept"), std::string::npos) << note;
  }
  const std::string saved = Save(*db);
  EXPECT_EQ(RecordText(saved, "STYLE", "12"), RecordText(text, "STYLE", "12"));
  const size_t standard = saved.find(RecordText(saved, "STYLE", "11")), shape = saved.find(RecordText(saved, "STYLE", "12")),
               note = saved.find(RecordText(saved, "STYLE", "13"));
  EXPECT_TRUE(standard < shape && shape < note) << saved;
  EXPECT_NE(saved.find("  0\nTABLE\n  2\nSTYLE\n  5\n3\n330\n0\n100\nAcDbSymbolTable\n 70\n3\n"), std::string::npos);
  EXPECT_NE(RecordText(saved, "MULTILEADER", "60").find("343\n12\n"), std::string::npos);
  ExpectWhole(saved, "a shape file a multileader names", true);

  ZcDbObjectId shapeId;
  ASSERT_EQ(db->getZcDbObjectId(shapeId, false, ZcDbHandle(0x12)), Zcad::eOk);
  ZcDbObject* opened = nullptr;
  ASSERT_EQ(zcdbOpenObject(opened, shapeId, ZcDb::kForRead), Zcad::eOk);
  EXPECT_NE(ZcDbKeptObject::cast(opened), nullptr);
  EXPECT_EQ(ZcDbTextStyleTableRecord::cast(opened), nullptr);
  opened->close();
  ZcDbTextStyleTable* styles = nullptr;
  ASSERT_EQ(db->getTextStyleTable(styles), Zcad::eOk);
  EXPECT_FALSE(styles->has(shapeId));
  EXPECT_FALSE(styles->has(""));
  styles->close();
  ZcDbText text1(ZcGePoint3d::kOrigin, "A");
  EXPECT_EQ(text1.setTextStyle(shapeId), Zcad::eWrongObjectType);
  EXPECT_NE(db->setTextstyle(shapeId), Zcad::eOk);
  EXPECT_EQ(Erase(*db, 0x12), Zcad::eCannotBeErasedByCaller);
  ASSERT_EQ(Erase(*db, 0x60), Zcad::eOk);
  EXPECT_EQ(Erase(*db, 0x12), Zcad::eOk);
  const std::string without = Save(*db);
  EXPECT_EQ(RecordText(without, "STYLE", "12"), "");
  ExpectWhole(without, "the shape file erased with its multileader", false);
}

// A record of a dimension style among the objects (a file mangled so)
// has its handle where readers take it by its kind, its 105, also there: a
// dictionary's entry naming that keeps it, one naming its group 5 names
// nothing and is left out, noted; the save names only what it holds.
TEST(ASaveNamesOnlyWhatItHolds, ADimensionStyleAmongTheObjectsHasItsHandleIn105) {
  std::string text =
      "  0|SECTION|  2|OBJECTS|  0|DICTIONARY|  5|C|330|0|100|AcDbDictionary|  3|A|350|33|  3|B|350|60|"
      "  0|DIMSTYLE|105|33|330|C|100|AcDbSymbolTableRecord|100|AcDbDimStyleTableRecord|  2|Odd| 70|0|  5|60|  0|ENDSEC|"
      "  0|EOF|";
  for (char& c : text)
    if (c == '|') c = '\n';
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report.notes, "the entry \"B\" of the dictionary C named an object the file does not hold"))
      << Joined(report.notes);
  EXPECT_FALSE(Noted(report.notes, "the entry \"A\""));
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("  3\nA\n350\n33\n"), std::string::npos) << saved;
  EXPECT_NE(RecordText(saved, "DIMSTYLE", "33").find("  5\n60\n"), std::string::npos) << saved;
  ExpectWhole(saved, "a dimension style among the objects", false);
}

// A multileader whose content is an anonymous block of a dimension's
// picture's name (`*D` and digits), named by handle alone, keeps it: the
// reader reads the picture, the save writes it, and the drawing opened
// from the save holds both and saves the same again.
TEST(ASaveNamesOnlyWhatItHolds, AMultileaderKeepsThePictureBlockItNamesByHandle) {
  std::string text = Fixture("multileader-references.dxf");
  for (size_t at; (at = text.find("\nTAG\n")) != std::string::npos;) text.replace(at, 5, "\n*D5\n");
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  for (const std::string& note : report.notes) EXPECT_EQ(note.find("left out"), std::string::npos) << note;
  const std::string saved = Save(*db);
  EXPECT_NE(RecordText(saved, "MULTILEADER", "60").find("344\n21\n"), std::string::npos) << saved;
  EXPECT_NE(RecordText(saved, "BLOCK_RECORD", "21").find("  2\n*D5\n"), std::string::npos);
  EXPECT_NE(saved.find("AcDbBlockBegin\n  2\n*D5\n"), std::string::npos);
  ExpectWhole(saved, "a picture named by handle", true);
  EXPECT_EQ(Erase(*db, 0x21), Zcad::eCannotBeErasedByCaller);
}

// A name that a kept table holds twice, letter case aside, keeps its first
// record, and a key a dictionary holds twice its first entry: the later
// ones are left out, with what they owned, each named in a note; what named
// them names nothing. The viewports of one configuration share their name.
TEST(ASaveNamesOnlyWhatItHolds, ANameOrKeyHeldTwiceKeepsItsFirst) {
  std::string text = Fixture("erased-references.dxf");
  auto insert = [&](const std::string& after, const std::string& what) {
    size_t at = text.find(after);
    ASSERT_NE(at, std::string::npos) << after;
    text.insert(at + after.size(), what);
  };
  auto record = [](const std::string& kind, const std::string& handle, const std::string& owner,
                   const std::string& rest) {
    return "  0\n" + kind + "\n  5\n" + handle + "\n330\n" + owner + "\n" + rest;
  };
  insert(" 40\n2.0\n",
         "  0\nDIMSTYLE\n105\n2D\n330\nA\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n  2\n"
         "STANDARD\n 70\n0\n 40\n9.0\n"
         "  0\nDIMSTYLE\n105\n2E\n330\nA\n100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n  2\n"
         "big\n 70\n0\n");
  insert("*Active\n 70\n0\n",
         "  0\nVPORT\n  5\n31\n330\n8\n100\nAcDbSymbolTableRecord\n100\nAcDbViewportTableRecord\n  2\n"
         "*Active\n 70\n0\n");
  insert("  3\nplain\n350\n64\n", "  3\nNOTE\n350\n65\n  3\nNote\n350\n63\n  3\nPLAIN\n350\n66\n");
  // (Keys in escapes and other letters: "NOTE", "К" and "к".)
  insert("  3\nplain\n350\n64\n", "  3\n\\U+004E\\U+004F\\U+0054\\U+0045\n350\n69\n");
  insert("  3\nDATA\n360\n91\n", "  3\ndata\n360\n68\n  3\n\\U+041A\n360\n6A\n  3\n\\U+043A\n360\n6B\n");
  insert("  1\nline data\n",
         record("XRECORD", "65", "61", "100\nAcDbXrecord\n280\n1\n340\n2D\n") +
             record("DICTIONARY", "66", "61", "100\nAcDbDictionary\n281\n1\n  3\ninside\n350\n67\n") +
             record("XRECORD", "67", "66", "100\nAcDbXrecord\n280\n1\n  1\ninside\n") +
             record("XRECORD", "68", "90", "100\nAcDbXrecord\n280\n1\n  1\nsecond\n") +
             record("XRECORD", "69", "61", "100\nAcDbXrecord\n280\n1\n  1\nescaped\n") +
             record("XRECORD", "6A", "90", "100\nAcDbXrecord\n280\n1\n  1\ncapital\n") +
             record("XRECORD", "6B", "90", "100\nAcDbXrecord\n280\n1\n  1\nsmall\n"));
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  for (const char* note :
       {"DIMSTYLE \"STANDARD\" was left out: the table holds a record of its name (letter case aside) before it",
        "DIMSTYLE \"big\" was left out", "the key \"NOTE\" more than once", "the key \"PLAIN\" more than once",
        "the key \"data\" more than once", "the key \"Note\" more than once", "the key \"NOTE\" more than once",
        "the key \"к\" more than once"})
    EXPECT_TRUE(Noted(report.notes, note)) << note << "\n" << Joined(report.notes);
  const std::string saved = Save(*db);
  EXPECT_NE(RecordText(saved, "XRECORD", "63"), "");  // which the first entry names too
  for (const char* gone : {"STANDARD\n", "big\n", "NOTE\n", "Note\n", "PLAIN\n", "  3\ndata\n", "inside\n", "second\n",
                           "escaped\n", "small\n", "\\U+043A\n"})
    EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
  EXPECT_NE(RecordText(saved, "XRECORD", "6A"), "");  // the first "К"
  for (const char* handle : {"65", "66", "67", "68", "69", "6B"})
    for (const char* kind : {"XRECORD", "DICTIONARY"}) EXPECT_EQ(RecordText(saved, kind, handle), "") << handle;
  EXPECT_NE(RecordText(saved, "DICTIONARY", "61").find("  3\nnote\n350\n63\n  3\nplain\n350\n64\n"),
            std::string::npos) << RecordText(saved, "DICTIONARY", "61");
  EXPECT_NE(RecordText(saved, "VPORT", "31"), "");
  ExpectWhole(saved, "names and keys held twice", true);
}

}  // namespace

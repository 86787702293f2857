// The groups of a drawing file's records that the host's model does not
// hold: each record keeps them in their places and a save writes them back,
// on every level of the file; what the run changes is written anew.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/database/keptgroups.h"
#include "drawing_text.h"
#include "host/host.h"
#include "sample_drawing.h"

namespace {

using kvx::host::DxfReadReport;
using kvx::host::testing::Fixture;
using kvx::host::testing::Noted;
using kvx::host::testing::SourceDir;
using kvx::host::testing::Save;
using kvx::host::KeptGroups;

std::unique_ptr<ZcDbDatabase> Open(const std::string& text, DxfReadReport* report = nullptr) {
  DxfReadReport own;
  DxfReadReport& r = report != nullptr ? *report : own;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, r);
  EXPECT_NE(db, nullptr) << r.error;
  return db;
}

// The save of a drawing opened from `text`, which saves the same again.
std::string SavedTwice(const std::string& text) {
  std::unique_ptr<ZcDbDatabase> db = Open(text);
  if (db == nullptr) return std::string();
  const std::string first = Save(*db);
  std::unique_ptr<ZcDbDatabase> again = Open(first);
  if (again == nullptr) return first;
  EXPECT_EQ(Save(*again), first);
  return first;
}

// A whole drawing file, and what its first save holds.
struct FileCase {
  const char* what;
  std::string text;
  const char* saved;
};
void ExpectSavedTwiceHolding(const std::vector<FileCase>& cases) {
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string saved = SavedTwice(c.text);
    EXPECT_NE(saved.find(c.saved), std::string::npos) << c.saved;
  }
}

// What ezdxf reads of a drawing (tests/ezdxf_check.py); false without it.
bool EzdxfReads(const std::string& text, std::string& output) {
  int status = kvx::host::testing::Check("ezdxf_check.py", text, output);
  if (status == 77 || status < 0) return false;
  EXPECT_EQ(status, 0) << output;
  return status == 0;
}

template <class T>
T* OpenByHandle(ZcDbDatabase& db, uint64_t handle, ZcDb::OpenMode mode = ZcDb::kForWrite) {
  ZcDbObjectId id;
  if (db.getZcDbObjectId(id, false, ZcDbHandle(handle)) != Zcad::eOk) return nullptr;
  T* object = nullptr;
  zcdbOpenObject(object, id, mode);
  return object;
}


TEST(KeptGroups, PackedGroupsReadBackAsAdded) {
  const std::string long1(200, 'x'), long2(20000, 'y');
  struct G {
    int code;
    std::string value;
    KeptGroups::Use use;
    uint8_t place;
  } const groups[] = {{102, "{ACAD_XDICTIONARY", KeptGroups::kAsRead, KeptGroups::kHead},
                      {100, "AcDbEntity", KeptGroups::kMarker, 1},
                      {440, "33554534", KeptGroups::kAsRead, 1},
                      {70, "64", KeptGroups::kBits, 2},
                      {1, "", KeptGroups::kRepeat, 2},
                      {50, "30.0", KeptGroups::kRestates, 2},
                      {8, "Стены", KeptGroups::kRepeatBefore, 1},
                      {-4, long1, KeptGroups::kAsRead, KeptGroups::kEnd},
                      {1071, long2, KeptGroups::kAsRead, KeptGroups::kEnd}};
  KeptGroups::Builder builder("XRECORD");
  for (const G& g : groups) builder.Add(g.code, g.value, g.use, g.place);
  KeptGroups kept = builder.Take();
  KeptGroups copy = kept, moved = std::move(kept);
  for (const KeptGroups* k : {&copy, &moved}) {
    EXPECT_EQ(k->kind(), "XRECORD");
    EXPECT_STREQ(k->kind().data(), "XRECORD");
    ASSERT_EQ(k->size(), std::size(groups));
    size_t i = 0;
    for (const KeptGroups::Group& g : *k) {
      EXPECT_EQ(g.code, groups[i].code) << i;
      EXPECT_EQ(g.value, groups[i].value) << i;
      EXPECT_EQ(g.use, groups[i].use) << i;
      EXPECT_EQ(g.place, groups[i].place) << i;
      ++i;
    }
    EXPECT_LT(k->bytes(), long1.size() + long2.size() + 120);  // a few bytes beside each text
  }
  EXPECT_TRUE(kept.empty());
  EXPECT_TRUE(KeptGroups::Builder().Take().empty());
}

// Every level of a file keeps what its model does not hold, in its place:
// the comment the file begins with, document properties (repeated
// variables), extension dictionaries and reactors on entities, records and
// a table's head, a layer's plot style, material and other flags, a text
// style's flags, block records' layouts, units and flags, a block's
// description, layer and extended data, an entity's material, transparency
// and shadow mode, an MTEXT's direction, line spacing and angle, a SEQEND's
// reactors, layer of its own and extended data, extended data and flags of
// dictionaries, a class's counts. ezdxf reaches the
// extension dictionaries again, and a second save is the same.
TEST(KeptGroupsOfAFile, EveryLevelKeepsWhatItsModelDoesNotHold) {
  const std::string saved = SavedTwice(Fixture("kept-groups.dxf"));
  ASSERT_EQ(saved.rfind("999\nwritten by hand: groups a model does not hold, on every level\n  0\nSECTION\n", 0), 0u);
  for (const char* there : {
           "$CUSTOMPROPERTYTAG\n  1\nProject\n  9\n$CUSTOMPROPERTY\n  1\nHall 7\n  9\n$CUSTOMPROPERTYTAG\n  1\nStage\n"
           "  9\n$CUSTOMPROPERTY\n  1\nP\n  9\n$CUSTOMPROPERTYTAG\n  1\nSheet\n  9\n$CUSTOMPROPERTY\n  1\n3\n",
           "MATERIAL\n  2\nAcDbMaterial\n  3\nObjectDBX Classes\n 90\n1153\n 91\n1\n280\n0\n281\n0\n",
           "LAYER\n  5\n2\n102\n{ACAD_XDICTIONARY\n360\nA0\n102\n}\n330\n0\n100\nAcDbSymbolTable\n",
           "  2\n0\n 70\n0\n 62\n7\n  6\nContinuous\n370\n-3\n390\nF\n",
           "  5\n11\n102\n{ACAD_XDICTIONARY\n360\nA1\n102\n}\n330\n2\n100\nAcDbSymbolTableRecord\n100\n"
           "AcDbLayerTableRecord\n  2\nWalls\n 70\n64\n 62\n3\n  6\nCONTINUOUS\n370\n35\n390\nF\n347\nB0\n",
           "  2\nStandard\n 70\n4\n 40\n0.0\n 41\n1.0\n 50\n0.0\n 71\n2\n",
           "  2\nNOTES\n 70\n1\n",
           "  5\n1F\n102\n{ACAD_XDICTIONARY\n360\nA2\n102\n}\n330\n1\n100\nAcDbSymbolTableRecord\n100\n"
           "AcDbBlockTableRecord\n  2\n*Model_Space\n340\n22\n 70\n6\n280\n1\n281\n0\n",
           "BLOCK\n  5\n31\n330\n30\n100\nAcDbEntity\n  8\nWalls\n100\nAcDbBlockBegin\n  2\nDoor\n",
           "  1\n\n  4\na door of 900\n1001\nNOTES\n1000\nkept with the block\n",
           "ENDBLK\n  5\n33\n330\n30\n100\nAcDbEntity\n  8\nWalls\n",
           "LINE\n  5\n40\n102\n{ACAD_REACTORS\n330\nA3\n102\n}\n102\n{ACAD_XDICTIONARY\n360\nA4\n102\n}\n330\n1F\n"
           "100\nAcDbEntity\n  8\nWalls\n347\nB0\n440\n33554534\n284\n1\n100\nAcDbLine\n",
           " 71\n7\n 72\n3\n  1\nFirst\\PSecond\n",
           " 50\n30.0\n 73\n2\n 44\n1.5\n",
           "NOTES\n350\nA5\n1001\nNOTES\n1000\non the root\n",
           "  5\nA5\n330\nC\n100\nAcDbDictionary\n280\n1\n281\n0\n  3\nNOTE\n360\nA6\n1001\nNOTES\n1000\non a dictionary in it\n",
           "102\n{ACAD_REACTORS\n330\n44\n102\n}\n330\n44\n100\nAcDbEntity\n  8\nWalls\n1001\nNOTES\n1000\non a SEQEND\n"})
    EXPECT_NE(saved.find(there), std::string::npos) << there;
  std::string output;
  if (!EzdxfReads(saved, output)) return;
  for (const char* there : {"\"errors\": []", "\"extension dictionaries\": [\"BLOCK_RECORD NOTE\", \"LAYER NOTE\", \"LINE NOTE\"]"})
    EXPECT_NE(output.find(there), std::string::npos) << there << " in " << output;
}

// Groups before the record's first subclass marker, in an unknown
// subclass, repeated, in an unusual order, or of a code the writer writes
// too: each record opens, saves, and saves the same again.
TEST(KeptGroupsOfAFile, GroupsInUnusualPlacesSaveTheSameTwice) {
  const std::string base = Fixture("kept-groups.dxf");
  const std::string at = "  0\nCIRCLE\n";
  ASSERT_NE(base.find(at), std::string::npos);
  struct Case {
    const char* what;
    const char* record;
    const char* saved;  // in the first save
  } const cases[] = {
      {"markers in reverse order",
       "  0\nLINE\n  5\n50\n330\n1F\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n"
       "100\nAcDbEntity\n  8\n0\n440\n5\n",
       "440\n5\n"},
      {"an owner and a handle twice",
       "  0\nLINE\n  5\n51\n330\n1F\n330\nA3\n  5\n52\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n"
       " 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n",
       "330\n1F\n330\nA3\n  5\n52\n"},
      {"other applications' data without its end",
       "  0\nLINE\n  5\n53\n102\n{OPEN\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
       " 11\n1.0\n 21\n1.0\n 31\n0.0\n",
       "102\n{OPEN\n"},
      {"groups of codes the writer writes of itself",
       "  0\nMTEXT\n  5\n54\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
       " 40\n2.5\n 71\n1\n 72\n5\n 72\n1\n 66\n1\n  3\npiece \n  1\nend\n 11\n0.0\n 21\n1.0\n 31\n0.0\n 50\n0.0\n",
       " 72\n5\n"},
      {"flags the model holds in part, twice",
       "  0\nLWPOLYLINE\n  5\n55\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n129\n 70\n2\n"
       " 10\n0.0\n 20\n0.0\n 91\n7\n 10\n1.0\n 20\n0.0\n 91\n8\n",
       " 70\n129\n"},
      {"flags the model holds in part, before the markers: joined with the writer's",
       "  0\nPOLYLINE\n  5\n5F\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDb2dPolyline\n 66\n1\n 10\n0.0\n 20\n0.0\n"
       " 30\n0.0\n  0\nVERTEX\n  5\n60\n 70\n128\n330\n5F\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n"
       " 10\n1.0\n 20\n2.0\n 30\n0.0\n  0\nSEQEND\n  5\n61\n330\n5F\n100\nAcDbEntity\n  8\n0\n",
       "  5\n60\n 70\n128\n330\n5F\n100\nAcDbEntity\n  8\n0\n100\nAcDbVertex\n100\nAcDb2dVertex\n 10\n1.0\n 20\n2.0\n"},
      {"a vertex's y repeated before its x: it stays before the point, not between its coordinates",
       "  0\nLWPOLYLINE\n  5\n67\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbPolyline\n 90\n2\n 70\n0\n 20\n9.0\n"
       " 10\n1.0\n 20\n2.0\n 10\n3.0\n 20\n4.0\n",
       " 20\n9.0\n 10\n1.0\n 20\n2.0\n 10\n3.0\n 20\n4.0\n"},
      {"a kept marker with an escape (an unchanged record: as the file held it)",
       "  0\nCIRCLE\n  5\n57\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
       " 40\n1.0\n100\nAcDb\\U+0416Thing\n 40\n2.0\n",
       "100\nAcDb\\U+0416Thing\n"},
      {"a kept marker the writer does not write, with its groups",
       "  0\nCIRCLE\n  5\n56\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
       " 40\n1.0\n100\nAcDbCircleOfAnother\n 40\n2.0\n 10\n9.0\n",
       "100\nAcDbCircleOfAnother\n 40\n2.0\n 10\n9.0\n"},
      {"markers the writer does not write, and groups it writes of itself after them",
       "  0\nARC\n  5\n5A\n330\n1F\n100\nAcDbEitnty\n  8\n0\n100\nAcDbCircle\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
       " 40\n1.0\n100\nAcDbAEXT\n  5\n5B\n100\nAcDbEntity\n  8\n0\n100\nAcDbArc\n 50\n0.0\n 51\n90.0\n",
       "100\nAcDbAEXT\n"},
      {"a marker the writer does not write before one it writes, with a group kept in the next place",
       "  0\nLINE\n  5\n5C\n330\n1F\n100\nAcDbEntityOfAnother\n100\nAcDbEntity\n  8\n0\n440\n5\n100\nAcDbLine\n"
       " 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n",
       "100\nAcDbEntityOfAnother\n100\nAcDbEntity\n"},
      {"a second handle of an entity kept as read, which names nothing the drawing holds: no reference",
       "  0\nPOINT\n  5\n5E\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbPoint\n  5\nABCD\n 10\n1.0\n 20\n2.0\n 30\n0.0\n",
       "  5\nABCD\n"},
      {"another application's data holding groups of codes the model reads: they stay its own",
       "  0\nLINE\n  5\n65\n102\n{KVXAPP\n 10\n5.0\n  8\nL\n102\n}\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n"
       " 10\n1.0\n 20\n1.0\n 30\n0.0\n 11\n2.0\n 21\n2.0\n 31\n0.0\n",
       "102\n{KVXAPP\n 10\n5.0\n  8\nL\n102\n}\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n1.0\n"},
      {"a handle after the markers and no owner: both written first, so that the owner reads as the owner",
       "  0\nLINE\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n  5\n68\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
       " 11\n1.0\n 21\n1.0\n 31\n0.0\n",
       "  0\nLINE\n  5\n68\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n0.0\n"},
      {"reactors naming the owner, in a record without markers: no repeat of the owner",
       "  0\nTEXU\n  5\n66\n102\n{ACAD_REACTORS\n330\n1F\n102\n}\n330\n1F\n  8\n0\n",
       "102\n{ACAD_REACTORS\n330\n1F\n102\n}\n"},
      {"a dimension's group 2 before its markers, none after AcDbDimension: it names no picture; another after it",
       "  0\nDIMENSION\n  5\n58\n  2\n20\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbDimension\n 10\n0.0\n"
       " 20\n-5.0\n 30\n0.0\n 11\n5.0\n 21\n-5.0\n 31\n0.0\n 70\n0\n  3\nStandard\n100\nAcDbAlignedDimension\n"
       " 13\n0.0\n 23\n0.0\n 33\n0.0\n 14\n10.0\n 24\n0.0\n 34\n0.0\n 50\n0.0\n100\nAcDbRotatedDimension\n"
       "  0\nDIMENSION\n  5\n59\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbDimension\n 10\n0.0\n"
       " 20\n-5.0\n 30\n0.0\n 11\n5.0\n 21\n-5.0\n 31\n0.0\n 70\n0\n  3\nStandard\n100\nAcDbAlignedDimension\n"
       " 13\n0.0\n 23\n0.0\n 33\n0.0\n 14\n20.0\n 24\n0.0\n 34\n0.0\n 50\n0.0\n100\nAcDbRotatedDimension\n",
       "  5\n58\n  2\n20\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbDimension\n  2\n*D1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = base;
    text.insert(text.find(at), c.record);
    const std::string saved = SavedTwice(text);
    EXPECT_NE(saved.find(c.saved), std::string::npos) << c.saved;
  }
}

// Extended data groups out of their place, before the owner the writer
// writes (on a table's head, on a block's end), are kept there, and the
// owner after them is the one the writer writes: each drawing saves the
// same twice, its owner written once.
TEST(KeptGroupsOfAFile, ExtendedDataBeforeTheOwnerSavesTheSameTwice) {
  const std::string head = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n";
  const std::string line = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\n20\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n"
                           " 10\n0\n 20\n0\n 30\n0\n 11\n1\n 21\n1\n 31\n0\n  0\nENDSEC\n  0\nEOF\n";
  ExpectSavedTwiceHolding({
      {"a table's head: a string of extended data, then a record's groups",
       head + "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n1000\nAPPID\n  5\n12\n"
              "100\nAcDbSymbolTableRecord\n100\nAcDbRegAppTableRecord\n  2\nACAD\n 70\n0\n  0\nENDTAB\n  0\nENDSEC\n" + line,
       "  2\nLAYER\n  5\n2\n330\n0\n1000\nAPPID\n  5\n12\n"},
      {"a table's head: an application's name before its owner",
       head + "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nSTYLE\n  5\n3\n1001\nKVXAP\n330\n0\n100\nAcDbSymbolTable\n"
              " 70\n1\n  0\nENDTAB\n  0\nENDSEC\n" + line,
       "  2\nSTYLE\n  5\n3\n1001\nKVXAP\n330\n0\n100\nAcDbSymbolTable\n"},
      {"a block's end: a brace of extended data before its layer and owner",
       head + "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n26\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\nB\n"
              " 70\n0\n 10\n0\n 20\n0\n 30\n0\n  0\nENDBLK\n  5\n27\n1002\n{\n  8\n0\n330\n15\n100\nAcDbEntity\n"
              "  8\n0\n100\nAcDbBlockEnd\n  0\nENDSEC\n" + line,
       "\n1002\n{\n  8\n0\n330\n26\n100\nAcDbEntity\n"},
  });
}

// A record the host keeps whole without modelling it (a viewport, a view,
// a dimension style, an object or entity of a kind it does not model)
// keeps its handle where the file held it, after other groups too, before
// and after an edit elsewhere; and first where it stood first, or where
// an entity's stood after a subclass marker.
TEST(KeptGroupsOfAFile, ARecordKeptWholeKeepsItsHandleInItsPlace) {
  const std::string text =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n"
      "  0\nTABLE\n  2\nVPORT\n  5\n8\n 70\n1\n  0\nVPORT\n  2\n*Active\n  5\n20\n330\n8\n100\n"
      "AcDbSymbolTableRecord\n100\nAcDbViewportTableRecord\n 70\n0\n  0\nENDTAB\n"
      "  0\nTABLE\n  2\nVIEW\n  5\n6\n 70\n1\n  0\nVIEW\n102\n{KVXAPP\n  1\nx\n102\n}\n  5\n21\n330\n6\n"
      "100\nAcDbSymbolTableRecord\n100\nAcDbViewTableRecord\n  2\nPlan\n 70\n0\n  0\nENDTAB\n"
      "  0\nTABLE\n  2\nDIMSTYLE\n  5\nA\n 70\n1\n  0\nDIMSTYLE\n  2\nBig\n105\n22\n330\nA\n 70\n0\n"
      "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nWIDGET\n102\n{KVXAPP\n  1\nx\n102\n}\n  5\n26\n"
      "100\nAcDbEntity\n  8\n0\n100\nAcDbWidget\n 10\n1.0\n  0\nWIDGET\n100\nAcDbEntity\n  5\n27\n  8\n0\n"
      "100\nAcDbWidget\n 10\n2.0\n  0\nLINE\n  5\n30\n100\nAcDbEntity\n  8\n0\n"
      "100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nKVX_THING\n350\n23\n"
      "  0\nKVXTHING\n330\nC\n100\nKvxThing\n  5\n23\n  1\nkept\n  0\nXRECORD\n  5\n24\n330\nC\n"
      "100\nAcDbXrecord\n  1\nfirst\n  0\nENDSEC\n  0\nEOF\n";
  const char* const inPlace[] = {
      "  0\nVPORT\n  2\n*Active\n  5\n20\n330\n8\n",
      "  0\nVIEW\n102\n{KVXAPP\n  1\nx\n102\n}\n  5\n21\n330\n6\n",
      "  0\nDIMSTYLE\n  2\nBig\n105\n22\n330\nA\n",
      "  0\nKVXTHING\n330\nC\n100\nKvxThing\n  5\n23\n  1\nkept\n",
      "  0\nWIDGET\n102\n{KVXAPP\n  1\nx\n102\n}\n  5\n26\n330\n",
      // (After a marker, an entity's handle is written first with its owner:
      // a 330 after the marker would be the subclass's.)
      "  0\nWIDGET\n  5\n27\n330\n",
  };
  const std::string saved = SavedTwice(text);
  for (const char* record : inPlace) EXPECT_NE(saved.find(record), std::string::npos) << record;
  const size_t widget = saved.find("  0\nWIDGET\n  5\n27\n");
  ASSERT_NE(widget, std::string::npos);
  const std::string record = saved.substr(widget, saved.find("\n  0\n", widget) + 1 - widget);
  EXPECT_EQ(record.find("100\nAcDbEntity\n"), record.rfind("100\nAcDbEntity\n")) << record;
  std::unique_ptr<ZcDbDatabase> db = Open(text);
  ASSERT_NE(db, nullptr);
  auto* line = OpenByHandle<ZcDbLine>(*db, 0x30);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->setColorIndex(2), Zcad::eOk);
  line->close();
  const std::string edited = Save(*db);
  for (const char* record : inPlace) EXPECT_NE(edited.find(record), std::string::npos) << record;
  EXPECT_NE(edited.find("  0\nXRECORD\n  5\n24\n330\n"), std::string::npos);
  std::unique_ptr<ZcDbDatabase> again = Open(edited);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), edited);
}

// Another application's data is its own, whatever codes it holds: a kept
// table's name in it names no record, an extension dictionary after a
// dictionary's entries is no entry.
TEST(KeptGroupsOfAFile, AnotherApplicationsDataIsItsOwn) {
  ExpectSavedTwiceHolding({
      {"a dimension style's name in another application's data",
       "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nDIMSTYLE\n  0\nDIMSTYLE\n105\n20\n102\n{KVXAPP\n  2\nBig\n102\n}\n"
       "  2\nStandard\n 70\n0\n  0\nDIMSTYLE\n105\n21\n  2\nBig\n 70\n0\n  0\nENDTAB\n  0\nENDSEC\n  0\nEOF\n",
       "105\n21\n  2\nBig\n"},
      {"an extension dictionary after a dictionary's entries",
       "  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n  3\nK\n350\nD\n"
       "102\n{ACAD_XDICTIONARY\n360\nE\n102\n}\n  3\nL\n350\nF\n  0\nXRECORD\n  5\nD\n330\nC\n100\nAcDbXrecord\n"
       "  1\nd\n  0\nDICTIONARY\n  5\nE\n330\nC\n100\nAcDbDictionary\n281\n1\n  0\nXRECORD\n  5\nF\n330\nC\n"
       "100\nAcDbXrecord\n  1\nf\n  0\nENDSEC\n  0\nEOF\n",
       "  3\nK\n350\nD\n  3\nL\n350\nF\n102\n{ACAD_XDICTIONARY\n360\nE\n102\n}\n"},
  });
}

// A dictionary's entry is a key and, right after it, the object it names,
// as the writer tells one: an object named after another group (here after
// a marker of another program) is no entry of the key before it, in the
// file or in the save; a key without its object is dropped, as the writer
// writes its own keys there. The save opens again the same.
TEST(KeptGroupsOfAFile, ADictionaryEntryIsAKeyWithItsObjectRightAfterIt) {
  const std::string saved = SavedTwice(
      "  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n  3\nK\n350\nD\n"
      "  3\n\n 73\n1\n  3\nx\n 73\n2\n  3\ny\n 73\n3\n100\nAcDbDictionaryOfAnother\n350\nE\n  0\nXRECORD\n  5\nD\n330\nC\n"
      "100\nAcDbXrecord\n  1\nd\n"
      "  0\nXRECORD\n  5\nE\n330\nC\n100\nAcDbXrecord\n  1\ne\n  0\nENDSEC\n  0\nEOF\n");
  for (const char* there : {"  3\nK\n350\nD\n 73\n1\n 73\n2\n 73\n3\n100\nAcDbDictionaryOfAnother\n350\nE\n", "XRECORD\n  5\nE\n"})
    EXPECT_NE(saved.find(there), std::string::npos) << there;
}

// Extended data of block records (the model space's, a block's, a
// dimension picture's) is the record's, and what stands after a class's own
// groups is kept as read: each is saved where it stood, the same twice.
TEST(KeptGroupsOfAFile, ExtendedDataOfBlockRecordsAndClassesIsKept) {
  const std::string saved = SavedTwice(
      "0\nSECTION\n2\nCLASSES\n0\nCLASS\n1\nTHING\n2\nAcDbThing\n3\nApp\n90\n0\n91\n0\n280\n0\n281\n0\n"
      "1001\nKVXAP\n1000\non a class\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nAPPID\n0\nAPPID\n"
      "5\n12\n2\nKVXAP\n70\n0\n0\nENDTAB\n0\nTABLE\n2\nBLOCK_RECORD\n0\nBLOCK_RECORD\n5\n1A\n2\n"
      "*Model_Space\n1001\nKVXAP\n1000\non the model space\n0\nBLOCK_RECORD\n5\n1B\n2\n*Paper_Space\n"
      "0\nBLOCK_RECORD\n5\n1C\n2\nX\n1001\nKVXAP\n1000\non a block\n0\nBLOCK_RECORD\n5\n1D\n2\n*D1\n"
      "1001\nKVXAP\n1000\non a picture\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n5\n20\n"
      "2\nX\n10\n0\n20\n0\n0\nENDBLK\n5\n21\n0\nBLOCK\n5\n22\n2\n*D1\n10\n0\n20\n0\n0\nLINE\n5\n23\n8\n"
      "0\n10\n0\n20\n0\n11\n1\n21\n0\n0\nENDBLK\n5\n24\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\n"
      "DIMENSION\n5\n30\n8\n0\n100\nAcDbEntity\n100\nAcDbDimension\n2\n*D1\n10\n0\n20\n-5\n30\n0\n11\n"
      "5\n21\n-5\n31\n0\n70\n0\n3\nStandard\n100\nAcDbAlignedDimension\n13\n0\n23\n0\n33\n0\n14\n10\n"
      "24\n0\n34\n0\n50\n0\n100\nAcDbRotatedDimension\n0\nINSERT\n5\n31\n8\n0\n2\nX\n10\n0\n20\n0\n0\n"
      "ENDSEC\n0\nEOF\n");
  for (const char* there : {"281\n0\n1001\nKVXAP\n1000\non a class\n",
                            "\n2\n*Model_Space\n1001\nKVXAP\n1000\non the model space\n",
                            "\n2\nX\n1001\nKVXAP\n1000\non a block\n", "\n2\n*D1\n1001\nKVXAP\n1000\non a picture\n"})
    EXPECT_NE(saved.find(there), std::string::npos) << there;
}

// The picture the writer draws for a dimension writes its texts in the
// text style "Standard" as the drawing spells it, which a drawing opened
// from the file reads back: the save is the same again.
TEST(KeptGroupsOfAFile, APictureDrawnAnewNamesTheStandardStyleAsTheDrawingSpellsIt) {
  std::string text = Fixture("kept-groups.dxf");
  const size_t style = text.find("STYLE\n");
  ASSERT_NE(style, std::string::npos);
  const size_t name = text.find("  2\nStandard\n", style);
  ASSERT_NE(name, std::string::npos);
  text.replace(name, 14, "  2\nStandarD\n");
  text.insert(text.find("  0\nCIRCLE\n"),
              "  0\nDIMENSION\n  5\n5D\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbDimension\n 10\n0.0\n 20\n-5.0\n"
              " 30\n0.0\n 11\n5.0\n 21\n-5.0\n 31\n0.0\n 70\n0\n  3\nStandard\n100\nAcDbAlignedDimension\n 13\n0.0\n"
              " 23\n0.0\n 33\n0.0\n 14\n10.0\n 24\n0.0\n 34\n0.0\n 50\n0.0\n100\nAcDbRotatedDimension\n");
  const std::string saved = SavedTwice(text);
  const size_t picture = saved.find("AcDbBlockBegin\n  2\n*D1\n");
  ASSERT_NE(picture, std::string::npos);
  const std::string block = saved.substr(picture, saved.find("ENDBLK\n", picture) - picture);
  EXPECT_NE(block.find("  7\nStandarD\n"), std::string::npos);
  EXPECT_EQ(block.find("  7\nStandard\n"), std::string::npos);
}

// A group of a code the model holds, repeated, is kept on its side of the
// one the model took, so that the drawing opened from the save takes the
// same: a repeat before the model's colour stays before it, one after the
// model's point after it; beside a group the writer leaves out as the
// default, a repeat would be taken in its stead, so it is dropped, noted.
TEST(KeptGroupsOfAFile, RepeatedGroupsReadTheSameAfterASave) {
  const std::string base = Fixture("kept-groups.dxf");
  const std::string at = "  0\nCIRCLE\n";
  const std::string head = "  0\nLINE\n  5\n58\n330\n1F\n100\nAcDbEntity\n  8\n0\n";
  const std::string line = "100\nAcDbLine\n 10\n1.0\n 20\n0.0\n 30\n0.0\n 11\n1.0\n 21\n1.0\n 31\n0.0\n";
  struct Case {
    const char* what;
    std::string record;
    double startX, thickness;
    int colour;
    const char* kept;  // in the save, or dropped (noted) when null
  } const cases[] = {
      {"colours and true colours after the subclass, the last ByLayer", head + line +
           " 62\n7\n420\n16777215\n 62\n5\n420\n255\n 62\n256\n", 1.0, 0.0, 256, nullptr},
      {"a colour before the model's ByLayer", head + " 62\n5\n" + line + " 62\n256\n", 1.0, 0.0, 256, nullptr},
      {"a thickness after the model's 0", head + line + " 39\n0.0\n 39\n5.0\n", 1.0, 0.0, 256, nullptr},
      {"colours before the model's 3", head + " 62\n5\n 62\n1\n" + line + " 62\n3\n", 1.0, 0.0, 3,
       " 62\n5\n 62\n1\n 62\n3\n"},
      {"a start point after the model's, in a place before the writer's",
       "  0\nLINE\n  5\n58\n330\n1F\n 10\n1.0\n100\nAcDbEntity\n  8\n0\n 10\n9.0\n100\nAcDbLine\n 20\n0.0\n 30\n0.0\n"
       " 11\n1.0\n 21\n1.0\n 31\n0.0\n",
       1.0, 0.0, 256, " 10\n9.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = base;
    text.insert(text.find(at), c.record);
    std::unique_ptr<ZcDbDatabase> db = Open(text);
    ASSERT_NE(db, nullptr);
    // Unchanged, the line is written as read.
    EXPECT_NE(Save(*db).find(c.record.substr(c.record.find("  5\n"))), std::string::npos);
    // Changed, it is written anew around what it keeps.
    OpenByHandle<ZcDbLine>(*db, 0x58)->close();
    std::vector<std::string> notes;
    const std::string saved = Save(*db, &notes);
    std::unique_ptr<ZcDbDatabase> again = Open(saved);
    ASSERT_NE(again, nullptr);
    for (ZcDbDatabase* read : {db.get(), again.get()}) {
      auto* e = OpenByHandle<ZcDbLine>(*read, 0x58, ZcDb::kForRead);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->startPoint().x, c.startX);
      EXPECT_EQ(e->thickness(), c.thickness);
      EXPECT_EQ(e->color().colorIndex(), c.colour);
      e->close();
    }
    OpenByHandle<ZcDbLine>(*again, 0x58)->close();
    EXPECT_EQ(Save(*again), saved);
    if (c.kept != nullptr)
      EXPECT_NE(saved.find(c.kept), std::string::npos) << c.kept;
    else
      EXPECT_TRUE(Noted(notes, "repeated beside the one the host holds"));
  }
}

// Handles in kept groups name what they named, under the handle the
// drawing gave it: a dictionary whose handle lies above those a drawing
// keeps gets a new one, and the line's extension dictionary names that.
TEST(KeptGroupsOfAFile, HandlesInKeptGroupsNameWhatTheyNamedUnderItsNewHandle) {
  std::string text = Fixture("kept-groups.dxf");
  for (const std::string& from : {std::string("360\nA4\n"), std::string("  5\nA4\n"), std::string("330\nA4\n")}) {
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), from.substr(0, 4) + "40000000000000A4\n");
  }
  std::unique_ptr<ZcDbDatabase> db = Open(text);
  ASSERT_NE(db, nullptr);
  auto* line = OpenByHandle<ZcDbLine>(*db, 0x40, ZcDb::kForRead);
  ASSERT_NE(line, nullptr);
  line->close();
  const std::string saved = Save(*db);
  const size_t at = saved.find("{ACAD_XDICTIONARY\n360\n", saved.find("LINE\n  5\n40\n"));
  ASSERT_NE(at, std::string::npos);
  std::string named = saved.substr(at + 22, saved.find('\n', at + 22) - at - 22);
  EXPECT_NE(named, "40000000000000A4");
  EXPECT_NE(saved.find("DICTIONARY\n  5\n" + named + "\n330\n40\n"), std::string::npos) << named;
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), saved);
}

// What the run changes is the host's to write: a layer frozen keeps the
// flags the model does not hold; an MTEXT turned writes its own direction,
// and the angle the file held, which said otherwise, is left out with a
// note; a second save is the same.
TEST(KeptGroupsOfAFile, WhatTheRunChangesIsWrittenAnewBesideWhatIsKept) {
  std::unique_ptr<ZcDbDatabase> db = Open(Fixture("kept-groups.dxf"));
  ASSERT_NE(db, nullptr);
  auto* walls = OpenByHandle<ZcDbLayerTableRecord>(*db, 0x11);
  ASSERT_NE(walls, nullptr);
  walls->setIsFrozen(true);
  walls->close();
  auto* text = OpenByHandle<ZcDbMText>(*db, 0x42);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->setRotation(kvx::host::kPi / 2), Zcad::eOk);
  text->close();
  // A SEQEND's own layer stays only while its entity is unchanged.
  auto* polyline = OpenByHandle<ZcDbEntity>(*db, 0x44);
  ASSERT_NE(polyline, nullptr);
  ASSERT_EQ(polyline->setColorIndex(3), Zcad::eOk);
  polyline->close();
  std::vector<std::string> notes;
  const std::string saved = Save(*db, &notes);
  EXPECT_NE(saved.find("  2\nWalls\n 70\n65\n"), std::string::npos);
  const size_t mtext = saved.find("MTEXT\n  5\n42\n");
  ASSERT_NE(mtext, std::string::npos);
  const std::string record = saved.substr(mtext, saved.find("  0\n", mtext) - mtext);
  EXPECT_EQ(record.find("\n 50\n"), std::string::npos) << record;
  EXPECT_NE(record.find(" 72\n3\n"), std::string::npos) << record;
  EXPECT_NE(record.find(" 73\n2\n 44\n1.5\n"), std::string::npos) << record;
  EXPECT_TRUE(Noted(notes, "group 50")) << (notes.empty() ? "" : notes.front());
  EXPECT_NE(saved.find("330\n44\n100\nAcDbEntity\n  8\n0\n1001\nNOTES\n1000\non a SEQEND\n"), std::string::npos);
  EXPECT_TRUE(Noted(notes, "group 8 of SEQEND records"));
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), saved);
}

// A drawing in metres whose dimensions are of a style of their own (text
// 0.35, arrows 0.25, DIMLFAC 1000) saves them naming that style, with the
// pictures that read 6000 and 4000 at 0.35. A dimension the run moved is
// saved with a picture the host draws anew (noted) by that style, which
// reads the same at the same height; its old picture goes.
TEST(KeptGroupsOfAFile, ADimensionKeepsItsStyleAndPictureWhileUnchanged) {
  const std::string text = Fixture("dimension-style-metres.dxf");
  const std::string saved = SavedTwice(text);
  for (const char* there : {"DIMENSION\n  5\n70\n", "  2\n*D1\n", "  2\n*D2\n", "  1\n6000\n", "  1\n4000\n",
                            " 40\n0.35\n", "  3\nMetric\n"})
    EXPECT_NE(saved.find(there), std::string::npos) << there;
  EXPECT_EQ(saved.find("  3\nStandard\n"), std::string::npos);
  std::string output;
  if (EzdxfReads(saved, output)) {
    EXPECT_NE(output.find("\"dimensions\": [\"Metric 4000@0.35\", \"Metric 6000@0.35\"]"), std::string::npos) << output;
  }

  std::unique_ptr<ZcDbDatabase> db = Open(text);
  ASSERT_NE(db, nullptr);
  auto* moved = OpenByHandle<ZcDbRotatedDimension>(*db, 0x70);
  ASSERT_NE(moved, nullptr);
  ZcGeMatrix3d down;
  down.setToTranslation(ZcGeVector3d(0.0, -1.0, 0.0));
  ASSERT_EQ(moved->transformBy(down), Zcad::eOk);
  moved->close();
  std::vector<std::string> notes;
  const std::string edited = Save(*db, &notes);
  EXPECT_TRUE(Noted(notes, "a picture the host draws anew")) << (notes.empty() ? "" : notes.front());
  const size_t at = edited.find("DIMENSION\n  5\n70\n");
  ASSERT_NE(at, std::string::npos);
  const std::string dimension = edited.substr(at, edited.find("  0\n", at) - at);
  EXPECT_EQ(dimension.find("  2\n*D1\n"), std::string::npos) << dimension;
  EXPECT_NE(dimension.find("  3\nMetric\n"), std::string::npos) << dimension;
  EXPECT_EQ(edited.find("  2\n*D1\n"), std::string::npos);  // nothing names the old picture: it is not saved
  EXPECT_NE(edited.find("  2\n*D2\n"), std::string::npos);
  if (EzdxfReads(edited, output)) {
    EXPECT_NE(output.find("\"dimensions\": [\"Metric 4000@0.35\", \"Metric 6000@0.35\"]"), std::string::npos) << output;
  }
  std::unique_ptr<ZcDbDatabase> again = Open(edited);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), edited);
}

// A drawing the host saved keeps nothing beside its model when it opens
// again: every group the writer writes of its own, the reader holds. So
// when every entity moves, each is written anew, and no group kept as read
// says otherwise (no note of one); the moved drawing saves the same twice.
using SavedByTheHost = SampleDrawing;
TEST_F(SavedByTheHost, KeepsNothingBesideItsModel) {
  Fill();
  std::unique_ptr<ZcDbDatabase> reopened = Open(Save(db));
  ASSERT_NE(reopened, nullptr);
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, reopened->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  std::vector<ZcDbObjectId> ids;
  for (ZcDbEntity* e : space->entities()) ids.push_back(e->objectId());
  space->close();
  ZcGeMatrix3d moved;
  moved.setToTranslation(ZcGeVector3d(7.0, -3.0, 2.0));
  size_t moves = 0;
  for (ZcDbObjectId id : ids) {
    ZcDbEntity* e = nullptr;
    ASSERT_EQ(zcdbOpenObject(e, id, ZcDb::kForWrite), Zcad::eOk);
    if (e->transformBy(moved) == Zcad::eOk) ++moves;
    e->close();
  }
  EXPECT_GE(moves, 14u);
  std::vector<std::string> notes;
  const std::string saved = Save(*reopened, &notes);
  for (const std::string& note : notes) EXPECT_EQ(note.find("kept as read, was dropped"), std::string::npos) << note;
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), saved);
}

// The records of a section by their handle (5, or a table record's 105):
// each its kind and groups, the owner (the first 330 before a subclass
// marker) apart.
struct SavedRecord {
  std::string kind, owner;
  std::vector<std::pair<int, std::string>> groups;
};
std::map<std::string, SavedRecord> RecordsByHandle(const std::string& text, const std::string& section) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find_last_not_of("\r ") + 1));
  std::map<std::string, SavedRecord> records;
  SavedRecord record;
  std::string handle, now;
  auto done = [&] {
    if (!handle.empty()) records[handle] = record;
    handle.clear();
  };
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    int code = std::atoi(lines[i].c_str());
    const std::string& value = lines[i + 1];
    if (code == 0) {
      done();
      record = SavedRecord{value, "", {}};
      continue;
    }
    if (code == 2 && record.kind == "SECTION") now = value;
    if (now != section) continue;
    bool marked = std::any_of(record.groups.begin(), record.groups.end(), [](const auto& g) { return g.first == 100; });
    if ((code == 5 || code == 105) && handle.empty()) handle = value;
    if (code == 330 && record.owner.empty() && !marked) record.owner = value;
    else record.groups.emplace_back(code, value);
  }
  done();
  return records;
}

// The entity records of `before` that `after` holds otherwise (or not).
std::vector<std::string> ChangedEntities(const std::string& before, const std::string& after) {
  std::map<std::string, SavedRecord> a = RecordsByHandle(before, "ENTITIES"), b = RecordsByHandle(after, "ENTITIES");
  std::vector<std::string> changed;
  for (const auto& [handle, record] : a) {
    if (record.kind == "SEQEND") continue;  // (its handle is written anew)
    auto it = b.find(handle);
    if (it == b.end() || it->second.kind != record.kind || it->second.groups != record.groups)
      changed.push_back(record.kind + " " + handle);
  }
  return changed;
}

// The table records, the tables' heads, the blocks' BLOCK and ENDBLK and
// the dictionaries of tables-as-read.dxf hold their groups in an order and
// a form the writer's own would change: a head's count before its subclass
// marker, a layer's colour before its flags and a plot flag that says the
// default, a linetype's description after its alignment and its lengths as
// 0.750, a text style's font before its size, an application's and a block
// record's flags before the name, a block's base point as 0.0, an ENDBLK
// without its layer, a dictionary's keys out of their order. The records of
// `text` but entities (by handle) that differ from the file's.
std::vector<std::string> ChangedRecordsButEntities(const std::string& original, const std::string& text) {
  std::vector<std::string> changed;
  for (const char* section : {"TABLES", "BLOCKS", "OBJECTS"}) {
    std::map<std::string, SavedRecord> a = RecordsByHandle(original, section), b = RecordsByHandle(text, section);
    for (const auto& [handle, record] : a) {
      if (std::string_view(section) == "BLOCKS" && record.kind != "BLOCK" && record.kind != "ENDBLK") continue;
      auto it = b.find(handle);
      if (it == b.end() || it->second.kind != record.kind || it->second.owner != record.owner ||
          it->second.groups != record.groups)
        changed.push_back(record.kind + " " + handle);
    }
  }
  return changed;
}

// Unchanged, each of those records is saved as read, also beside a
// neighbour the run changed; one changed through the database is written
// anew, and reads back as changed.
TEST(RecordsAsRead, UnchangedTableRecordsHeadsBlockEndsAndDictionariesAreWrittenAsRead) {
  const std::string original = Fixture("tables-as-read.dxf");
  std::unique_ptr<ZcDbDatabase> db = Open(original);
  ASSERT_NE(db, nullptr);
  const std::string saved = Save(*db);
  EXPECT_EQ(ChangedRecordsButEntities(original, saved), std::vector<std::string>());
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), saved);

  // Neighbours changed: a layer, a dictionary given an entry (the one that
  // holds it is not), and a line in block B (its block record is not).
  auto* doors = OpenByHandle<ZcDbLayerTableRecord>(*db, 0x32);
  ASSERT_NE(doors, nullptr);
  ZcCmColor green;
  green.setColorIndex(4);
  doors->setColor(green);
  doors->close();
  auto* line = OpenByHandle<ZcDbLine>(*db, 0x3B);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->setColorIndex(2), Zcad::eOk);
  line->close();
  auto* zeta = OpenByHandle<ZcDbDictionary>(*db, 0xE);
  ASSERT_NE(zeta, nullptr);
  ZcDbObjectId added;
  ASSERT_EQ(zeta->setAt("INNER", new ZcDbDictionary(), added), Zcad::eOk);
  zeta->close();
  const std::string edited = Save(*db);
  EXPECT_EQ(ChangedRecordsButEntities(original, edited), (std::vector<std::string>{"LAYER 32", "DICTIONARY E"}));
  again = Open(edited);
  ASSERT_NE(again, nullptr);
  doors = OpenByHandle<ZcDbLayerTableRecord>(*again, 0x32, ZcDb::kForRead);
  ASSERT_NE(doors, nullptr);
  EXPECT_EQ(doors->color().colorIndex(), 4);
  doors->close();
  EXPECT_EQ(Save(*again), edited);

  // Changed themselves: a layer locked, a block given another base point,
  // the named objects dictionary an entry.
  auto* walls = OpenByHandle<ZcDbLayerTableRecord>(*db, 0x31);
  ASSERT_NE(walls, nullptr);
  walls->setIsLocked(true);
  walls->close();
  auto* block = OpenByHandle<ZcDbBlockTableRecord>(*db, 0x36);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->setOrigin(ZcGePoint3d(1.0, 2.0, 0.0)), Zcad::eOk);
  block->close();
  auto* named = OpenByHandle<ZcDbDictionary>(*db, 0xC);
  ASSERT_NE(named, nullptr);
  ASSERT_EQ(named->setAt("ALPHA", new ZcDbDictionary(), added), Zcad::eOk);
  named->close();
  const std::string anew = Save(*db);
  EXPECT_EQ(ChangedRecordsButEntities(original, anew),
            (std::vector<std::string>{"LAYER 31", "LAYER 32", "BLOCK_RECORD 36", "BLOCK 3A", "ENDBLK 3C", "DICTIONARY C",
                                      "DICTIONARY E"}));
  again = Open(anew);
  ASSERT_NE(again, nullptr);
  walls = OpenByHandle<ZcDbLayerTableRecord>(*again, 0x31, ZcDb::kForRead);
  ASSERT_NE(walls, nullptr);
  EXPECT_TRUE(walls->isLocked());
  EXPECT_EQ(walls->color().colorIndex(), 1);
  ZcDbLinetypeTableRecord* linetype = nullptr;
  ASSERT_EQ(zcdbOpenObject(linetype, walls->linetypeObjectId(), ZcDb::kForRead), Zcad::eOk);
  EXPECT_EQ(std::string(linetype->name()), "DASHED");
  linetype->close();
  walls->close();
  block = OpenByHandle<ZcDbBlockTableRecord>(*again, 0x36, ZcDb::kForRead);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->origin(), ZcGePoint3d(1.0, 2.0, 0.0));
  block->close();
  named = OpenByHandle<ZcDbDictionary>(*again, 0xC, ZcDb::kForRead);
  ASSERT_NE(named, nullptr);
  for (const char* key : {"ALPHA", "ACAD_GROUP", "ACAD_TABLESTYLE", "ZETA"}) EXPECT_TRUE(named->has(key)) << key;
  named->close();
  EXPECT_EQ(Save(*again), anew);
}

// Extended data that names one application more than once (RT9, another
// application between its blocks, once in other letters, once without
// values) keeps every block in its order on a layer, a line, an ellipse
// (kept as read) and a layout (an object kept as read): saved as read while
// unchanged; recoloured and given the other application's data anew by a
// plug-in, each keeps every block of RT9 where it stood.
TEST(RecordsAsRead, ExtendedDataNamingAnApplicationTwiceKeepsEveryBlock) {
  const std::string original = Fixture("xdata-application-twice.dxf");
  struct Record {
    const char* section;
    const char* handle;
  } const records[] = {{"TABLES", "31"}, {"ENTITIES", "40"}, {"ENTITIES", "41"}, {"OBJECTS", "50"}};
  std::unique_ptr<ZcDbDatabase> db = Open(original);
  ASSERT_NE(db, nullptr);
  const std::string saved = Save(*db);
  // (Byte for byte: the record's text from its group 0 to the next record's.)
  auto bytes = [](const std::string& text, const std::string& handle) {
    const size_t at = text.rfind("  0\n", text.find("\n  5\n" + handle + "\n"));
    return at == std::string::npos ? std::string() : text.substr(at, text.find("\n  0\n", at) - at);
  };
  for (const Record& r : records) {
    EXPECT_EQ(RecordsByHandle(saved, r.section)[r.handle].groups, RecordsByHandle(original, r.section)[r.handle].groups)
        << r.handle;
    EXPECT_EQ(bytes(saved, r.handle), bytes(original, r.handle));
  }
  for (const Record& r : records) {
    ZcDbObject* object = OpenByHandle<ZcDbObject>(*db, std::stoull(r.handle, nullptr, 16));
    ASSERT_NE(object, nullptr) << r.handle;
    if (auto* entity = ZcDbEntity::cast(object)) {
      EXPECT_EQ(entity->setColorIndex(3), Zcad::eOk);
    }
    if (auto* layer = ZcDbLayerTableRecord::cast(object)) {
      ZcCmColor green;
      green.setColorIndex(3);
      layer->setColor(green);
    }
    resbuf* other = zcutBuildList(1001, "OTHER", 1000, "set by a plug-in", 0);
    EXPECT_EQ(object->setXData(other), Zcad::eOk);
    zcutRelRb(other);
    object->close();
  }
  const std::string edited = Save(*db);
  auto extended = [](const std::vector<std::pair<int, std::string>>& groups) {
    std::vector<std::pair<int, std::string>> data;
    for (const auto& g : groups)
      if (g.first >= 1000) data.push_back(g);
    return data;
  };
  const std::vector<std::pair<int, std::string>> now = {
      {1001, "RT9"}, {1000, "first"}, {1070, "1"},      {1001, "OTHER"}, {1000, "set by a plug-in"}, {1001, "RT9"},
      {1000, "second"}, {1040, "2.5"}, {1001, "rt9"}, {1000, "third"}, {1001, "RT9"}};
  for (const Record& r : records) EXPECT_EQ(extended(RecordsByHandle(edited, r.section)[r.handle].groups), now) << r.handle;
  std::unique_ptr<ZcDbDatabase> again = Open(edited);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), edited);
}

// A dimension's style override whose scale the model takes stays in the
// block of the application it was read in, among other blocks: the block it
// leaves empty holds its place (but the last, where the writer puts it when
// no block of ACAD is left), and every save writes it there again.
TEST(RecordsAsRead, ADimensionsOverrideStaysInItsBlockAmongOthers) {
  const std::string override = "1001|ACAD|1000|DSTYLE|1002|{|1070|40|1040|3.0|1002|}";
  const struct {
    std::string xdata, saved;
  } cases[] = {
      {override + "|1001|OTHER|1070|5", override + "|1001|OTHER|1070|5"},
      {"1001|OTHER|1070|5|" + override, "1001|OTHER|1070|5|" + override},
      {override + "|1001|ACAD|1000|KEEP", override + "|1001|ACAD|1000|KEEP"},
      {"1001|ACAD|1001|ACAD|1000|KEEP|1000|DSTYLE|1002|{|1070|40|1040|3.0|1002|}|1001|OTHER|1070|5",
       override + "|1001|ACAD|1000|KEEP|1001|OTHER|1070|5"},
  };
  auto lines = [](std::string text) {
    for (char& c : text)
      if (c == '|') c = '\n';
    return text + "\n";
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdata);
    const std::string text = lines(
        "0|SECTION|2|TABLES|0|TABLE|2|APPID|0|APPID|5|12|2|ACAD|70|0|0|APPID|5|13|2|OTHER|70|0|0|ENDTAB|0|ENDSEC|"
        "0|SECTION|2|ENTITIES|0|DIMENSION|5|20|100|AcDbEntity|8|0|100|AcDbDimension|10|0|20|-5|30|0|11|5|21|-5|31|0|"
        "70|0|3|Standard|100|AcDbAlignedDimension|13|0|23|0|33|0|14|10|24|0|34|0|" +
        c.xdata + "|0|ENDSEC|0|EOF");
    const std::string saved = SavedTwice(text);
    std::string xdata;
    std::map<std::string, SavedRecord> records = RecordsByHandle(saved, "ENTITIES");
    for (const auto& [code, value] : records["20"].groups)
      if (code >= 1000) xdata += (xdata.empty() ? "" : "|") + std::to_string(code) + "|" + value;
    EXPECT_EQ(xdata, c.saved);
  }
}

// A linetype, an application and a dimension style the run renamed are
// named by their names now in the records written as read that name them:
// a layer's linetype (6), a line's extended data (1001), a dimension's
// style (3) and $DIMSTYLE; nothing else of those records changes, and the
// drawing opened from the save holds no record of the old names.
TEST(RecordsAsRead, RenamedRecordsAreNamedSoByRecordsAsRead) {
  const std::string original = Fixture("tables-as-read.dxf");
  std::unique_ptr<ZcDbDatabase> db = Open(original);
  ASSERT_NE(db, nullptr);
  auto* dashed = OpenByHandle<ZcDbLinetypeTableRecord>(*db, 0x30);
  ASSERT_NE(dashed, nullptr);
  ASSERT_EQ(dashed->setName("DASH2"), Zcad::eOk);
  dashed->close();
  auto* app = OpenByHandle<ZcDbRegAppTableRecord>(*db, 0x34);
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(app->setName("KVXNEW"), Zcad::eOk);
  app->close();
  auto* style = OpenByHandle<ZcDbKeptObject>(*db, 0x27);
  ASSERT_NE(style, nullptr);
  KeptGroups::Builder renamed(style->groups().kind());
  for (const KeptGroups::Group& g : style->groups())
    renamed.Add(g.code, g.code == 2 ? std::string_view("Metric") : g.value, g.use, g.place);
  style->setOriginal(renamed.Take());
  style->close();
  const std::string saved = Save(*db);

  struct Renamed {
    const char* section;
    const char* handle;
    int code;
    const char* was;
    const char* now;
  } const cases[] = {
      {"TABLES", "31", 6, "DASHED", "DASH2"},
      {"ENTITIES", "40", 1001, "KVXAPP", "KVXNEW"},
      {"ENTITIES", "42", 3, "Standard", "Metric"},
  };
  for (const Renamed& c : cases) {
    SCOPED_TRACE(c.handle);
    std::vector<std::pair<int, std::string>> groups = RecordsByHandle(original, c.section)[c.handle].groups;
    size_t found = 0;
    for (auto& [code, value] : groups)
      if (code == c.code && value == c.was) value = c.now, ++found;
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(RecordsByHandle(saved, c.section)[c.handle].groups, groups);
  }
  // (The header names the current dimension style so too.)
  EXPECT_NE(saved.find("  9\n$DIMSTYLE\n  2\nMetric\n"), std::string::npos);
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  for (ZcDbObjectId table : {again->regAppTableId(), again->linetypeTableId()}) {
    ZcDbSymbolTable* records = nullptr;
    ASSERT_EQ(zcdbOpenObject(records, table, ZcDb::kForRead), Zcad::eOk);
    EXPECT_FALSE(records->has("KVXAPP"));
    EXPECT_FALSE(records->has("DASHED"));
    records->close();
  }
  EXPECT_EQ(Save(*again), saved);
}

// A drawing in the form another program writes (autocad-form.dxf: codes
// right-aligned in three places and integers in six, reals with blanks,
// numbers signed, extended data's 1010 1 and 1070 +7, a dimension style
// override holding its linear factor before its scale, a paper space point
// with 67 before its layer, CR LF) saves byte for byte as read. An entity
// the run changed is written anew in the writer's form, with the file's
// line ends, and every other record stays as read.
TEST(RecordsAsRead, ADrawingInAnotherProgramsFormSavesByteForByte) {
  const std::string original = Fixture("autocad-form.dxf");
  std::unique_ptr<ZcDbDatabase> db = Open(original);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(Save(*db), original);
  auto* circle = OpenByHandle<ZcDbCircle>(*db, 0x41);
  ASSERT_NE(circle, nullptr);
  ASSERT_EQ(circle->setColorIndex(5), Zcad::eOk);
  circle->close();
  const std::string edited = Save(*db);
  const size_t from = original.find("  0\r\nCIRCLE\r\n"), to = original.find("  0\r\nDIMENSION\r\n");
  ASSERT_NE(from, std::string::npos);
  EXPECT_EQ(edited.substr(0, from), original.substr(0, from));
  const size_t editedTo = edited.find("  0\r\nDIMENSION\r\n");
  ASSERT_NE(editedTo, std::string::npos);
  EXPECT_EQ(edited.substr(editedTo), original.substr(to));
  const std::string circleNow = edited.substr(from, editedTo - from);
  EXPECT_NE(circleNow.find(" 62\r\n5\r\n"), std::string::npos) << circleNow;
  for (size_t at = edited.find('\n'); at != std::string::npos; at = edited.find('\n', at + 1))
    ASSERT_EQ(edited[at - 1], '\r') << edited.substr(at > 40 ? at - 40 : 0, 80);
  std::unique_ptr<ZcDbDatabase> again = Open(edited);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), edited);
}

// The head of a table kept as read is kept unread (other programs put
// names where handles belong): written group by group (it held no owner, so
// the save gives it one), its values stand as they were, and nothing is
// read into them anew.
TEST(RecordsAsRead, AHeadKeptUnreadIsWrittenAsItStands) {
  ExpectSavedTwiceHolding({
      {"a dimension styles' head without its owner, naming a style by name where a handle belongs",
       "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nDIMSTYLE\n  5\nA\n100\nAcDbSymbolTable\n 70\n1\n"
       "340\nSTANDARD\n 71\n  x\n  0\nENDTAB\n  0\nENDSEC\n  0\nEOF\n",
       "340\nSTANDARD\n 71\n  x\n"},
  });
}

// An xrecord's values are its own whatever their codes: those of 1000 and
// above before any application's name (pstoedit writes a dimension style
// override so) are no extended data without its application, which would
// refuse the drawing; they stand as read, the extended data after them too.
TEST(RecordsAsRead, AnXrecordsValuesOfEveryCodeAreItsOwn) {
  ExpectSavedTwiceHolding({
      {"values of 1000 and above before an application's name",
       "  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nX\n350\n3D\n"
       "  0\nXRECORD\n  5\n3D\n330\nC\n100\nAcDbXrecord\n1000\nDSTYLE\n1002\n{\n1070\n   278\n 70\n    44\n"
       "1002\n}\n1001\nACAD\n1000\nafter\n  0\nENDSEC\n  0\nEOF\n",
       "100\nAcDbXrecord\n1000\nDSTYLE\n1002\n{\n1070\n   278\n 70\n    44\n1002\n}\n1001\nACAD\n1000\nafter\n"},
  });
}

// The entity records of BLOCKS and ENTITIES by handle (SEQEND aside, whose
// handle is written anew), each its kind and groups, its owner apart.
std::map<std::string, SavedRecord> EntityRecords(const std::string& text) {
  std::map<std::string, SavedRecord> records = RecordsByHandle(text, "ENTITIES");
  for (auto& [handle, record] : RecordsByHandle(text, "BLOCKS"))
    if (record.kind != "BLOCK" && record.kind != "ENDBLK") records.emplace(handle, record);
  for (auto at = records.begin(); at != records.end();) at = at->second.kind == "SEQEND" ? records.erase(at) : std::next(at);
  return records;
}

// A record renamed through the database interface is named by its name now
// by every record that names it (renamed-records.dxf, written by ezdxf:
// entities of every kind the host keeps as read or models, in model space,
// in a block and in the paper space of a layout other than the active one,
// on a layer of a linetype of their own, texts of a style of their own, a
// reference to a block, extended data of an application naming the layer,
// 1003): those the run did not change as read but for the name, those it
// changed anew. The drawing opened from the save holds no record of the
// old name and saves the same again.
TEST(RecordsAsRead, EveryRecordNamingARenamedRecordNamesItByItsNameNow) {
  const std::string original = Fixture("renamed-records.dxf");
  {
    SCOPED_TRACE("a plain save: every entity as read, 67 before 8 in the viewport of a second layout");
    std::unique_ptr<ZcDbDatabase> db = Open(original);
    ASSERT_NE(db, nullptr);
    const std::string saved = Save(*db);
    std::map<std::string, SavedRecord> before = EntityRecords(original), after = EntityRecords(saved);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [handle, record] : before) EXPECT_EQ(after[handle].groups, record.groups) << record.kind << " " << handle;
    EXPECT_EQ(before["52"].kind, "VIEWPORT");
  }
  struct Rename {
    const char* what;
    ZcDbObjectId (ZcDbDatabase::*table)() const;
    const char* was;
    const char* now;
    std::vector<int> codes;  // the groups that name it
  } const renames[] = {
      {"a layer", &ZcDbDatabase::layerTableId, "Layer_A", "LB", {8, 1003}},
      {"a layer, in letter case alone", &ZcDbDatabase::layerTableId, "Layer_A", "layer_a", {8, 1003}},
      {"a linetype", &ZcDbDatabase::linetypeTableId, "DASHED_A", "DASHED_B", {6}},
      {"a text style", &ZcDbDatabase::textStyleTableId, "ST_A", "ST_B", {7}},
      {"a block", &ZcDbDatabase::blockTableId, "BK_A", "BK_B", {2}},
      {"an application", &ZcDbDatabase::regAppTableId, "AP_A", "AP_B", {1001}},
  };
  // Changed in the run as well, so written anew from the model: a circle
  // and a text in model space, the text in the block.
  const uint64_t changed[] = {0x46, 0x48, 0x38};
  for (const Rename& r : renames) {
    SCOPED_TRACE(r.what);
    std::unique_ptr<ZcDbDatabase> db = Open(original);
    ASSERT_NE(db, nullptr);
    ZcDbSymbolTable* table = nullptr;
    ASSERT_EQ(zcdbOpenObject(table, ((*db).*r.table)(), ZcDb::kForRead), Zcad::eOk);
    ZcDbObjectId id;
    ASSERT_EQ(table->getAt(r.was, id), Zcad::eOk);
    table->close();
    ZcDbSymbolTableRecord* record = nullptr;
    ASSERT_EQ(zcdbOpenObject(record, id, ZcDb::kForWrite), Zcad::eOk);
    ASSERT_EQ(record->setName(r.now), Zcad::eOk);
    record->close();
    for (uint64_t handle : changed) {
      auto* e = OpenByHandle<ZcDbEntity>(*db, handle);
      ASSERT_NE(e, nullptr) << handle;
      ASSERT_EQ(e->setColorIndex(3), Zcad::eOk);
      e->close();
    }
    const std::string saved = Save(*db);
    std::map<std::string, SavedRecord> before = EntityRecords(original), after = EntityRecords(saved);
    ASSERT_EQ(after.size(), before.size());
    size_t named = 0;
    for (auto& [handle, was] : before) {
      const SavedRecord& now = after[handle];
      EXPECT_EQ(now.kind, was.kind) << handle;
      auto names = [&](const SavedRecord& record, const char* name) {
        size_t n = 0;
        for (const auto& [code, value] : record.groups)
          n += std::count(r.codes.begin(), r.codes.end(), code) != 0 && value == name ? 1 : 0;
        return n;
      };
      EXPECT_EQ(names(now, r.was), 0u) << was.kind << " " << handle;
      EXPECT_EQ(names(now, r.now), names(was, r.was)) << was.kind << " " << handle;
      named += names(was, r.was);
      if (std::find(std::begin(changed), std::end(changed), std::stoull(handle, nullptr, 16)) != std::end(changed)) continue;
      // Unchanged: as read, but for the name.
      std::vector<std::pair<int, std::string>> expected = was.groups;
      for (auto& [code, value] : expected)
        if (std::count(r.codes.begin(), r.codes.end(), code) != 0 && value == r.was) value = r.now;
      EXPECT_EQ(now.groups, expected) << was.kind << " " << handle;
    }
    EXPECT_GT(named, 0u);
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> again = Open(saved, &report);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(Noted(report.notes, "was not defined")) << saved;
    ASSERT_EQ(zcdbOpenObject(table, ((*again).*r.table)(), ZcDb::kForRead), Zcad::eOk);
    ASSERT_EQ(table->getAt(r.now, id), Zcad::eOk);
    table->close();
    ASSERT_EQ(zcdbOpenObject(record, id, ZcDb::kForRead), Zcad::eOk);
    EXPECT_EQ(std::string(record->name()), r.now);
    record->close();
    EXPECT_EQ(Save(*again), saved);
  }
}

// The records every drawing holds (a drawing opened from a file without
// them makes them again) and its anonymous blocks keep their names, but
// for letter case; no block takes an anonymous one.
TEST(RecordsAsRead, TheRecordsEveryDrawingHoldsKeepTheirNames) {
  std::unique_ptr<ZcDbDatabase> db = Open(Fixture("autocad-form.dxf"));
  ASSERT_NE(db, nullptr);
  struct Case {
    ZcDbObjectId (ZcDbDatabase::*table)() const;
    const char* name;
    const char* to;
    Zcad::ErrorStatus es;
  } const cases[] = {
      {&ZcDbDatabase::layerTableId, "0", "ZERO", Zcad::eNotAllowed},
      {&ZcDbDatabase::linetypeTableId, "ByLayer", "BL", Zcad::eNotAllowed},
      {&ZcDbDatabase::linetypeTableId, "Continuous", "CONTINUOUS", Zcad::eOk},
      {&ZcDbDatabase::textStyleTableId, "Standard", "Other", Zcad::eNotAllowed},
      {&ZcDbDatabase::regAppTableId, "ACAD", "ACAD2", Zcad::eNotAllowed},
      {&ZcDbDatabase::blockTableId, "*Model_Space", "MODEL", Zcad::eNotAllowed},
      {&ZcDbDatabase::blockTableId, "*D1", "D1", Zcad::eNotAllowed},
      {&ZcDbDatabase::layerTableId, "Walls", "Walls2", Zcad::eOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZcDbSymbolTable* table = nullptr;
    ASSERT_EQ(zcdbOpenObject(table, ((*db).*c.table)(), ZcDb::kForRead), Zcad::eOk);
    ZcDbSymbolTableRecord* record = nullptr;
    ASSERT_EQ(table->getAt(c.name, record, ZcDb::kForWrite), Zcad::eOk);
    table->close();
    EXPECT_EQ(record->setName(c.to), c.es);
    EXPECT_EQ(std::string(record->name()), c.es == Zcad::eOk ? c.to : c.name);
    record->close();
  }
}

// A drawing as ezdxf writes one (release 2018): entities the host models
// but narrower than the file (an associative hatch with spline and
// elliptic edges and a pattern, a two-line angular dimension, a dimension
// whose picture is an ordinary block, an MTEXT in columns, an attribute
// holding a multiline text). The run did not change them: each is written
// as read, group by group, its owner as the drawing holds it. One the run
// changed through the database is written anew, its neighbours as read; a
// layer renamed is named by its new name by the entities on it, which did
// not change; an erased boundary leaves the hatch's list of sources, its
// count with it, and an erased hatch the boundary's reactors.
TEST(RecordsAsRead, AnUnchangedRecordIsWrittenAsReadAndAChangedOneAnew) {
  const std::string original = Fixture("as-read-ezdxf.dxf");
  std::unique_ptr<ZcDbDatabase> db = Open(original);
  ASSERT_NE(db, nullptr);
  const std::string saved = Save(*db);
  EXPECT_EQ(ChangedEntities(original, saved), std::vector<std::string>());
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), saved);

  // One line changed; the other, beside it, not.
  auto* line = OpenByHandle<ZcDbLine>(*db, 0x3C);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->setColorIndex(5), Zcad::eOk);
  line->close();
  const std::string edited = Save(*db);
  EXPECT_EQ(ChangedEntities(original, edited), std::vector<std::string>{"LINE 3C"});
  std::unique_ptr<ZcDbDatabase> back = Open(edited);
  ASSERT_NE(back, nullptr);
  line = OpenByHandle<ZcDbLine>(*back, 0x3C, ZcDb::kForRead);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->colorIndex(), 5);
  EXPECT_EQ(line->endPoint(), ZcGePoint3d(10.0, 0.0, 0.0));
  EXPECT_EQ(std::string(line->layer().kszPtr()), "walls");
  line->close();
  EXPECT_EQ(ChangedEntities(edited, Save(*back)), std::vector<std::string>());

  // The layer renamed: the entities on it name it so, nothing else changes.
  auto* walls = OpenByHandle<ZcDbLayerTableRecord>(*db, 0x2F);
  ASSERT_NE(walls, nullptr);
  ASSERT_EQ(std::string(walls->name()), "walls");
  ASSERT_EQ(walls->setName("partition"), Zcad::eOk);
  walls->close();
  const std::string renamed = Save(*db);
  std::map<std::string, SavedRecord> records = RecordsByHandle(renamed, "ENTITIES");
  for (const char* handle : {"39", "3D", "3E"}) {
    std::vector<std::pair<int, std::string>> groups = RecordsByHandle(original, "ENTITIES")[handle].groups;
    for (auto& [code, value] : groups)
      if (code == 8 && value == "walls") value = "partition";
    EXPECT_EQ(records[handle].groups, groups) << handle;
  }
  back = Open(renamed);
  ASSERT_NE(back, nullptr);
  auto* other = OpenByHandle<ZcDbLine>(*back, 0x3D, ZcDb::kForRead);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(std::string(other->layer().kszPtr()), "partition");
  other->close();

  // The hatch's boundary erased, and in another run the hatch.
  struct Erased {
    uint64_t handle;
    const char* record;  // what names it
    const char* gone;
    const char* stays;
    const char* note;
  } const erased[] = {
      {0x3E, "3F", " 97\n1\n330\n3E\n", " 97\n0\n 92\n1\n", "HATCH entries that name what the drawing no longer holds"},
      {0x3F, "3E", "{ACAD_REACTORS", "AcDbPolyline", "reactors and extension dictionaries that name what"},
      // (Its attribute erased, a block reference that said it has followers
      // is written anew, without them: as read it would say so still.)
      {0x3B, "39", " 66\n1\n", "AcDbBlockReference", nullptr},
  };
  for (const Erased& e : erased) {
    SCOPED_TRACE(e.record);
    std::unique_ptr<ZcDbDatabase> run = Open(original);
    ASSERT_NE(run, nullptr);
    ZcDbObject* object = OpenByHandle<ZcDbObject>(*run, e.handle);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->erase(), Zcad::eOk);
    object->close();
    std::vector<std::string> notes;
    const std::string text = Save(*run, &notes);
    const size_t at = text.find("\n  5\n" + std::string(e.record) + "\n");
    ASSERT_NE(at, std::string::npos);
    const std::string record = text.substr(at, text.find("\n  0\n", at) - at);
    EXPECT_EQ(record.find(e.gone), std::string::npos) << record;
    EXPECT_NE(record.find(e.stays), std::string::npos) << record;
    if (e.note != nullptr) {
      EXPECT_TRUE(Noted(notes, e.note));
    }
    std::unique_ptr<ZcDbDatabase> reread = Open(text);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(Save(*reread), text);
  }
}

// Each entity edited alone (its colour, through the database), in model
// space and in blocks, a dimension's picture among them: it alone is
// written anew, every record beside it as read, and the drawing opened
// from the save holds the edit and saves the same again.
TEST(RecordsAsRead, AnEntityEditedAloneChangesNothingBesideIt) {
  const std::string original = Fixture("as-read-ezdxf.dxf");
  std::unique_ptr<ZcDbDatabase> base = Open(original);
  ASSERT_NE(base, nullptr);
  const std::string plain = Save(*base);
  // (A dimension changed gets a picture drawn anew, noted: its block's
  // records are then the host's.)
  auto changed = [&](const std::string& saved, bool dimension) {
    std::vector<std::string> out;
    for (const char* section : {"BLOCKS", "ENTITIES"}) {
      if (dimension && std::string_view(section) == "BLOCKS") continue;
      std::map<std::string, SavedRecord> a = RecordsByHandle(plain, section), b = RecordsByHandle(saved, section);
      for (const auto& [handle, record] : a) {
        if (record.kind == "SEQEND") continue;  // (its handle is written anew)
        auto it = b.find(handle);
        if (it == b.end() || it->second.kind != record.kind || it->second.groups != record.groups)
          out.push_back(record.kind + " " + handle);
      }
    }
    return out;
  };
  for (const char* section : {"BLOCKS", "ENTITIES"})
    for (const auto& [handle, record] : RecordsByHandle(plain, section)) {
      if (record.kind == "SEQEND" || record.kind == "BLOCK" || record.kind == "ENDBLK") continue;
      SCOPED_TRACE(record.kind + " " + handle);
      const uint64_t h = std::stoull(handle, nullptr, 16);
      std::unique_ptr<ZcDbDatabase> db = Open(original);
      ASSERT_NE(db, nullptr);
      auto* e = OpenByHandle<ZcDbEntity>(*db, h);
      ASSERT_NE(e, nullptr);
      ASSERT_EQ(e->setColorIndex(3), Zcad::eOk);
      e->close();
      const std::string saved = Save(*db);
      EXPECT_EQ(changed(saved, record.kind == "DIMENSION"), std::vector<std::string>{record.kind + " " + handle});
      std::unique_ptr<ZcDbDatabase> again = Open(saved);
      ASSERT_NE(again, nullptr);
      e = OpenByHandle<ZcDbEntity>(*again, h, ZcDb::kForRead);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->colorIndex(), 3);
      e->close();
      EXPECT_EQ(Save(*again), saved);
    }
}

// An embedded object (release 2018, from a group 101 to the record's end)
// is its own: an attribute's multiline text and an MTEXT's columns are not
// read as the record's (the attribute's width factor stays 1, not the
// text's reference width 100), and a record the run changed writes the
// embedded object whole in its place.
TEST(RecordsAsRead, AnEmbeddedObjectIsItsOwn) {
  const std::string original = Fixture("as-read-ezdxf.dxf");
  auto embedded = [](const std::string& text, const std::string& handle) {
    const size_t record = text.find("\n  5\n" + handle + "\n");
    const size_t at = text.find("101\nEmbedded Object\n", record);
    return record == std::string::npos || at == std::string::npos ? std::string()
                                                                   : text.substr(at, text.find("\n  0\n", at) - at);
  };
  std::unique_ptr<ZcDbDatabase> db = Open(original);
  ASSERT_NE(db, nullptr);
  struct Case {
    uint64_t handle;
    const char* text;
  } const cases[] = {{0x3B, "3B"}, {0x66, "66"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_NE(embedded(original, c.text), "");
    auto* e = OpenByHandle<ZcDbEntity>(*db, c.handle);
    ASSERT_NE(e, nullptr);
    if (auto* a = ZcDbAttribute::cast(e)) {
      EXPECT_EQ(a->widthFactor(), 1.0);
    }
    if (auto* m = ZcDbMText::cast(e)) {
      EXPECT_EQ(m->width(), 5.0);
      EXPECT_EQ(m->contents().str(), std::string("column one\\Ncolumn two\\Ncolumn three"));
    }
    ASSERT_EQ(e->setColorIndex(4), Zcad::eOk);
    e->close();
  }
  const std::string saved = Save(*db);
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(embedded(saved, c.text), embedded(original, c.text));
    auto* e = OpenByHandle<ZcDbEntity>(*again, c.handle, ZcDb::kForRead);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->colorIndex(), 4);
    if (auto* a = ZcDbAttribute::cast(e)) {
      EXPECT_EQ(a->widthFactor(), 1.0);
    }
    e->close();
  }
  EXPECT_EQ(Save(*again), saved);
}

// An embedded object in a record of any kind (a line, a circle, a text, a
// polyline, an MTEXT, a kind kept as read, one the host does not know)
// is its own: none of its groups (a point, a radius, a text, a flag) is
// read as the record's, and a record the run changed writes it whole
// before its extended data, a handle in it naming what it named (a text
// style the drawing numbered anew); the drawing then saves the same again.
TEST(RecordsAsRead, AnEmbeddedObjectInAnyRecordIsItsOwn) {
  const std::string embedded =
      "101\nEmbedded Object\n 70\n1\n 10\n99.0\n 20\n99.0\n 40\n77.0\n  1\nEMBEDDED\n 72\n3\n340\n4000000000000001\n";
  const struct {
    const char* kind;
    const char* handle;
    const char* groups;
  } records[] = {
      {"LINE", "20", "100\nAcDbLine\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 11\n5.0\n 21\n0.0\n 31\n0.0\n"},
      {"CIRCLE", "21", "100\nAcDbCircle\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 40\n2.0\n"},
      {"TEXT", "22", "100\nAcDbText\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 40\n2.0\n  1\nplain\n100\nAcDbText\n"},
      {"LWPOLYLINE", "23", "100\nAcDbPolyline\n 90\n2\n 70\n0\n 10\n0.0\n 20\n0.0\n 10\n3.0\n 20\n3.0\n"},
      {"MTEXT", "24", "100\nAcDbMText\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 40\n2.0\n 41\n10.0\n  1\nplain\n"},
      {"POINT", "25", "100\nAcDbPoint\n 10\n1.0\n 20\n1.0\n 30\n0.0\n"},
      {"WIDGET", "26", "100\nAcDbWidget\n 10\n1.0\n 20\n1.0\n 30\n0.0\n"},
  };
  std::string text =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\n"
      "STYLE\n  5\n3\n 70\n1\n  0\nSTYLE\n  5\n4000000000000001\n330\n3\n100\nAcDbSymbolTableRecord\n100\n"
      "AcDbTextStyleTableRecord\n  2\nFar\n 70\n0\n 40\n0\n 41\n1\n 50\n0\n 71\n0\n 42\n2.5\n  3\ntxt\n  0\nENDTAB\n"
      "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  for (const auto& r : records)
    text += "  0\n" + std::string(r.kind) + "\n  5\n" + r.handle + "\n100\nAcDbEntity\n  8\n0\n" + r.groups + embedded +
            "1001\nACAD\n1000\nx\n";
  text += "  0\nENDSEC\n  0\nEOF\n";
  // What the model holds of each, as read and after the save.
  auto expectModel = [](ZcDbDatabase& db) {
    auto* line = OpenByHandle<ZcDbLine>(db, 0x20, ZcDb::kForRead);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->startPoint(), ZcGePoint3d(0, 0, 0));
    line->close();
    auto* circle = OpenByHandle<ZcDbCircle>(db, 0x21, ZcDb::kForRead);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->radius(), 2.0);
    EXPECT_EQ(circle->center(), ZcGePoint3d(1, 1, 0));
    circle->close();
    auto* t = OpenByHandle<ZcDbText>(db, 0x22, ZcDb::kForRead);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->textStringConst()), "plain");
    EXPECT_EQ(t->height(), 2.0);
    t->close();
    auto* polyline = OpenByHandle<ZcDbPolyline>(db, 0x23, ZcDb::kForRead);
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(polyline->numVerts(), 2u);
    EXPECT_FALSE(polyline->isClosed());
    polyline->close();
    auto* m = OpenByHandle<ZcDbMText>(db, 0x24, ZcDb::kForRead);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->contents().str(), std::string("plain"));
    EXPECT_EQ(m->width(), 10.0);
    EXPECT_EQ(m->location(), ZcGePoint3d(1, 1, 0));
    m->close();
  };
  std::unique_ptr<ZcDbDatabase> db = Open(text);
  ASSERT_NE(db, nullptr);
  expectModel(*db);
  ZcDbTextStyleTable* styles = nullptr;
  ASSERT_EQ(db->getTextStyleTable(styles, ZcDb::kForRead), Zcad::eOk);
  ZcDbObjectId far;
  ASSERT_EQ(styles->getAt("Far", far), Zcad::eOk);
  styles->close();
  char now[20];
  std::snprintf(now, sizeof now, "%llX", static_cast<unsigned long long>(far.handle().value()));
  ASSERT_NE(std::string(now), "4000000000000001");
  const std::string saidNow = embedded.substr(0, embedded.find("340\n") + 4) + now + "\n";
  for (const auto& r : records) {
    auto* e = OpenByHandle<ZcDbEntity>(*db, std::stoull(r.handle, nullptr, 16));
    ASSERT_NE(e, nullptr) << r.kind;
    ASSERT_EQ(e->setColorIndex(3), Zcad::eOk) << r.kind;
    e->close();
  }
  const std::string saved = Save(*db);
  for (const auto& r : records) {
    SCOPED_TRACE(r.kind);
    const size_t at = saved.find("  0\n" + std::string(r.kind) + "\n  5\n" + r.handle + "\n");
    ASSERT_NE(at, std::string::npos);
    const std::string record = saved.substr(at, saved.find("\n  0\n", at) + 1 - at);
    EXPECT_NE(record.find(" 62\n3\n"), std::string::npos) << record;
    EXPECT_NE(record.find(saidNow + "1001\nACAD\n"), std::string::npos) << record;
  }
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  expectModel(*again);
  EXPECT_EQ(Save(*again), saved);
}

// An embedded object that stands before a record's subclass markers runs
// to the record's end all the same: its markers are its own, no place of
// the record's. Unchanged, the record is saved as read; changed (an entity
// recoloured, a block's end beside an entity added to the block), it is
// written anew with its handle and owner first and the embedded object
// whole after its own groups, so that the owner is never read as the
// object's: the drawing saves the same again.
TEST(RecordsAsRead, AnEmbeddedObjectBeforeTheMarkersStaysAfterTheOwner) {
  const std::string embedded = "101\nEmbedded Object\n  8\nInside\n100\nAcDbEntity\n 62\n5\n";
  const std::string text =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n"
      "  2\nBLOCK_RECORD\n  5\n1\n 70\n1\n  0\nBLOCK_RECORD\n  5\n30\n330\n1\n100\nAcDbSymbolTableRecord\n100\n"
      "AcDbBlockTableRecord\n  2\nB\n  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n31\n"
      "330\n30\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockBegin\n  2\nB\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
      "  3\nB\n  1\n\n  0\nPOINT\n  5\n33\n330\n30\n" + embedded + "100\nAcDbPoint\n 10\n1.0\n 20\n1.0\n"
      " 30\n0.0\n  0\nENDBLK\n  5\n32\n330\n30\n" + embedded + "100\nAcDbBlockEnd\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\n40\n" + embedded + "100\nAcDbLine\n 10\n0.0\n 20\n0.0\n"
      " 30\n0.0\n 11\n5.0\n 21\n0.0\n 31\n0.0\n  0\nENDSEC\n  0\nEOF\n";
  // The record of a handle in a save, to the next record.
  auto record = [](const std::string& saved, const std::string& kind, const std::string& handle) {
    const size_t at = saved.find("  0\n" + kind + "\n  5\n" + handle + "\n");
    if (at == std::string::npos) return std::string();
    return saved.substr(at, saved.find("\n  0\n", at) + 1 - at);
  };
  {
    SCOPED_TRACE("unchanged");
    const std::string saved = SavedTwice(text);
    EXPECT_NE(saved.find("  0\nENDBLK\n  5\n32\n330\n30\n" + embedded + "100\nAcDbBlockEnd\n"), std::string::npos)
        << saved;
    // (The point as read: the layer in the object is the object's.)
    EXPECT_NE(saved.find("  0\nPOINT\n  5\n33\n330\n30\n" + embedded + "100\nAcDbPoint\n"), std::string::npos);
    EXPECT_NE(saved.find("  0\nLINE\n  5\n40\n330\n"), std::string::npos);
  }
  SCOPED_TRACE("changed");
  std::unique_ptr<ZcDbDatabase> db = Open(text);
  ASSERT_NE(db, nullptr);
  for (uint64_t handle : {0x33, 0x40}) {
    auto* e = OpenByHandle<ZcDbEntity>(*db, handle);
    ASSERT_NE(e, nullptr) << handle;
    ASSERT_EQ(e->setColorIndex(3), Zcad::eOk);
    e->close();
  }
  auto* block = OpenByHandle<ZcDbBlockTableRecord>(*db, 0x30);
  ASSERT_NE(block, nullptr);
  auto* added = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(1, 2, 0));
  ASSERT_EQ(block->appendZcDbEntity(added), Zcad::eOk);
  added->close();
  block->close();
  const std::string saved = Save(*db);
  const struct {
    const char* kind;
    const char* handle;
  } records[] = {{"ENDBLK", "32"}, {"POINT", "33"}, {"LINE", "40"}};
  for (const auto& r : records) {
    SCOPED_TRACE(r.kind);
    const std::string written = record(saved, r.kind, r.handle);
    ASSERT_NE(written, "") << saved;
    EXPECT_EQ(written.find("  5\n" + std::string(r.handle) + "\n330\n"), written.find("  5\n")) << written;
    // The embedded object whole, at the record's end.
    const std::string read = record(text, r.kind, r.handle);
    ASSERT_NE(written.find("101\n"), std::string::npos) << written;
    EXPECT_EQ(written.substr(written.find("101\n")), read.substr(read.find("101\n"))) << written;
  }
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), saved);
}

// A hatch or dimension the run changed is written in the host's narrower
// form, each narrowing named in a note.
TEST(RecordsAsRead, WhatAChangedRecordsFormNarrowsIsNoted) {
  std::unique_ptr<ZcDbDatabase> db = Open(Fixture("as-read-ezdxf.dxf"));
  ASSERT_NE(db, nullptr);
  for (uint64_t handle : {0x3F, 0x40, 0x56}) {
    auto* e = OpenByHandle<ZcDbEntity>(*db, handle);
    ASSERT_NE(e, nullptr) << handle;
    e->close();
  }
  std::vector<std::string> notes;
  const std::string saved = Save(*db, &notes);
  for (const char* note : {"elliptic and spline edges as polylines", "without the boundary objects",
                           "pattern's lines drawn anew", "two-line angular dimensions the run changed",
                           "dimensions the run changed are saved with a picture"})
    EXPECT_TRUE(Noted(notes, note)) << note;
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Save(*again), saved);
}

}  // namespace

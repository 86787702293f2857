// The module as the host loads it: every command from typed input with the
// tests' dialog library, the layer rules, cancelling at each stage, node
// numbering, the linked level pick and editing by double-click.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <iconv.h>
#include <sys/wait.h>

#include "framework/testing/failing_allocator.h"
#include "registry/FxSettings.h"
#include "grid_of_axes.h"
#include "session_fixture.h"
#include "symbols/KvxSymAxis.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymBreak.h"
#include "symbols/KvxSymGradeLevel.h"
#include "symbols/KvxSymJNode.h"
#include "symbols/KvxSymNote.h"
#include "symbols/KvxSymSection.h"
#include "symbols/KvxSymWeld.h"
#include "test_root.h"
#include "win/module.h"

extern "C" ZcRx::AppRetCode zcrxEntryPoint(ZcRx::AppMsgCode message, void* appId);

namespace {

const char kModuleKey[] = "Software\\DORVEK Software\\KVX\\modz11\\";

inline void ExpectPoint(const ZcGePoint3d& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

class QuorinSession : public HostSession {
 public:
  void SetUp() override {
    FxSettings().SetString(kModuleKey, "SYMEXP.DLL", KVX_TEST_DIALOGS, false);
    FxSettings().SetDword("", "RoundzLevel", 3);
    HostSession::SetUp();
    ASSERT_TRUE(session->LoadModule(KVX_QUORIN));
  }

  // The symbols of a class in model space, in the order they were added.
  template <class T>
  std::vector<T*> Symbols() {
    std::vector<T*> found;
    ZcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(zcdbOpenObject(space, Db()->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    for (ZcDbEntity* entity : space->entities())
      if (!entity->isErased() && entity->isA() == T::desc()) found.push_back(static_cast<T*>(entity));
    space->close();
    return found;
  }
  ZcDbEntity* LastEntity() {
    ZcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(zcdbOpenObject(space, Db()->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    ZcDbEntity* last = space->entities().empty() ? nullptr : space->entities().back();
    space->close();
    return last;
  }
  size_t EntityCount() {
    ZcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(zcdbOpenObject(space, Db()->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    size_t count = 0;
    for (ZcDbEntity* entity : space->entities()) count += entity->isErased() ? 0 : 1;
    space->close();
    return count;
  }
  static int Regens() { return kvx::host::GetDisplayCounts().regenerations; }
  // Runs the lines and tells how many regenerations they caused.
  int RunCounting(std::initializer_list<std::string> lines) {
    int before = Regens();
    Run(lines);
    return Regens() - before;
  }
  static std::string Choose(const std::string& answer) { return "dlg choose \"" + answer + "\""; }

  kvx::test::TestRoot root;
};

TEST_F(QuorinSession, LoadingRegistersEverythingAndUnloadingRemovesIt) {
  const char* names[] = {"ncsec", "ncbr",  "ncnote", "nclm",   "nczlm",  "ncnode",
                         "nccl",  "ncbnd", "ncweld", "ncwall", "nctable"};
  std::vector<std::string> group;
  for (ZcEdCommand* command : zcedRegCmds->commands())
    if (std::string(command->groupName()) == "KVX_SYMSERVICE") {
      group.push_back(command->globalName());
      EXPECT_EQ(kvx::Utf8ToUpper(command->globalName()), command->localName());
      EXPECT_EQ(command->commandFlags(), ZCRX_CMD_TRANSPARENT);
    }
  EXPECT_EQ(group, std::vector<std::string>(std::begin(names), std::end(names)));
  EXPECT_TRUE(zcrxServiceDictionary->has("KVX_SYMSERVICE"));
  EXPECT_EQ(zcedEditor->reactors().size(), 1u);
  EXPECT_FALSE(zcrxDynamicLinker->isApplicationLocked(KVX_QUORIN));
  EXPECT_TRUE(zcrxDynamicLinker->isAppMDIAware(KVX_QUORIN));
  for (const char* cls : {"KvxSymSection", "KvxSymBreak", "KvxSymNote", "KvxSymGradeLevel", "KvxSymJNode",
                          "KvxSymAxis", "KvxSymBound", "KvxSymWeld", "KvxSymWall", "KvxSymTable"}) {
    ZcRxClass* registered = ZcRxClass::cast(zcrxClassDictionary()->at(cls));
    ASSERT_NE(registered, nullptr) << cls;
    EXPECT_STREQ(registered->appName(), "KVX_SYMSERVICE");
  }
  EXPECT_EQ(zcrxClassDictionary()->at("KvxSymbol"), nullptr);
  EXPECT_EQ(zcrxEntryPoint(ZcRx::kLoadDwgMsg, nullptr), ZcRx::kRetOK);
  EXPECT_EQ(zcedRegCmds->commandCount(), 11);

  session.reset();  // closes the drawing, then unloads the module
  EXPECT_FALSE(zcrxServiceDictionary->has("KVX_SYMSERVICE"));
  EXPECT_FALSE(zcedRegCmds->hasGroup("KVX_SYMSERVICE"));
  EXPECT_TRUE(zcedEditor->reactors().empty());
  EXPECT_EQ(zcrxClassDictionary()->at("KvxSymSection"), nullptr);
  EXPECT_EQ(zcrxClassDictionary()->at("KvxSymTable"), nullptr);
}

// Each command with its dialog's answer and its picks, and what it leaves.
struct CommandCase {
  const char* command;
  std::string answer;
  std::vector<std::string> picks;
  std::function<void(QuorinSession&)> check;
};

TEST_F(QuorinSession, EveryCommandPlacesItsSymbolOnItsLayer) {
  FxSettings().SetDword("", "InfSym", 1);
  const CommandCase cases[] = {
      {"ncsec", "sub=102;caption=А;p1=8;sp1=0,0;sp2=0,0;sp3=0,0;layer=Сечения", {"0,0", "20,0", "^C", "40,10"},
       [](QuorinSession& t) {
         auto s = t.Symbols<KvxSymSection>();
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0]->GetSubty(), 102u);
         EXPECT_EQ(std::string(s[0]->GetCaption()), "А");
         EXPECT_EQ(std::string(s[0]->layer()), "Сечения");
         EXPECT_EQ(s[0]->GetSize()[2], 8.0);
         EXPECT_EQ(s[0]->GetBasePoints().size(), 3u);
       }},
      {"ncbr", "sub=203;p1=6", {"0,40", "0,60", "30,40"},
       [](QuorinSession& t) {
         auto s = t.Symbols<KvxSymBreak>();
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0]->GetSubty(), 203u);
         EXPECT_EQ(s[0]->GetSize(), 6.0);
         EXPECT_EQ(std::string(s[0]->layer()), "0");
         ExpectPoint(s[0]->GetBasePoints()[3], -std::sqrt(1300.0), 60.0);  // square to 1-2, as far from 2 as the pick
       }},
      {"nclm", "caption=-0.6;p1=3;sp2=0,0;sp3=0,0;layer=Отметки", {"60,0", "70,5", "99,8"},
       [](QuorinSession& t) {
         auto s = t.Symbols<KvxSymGradeLevel>();
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0]->GetSubty(), 301u);
         EXPECT_EQ(std::string(s[0]->GetCaption()), "-0.600");
         ExpectPoint(s[0]->GetBasePoints()[2], 70.0, 0.0);  // only X taken
         ExpectPoint(s[0]->GetBasePoints()[3], 70.0, 8.0);  // only Y taken
       }},
      {"ncnote", "type=401;caption=Надпись;p1=3;sp1=0,0;sp2=0,0;sp3=0,0;item1=7,строка", {"100,0", "110,10", "130,50"},
       [](QuorinSession& t) {
         auto s = t.Symbols<KvxSymNote>();
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0]->GetType(), 401u);
         EXPECT_EQ(s[0]->GetRecords(), (KvxNoteRecords{{1, "строка"}}));
         ExpectPoint(s[0]->GetBasePoints()[3], 130.0, 10.0);  // the shelf end moves along X only
       }},
      {"nccl", "type=801;p3=8;p11=2000;p12=30;item0=7,А,0,0;item1=7,Б,0,40;item2=4,1,0,0;item3=4,2,30,0;sp1=0,0",
       {"200,0"},
       [](QuorinSession& t) {
         auto s = t.Symbols<KvxSymAxis>();
         ASSERT_EQ(s.size(), 1u);
         EXPECT_EQ(s[0]->GetRecsAx().size(), 2u);
         ExpectPoint(s[0]->GetBasePoints()[1], 200.0, 0.0);
       }},
      {"ncbnd", "type=602;p1=5;sp1=0,0;sp2=0,0", {"0,100", "50,100", "50,140", ""},
       [](QuorinSession& t) {
         auto s = t.Symbols<KvxSymBound>();
         ASSERT_EQ(s.size(), 1u);
         EXPECT_TRUE(s[0]->IsTwoSide());
         EXPECT_EQ(s[0]->GetBasePoints().size(), 3u);  // Enter takes no new point
       }},
      {"ncweld", "type=701;sub=701;p1=2;sp1=0,0;sp2=0,0", {"100,100", "150,100", ""},
       [](QuorinSession& t) {
         auto s = t.Symbols<KvxSymWeld>();
         ASSERT_EQ(s.size(), 1u);
         EXPECT_TRUE(s[0]->IsPlant());
         EXPECT_EQ(s[0]->GetBasePoints().size(), 2u);  // Enter drops it
       }},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> lines = {c.command, Choose(c.answer)};
    lines.insert(lines.end(), c.picks.begin(), c.picks.end());
    int before = Regens();
    for (const std::string& line : lines) input.Push(line);
    session->Run();
    EXPECT_EQ(Regens() - before, 1);
    c.check(*this);
    // The placed symbol draws, on its layer.
    ZcDbEntity* last = LastEntity();
    ASSERT_NE(last, nullptr);
    kvx::host::GiRecorder recorder;
    recorder.drawEntity(last);
    ASSERT_FALSE(recorder.primitives().empty());
    EXPECT_EQ(recorder.primitives()[0].traits.layer, std::string(last->layer()));
  }
  EXPECT_EQ(Failures(), 0u);
  EXPECT_TRUE(InOrder(Transcript(), {"КОММЕНТАРИЙ: Для сложного разреза", "Укажите следующую точку(ESC - завершить):",
                                     "КОММЕНТАРИЙ: ESC | ENTER - завершение создания объекта"}));
  // The note's hint is for notes of more than three points only.
  EXPECT_EQ(Transcript().find("Для многоточ."), std::string::npos);
}

TEST_F(QuorinSession, CancellingAtAnyStageLeavesNothing) {
  const struct {
    std::vector<std::string> lines;
  } cases[] = {
      {{"ncsec", ""}},                                             // dialog cancelled
      {{"ncsec", Choose("sub=101;sp1=0,0;sp2=0,0;sp3=0,0"), "0,0", "^C"}},
      {{"ncbr", Choose("sub=201"), "0,0", "0,10", "^C"}},
      {{"nczlm", Choose("sub=302"), "^C"}},
      {{"nccl", Choose("type=801;item0=7,А,0,0;sp1=0,0"), "^C"}},
      {{"ncnote", Choose("type=401;sp1=0,0;sp2=0,0;sp3=0,0"), "^C"}},  // ESC ends the note, as any prompt
      {{"ncnote", Choose("type=401;sp1=0,0;sp2=0,0;sp3=0,0"), "5,5", ""}},  // and so does Enter
      {{"ncbnd", Choose("type=601;sp1=0,0;sp2=0,0"), "^C"}},      // cancelled on the first point
      {{"ncweld", Choose("type=701;sp1=0,0;sp2=0,0"), ""}},
      {{"ncwall", Choose("type=711;sp1=0,0;sp2=0,0"), "^C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines[0] + " " + c.lines[1]);
    int before = Regens();
    for (const std::string& line : c.lines) input.Push(line);
    session->Run();
    EXPECT_EQ(Regens(), before);
    EXPECT_EQ(EntityCount(), 0u);
  }
  EXPECT_EQ(Failures(), 0u);
  EXPECT_EQ(Transcript().find("КОММЕНТАРИЙ"), std::string::npos);  // no hints without "InfSym"
}

TEST_F(QuorinSession, WallIsTheWeldsRoad) {
  const std::string answer = Choose("type=731;sub=731;p1=2;p3=4;p4=2;sp1=0,0;sp2=0,0;layer=Швы");
  Run({"ncweld", answer, "0,0", "50,0", "", "ncwall", answer, "0,0", "50,0", ""});
  auto welds = Symbols<KvxSymWeld>();
  ASSERT_EQ(welds.size(), 2u);
  kvx::host::ItemFiler a, b;
  welds[0]->dwgOutFields(&a);
  welds[1]->dwgOutFields(&b);
  ASSERT_EQ(a.items().size(), b.items().size());
  for (size_t i = 0; i < a.items().size(); ++i) {
    EXPECT_EQ(a.items()[i].integer, b.items()[i].integer) << i;
    EXPECT_EQ(a.items()[i].text, b.items()[i].text) << i;
    EXPECT_EQ(a.items()[i].real[0], b.items()[i].real[0]) << i;
  }
}

TEST_F(QuorinSession, NodeMarksAreNumberedInSeries) {
  auto captions = [&] {
    std::vector<std::string> out;
    for (KvxSymJNode* node : Symbols<KvxSymJNode>()) out.push_back(std::string(node->GetCaption()));
    return out;
  };
  Run({"ncnode", Choose("caption=5"), "0,0", "20,0", "40,0", "^C"});
  EXPECT_EQ(captions(), (std::vector<std::string>{"5", "6", "7"}));
  EXPECT_NE(Transcript().find("JpntSymbol [type=0;sub=0;caption=1;"), std::string::npos);  // the first proposal
  Run({"ncnode", ""});  // dialog cancelled: the same number is proposed again
  Run({"ncnode", Choose(""), "^C"});  // confirmed, first placement cancelled
  Run({"ncnode", Choose("caption=А"), "0,50", "20,50", "^C"});
  EXPECT_TRUE(InOrder(Transcript(), {"caption=8;", "caption=8;", "caption=8;"}));
  EXPECT_EQ(captions(), (std::vector<std::string>{"5", "6", "7", "А", "1"}));
  Run({"ncnode", ""});
  EXPECT_TRUE(InOrder(Transcript(), {"caption=А", "JpntSymbol [type=0;sub=0;caption=2;"}));
}

TEST_F(QuorinSession, LinkedLevelMarkMeasuresFromThePickedMark) {
  Run({"nczlm", Choose("caption=0;p1=3;p2=3;p3=3;p4=3;p5=3;p6=3;p7=3"), "0,12.5"});
  EXPECT_EQ(Transcript().find("нулевым уровнем"), std::string::npos);  // "nczlm" never asks
  Run({"nclm", Choose("p1=3;p2=3;p3=3;p4=3;p5=3;p6=3;p7=3;p9=1;sp2=0,0;sp3=0,0"), "0,12.5", "", "100,20",
       "110,20", "110,25"});
  EXPECT_TRUE(InOrder(Transcript(), {"Укажите отметку с нулевым уровнем >", "Укажите позицию объекта"}));
  auto marks = Symbols<KvxSymGradeLevel>();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_TRUE(marks[1]->IsLinkedMark());
  EXPECT_EQ(marks[1]->GetZlevel(), 12.5);
  EXPECT_EQ(std::string(marks[1]->GetCaption()), "7.500");  // 20 − 12.5
}

TEST_F(QuorinSession, DoubleClickEditsEachSymbolThroughItsDialog) {
  Run({"ncsec", Choose("sub=101;caption=А;p1=8;sp1=0,0;sp2=0,0;sp3=0,0"), "0,0", "40,0", "40,10",
       "ncnode", Choose("caption=3"), "100,0", "^C",
       "nclm", Choose("caption=1.5;p1=3;p2=3;p3=3;p4=3;p5=3;p6=3;p7=3;sp2=0,0;sp3=0,0"), "60,0", "70,0", "70,5",
       "ncbnd", Choose("type=601;p1=5;sp1=0,0;sp2=0,0"), "0,100", "50,100", "",
       "ncbr", Choose("sub=201"), "200,0", "200,20", "230,0",
       "ncnote", Choose("type=401;caption=Н;p1=3;sp1=0,0;sp2=0,0;sp3=0,0;item1=7,а"), "300,0", "310,10", "330,10",
       "ncweld", Choose("type=701;sub=701;p1=2;sp1=0,0;sp2=0,0"), "400,0", "450,0", ""});
  ASSERT_EQ(Failures(), 0u);
  const struct {
    const char* click;
    const char* dialog;  // the dialog and what it was given
    const char* answer;
    std::function<void(QuorinSession&)> check;
  } cases[] = {
      {"-2,4", "SectionSymbol [type=0;sub=101;caption=А;", "caption=Б",
       [](QuorinSession& t) { EXPECT_EQ(std::string(t.Symbols<KvxSymSection>()[0]->GetCaption()), "Б"); }},
      {"100,0", "JpntSymbol [type=0;sub=0;caption=3;", "caption=15;type=2",
       [](QuorinSession& t) {
         EXPECT_EQ(std::string(t.Symbols<KvxSymJNode>()[0]->GetCaption()), "15");
         EXPECT_EQ(t.Symbols<KvxSymJNode>()[0]->GetType(), 2u);
       }},
      {"65,0", "LvlMrkSymbol [type=301;sub=301;caption=1.500;", "caption=2.25",
       [](QuorinSession& t) { EXPECT_EQ(std::string(t.Symbols<KvxSymGradeLevel>()[0]->GetCaption()), "2.250"); }},
      {"25,100", "BoundHatchSymbol [type=601;sub=0;caption=;", "type=603;p1=7",
       [](QuorinSession& t) { EXPECT_EQ(t.Symbols<KvxSymBound>()[0]->Width(), 7.0); }},
      {"200,10", "DivisionSymbol [type=201;sub=201;", "sub=204",
       [](QuorinSession& t) { EXPECT_EQ(t.Symbols<KvxSymBreak>()[0]->GetSubty(), 204u); }},
      {"305,5", "MrkCmmSymbol [type=401;sub=0;caption=Н;", "item2=7,б",
       [](QuorinSession& t) { EXPECT_EQ(t.Symbols<KvxSymNote>()[0]->GetRecords().size(), 2u); }},
      {"425,0", "WeldSymbol [type=701;sub=701;", "p1=3",
       [](QuorinSession& t) { EXPECT_EQ(t.Symbols<KvxSymWeld>()[0]->Width(), 3.0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    EXPECT_EQ(RunCounting({std::string("dblclick ") + c.click, Choose(c.answer)}), 1);
    EXPECT_NE(Transcript().find(c.dialog), std::string::npos);
    c.check(*this);
  }
  // A cancelled dialog changes nothing and regenerates nothing.
  EXPECT_EQ(RunCounting({"dblclick -2,4", ""}), 0);
  EXPECT_EQ(std::string(Symbols<KvxSymSection>()[0]->GetCaption()), "Б");
  // An empty spot and a host entity: nothing.
  Append(new ZcDbLine(ZcGePoint3d(300, 0, 0), ZcGePoint3d(310, 0, 0)));
  EXPECT_EQ(RunCounting({"dblclick 500,500", "dblclick 305,0"}), 0);
  EXPECT_EQ(Failures(), 0u);
}

// A confirmed edit puts the symbol on the layer its dialog's block names, as
// it gives it the block's colour (a layer the drawing lacks is added); a
// block that names none puts it on "0".
TEST_F(QuorinSession, AnEditPutsTheSymbolOnTheLayerItsDialogNames) {
  Run({"ncsec", Choose("sub=101;caption=А;p1=8;sp1=0,0;sp2=0,0;sp3=0,0;layer=Разрезы"), "0,0", "40,0", "40,10",
       "ncnode", Choose("caption=3;layer=Узлы"), "100,0", "^C",
       "nclm", Choose("caption=1.5;p1=3;p2=3;p3=3;p4=3;p5=3;p6=3;p7=3;sp2=0,0;sp3=0,0;layer=Отметки"), "60,0", "70,0",
       "70,5",
       "ncbnd", Choose("type=601;p1=5;sp1=0,0;sp2=0,0;layer=Границы"), "0,100", "50,100", "",
       "ncbr", Choose("sub=201;layer=Обрывы"), "200,0", "200,20", "230,0",
       "ncnote", Choose("type=401;caption=Н;p1=3;sp1=0,0;sp2=0,0;sp3=0,0;item1=7,а;layer=Выноски"), "300,0",
       "310,10", "330,10",
       "ncweld", Choose("type=701;sub=701;p1=2;sp1=0,0;sp2=0,0;layer=Сварка"), "400,0", "450,0", "",
       "nccl", Choose("type=801;p3=8;p11=2000;p12=30;item0=7,А,0,0;item1=7,Б,0,40;item2=4,1,0,0;item3=4,2,30,0;"
                      "sp1=0,0;layer=Оси"),
       "500,0"});
  ASSERT_EQ(Failures(), 0u);
  ASSERT_EQ(EntityCount(), 8u);
  const struct {
    const char* click;
    const char* layer;  // the dialog's answer
    int color;
  } cases[] = {{"-2,4", "Архив", 3},  {"100,0", "Архив", 4}, {"65,0", "Отметки-2", 5}, {"25,100", "Архив", 6},
               {"200,10", "Архив", 1}, {"305,5", "Архив", 2},  {"425,0", "", 30},         {"500,0", "Архив", 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.click);
    const std::string layer = *c.layer != '\0' ? c.layer : "0";
    EXPECT_EQ(RunCounting({std::string("dblclick ") + c.click,
                           Choose(std::string("layer=") + c.layer + ";color=" + std::to_string(c.color))}),
              1);
    ZcDbObjectId id;
    ZcDbLayerTable* layers = nullptr;
    ASSERT_EQ(Db()->getLayerTable(layers), Zcad::eOk);
    EXPECT_EQ(layers->getAt(layer.c_str(), id), Zcad::eOk);
    layers->close();
    size_t found = 0;
    ZcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(zcdbOpenObject(space, Db()->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    for (ZcDbEntity* entity : space->entities())
      if (entity->colorIndex() == c.color) {
        ++found;
        EXPECT_EQ(std::string(entity->layer()), layer) << entity->isA()->name();
      }
    space->close();
    EXPECT_EQ(found, 1u);
  }
  // A cancelled edit leaves the layer.
  EXPECT_EQ(RunCounting({"dblclick -2,4", ""}), 0);
  EXPECT_EQ(std::string(Symbols<KvxSymSection>()[0]->layer()), "Архив");
}

TEST_F(QuorinSession, EditWithoutADialogChangesNothing) {
  Run({"nclm", Choose("p9=1;sp2=0,0;sp3=0,0"), "^C", "0,0", "10,0", "10,5",
       "ncbr", Choose("sub=201"), "0,40", "0,60", "30,40",
       "ncnode", Choose("type=4;sub=5"), "100,0", "^C"});
  ASSERT_EQ(Symbols<KvxSymGradeLevel>().size(), 1u);
  FxSettings().SetString(kModuleKey, "SYMEXP.DLL", "/nonexistent/libtamsel.so", false);
  int regens = RunCounting({"dblclick 5,0", "dblclick 0,50", "dblclick 100,0"});
  EXPECT_EQ(regens, 0);
  EXPECT_TRUE(Symbols<KvxSymGradeLevel>()[0]->IsLinkedMark());
  EXPECT_FALSE(Symbols<KvxSymBreak>()[0]->IsFixed());
  EXPECT_EQ(Symbols<KvxSymJNode>()[0]->GetType(), 4u);
  EXPECT_NE(Transcript().find("Error on load library </nonexistent/libtamsel.so> : 126"), std::string::npos);
  // Each edit has failed, and so has a command that has no dialog to show.
  const std::string failed = "the double-click edit failed: Библиотека SYMEXP.DLL не загружена";
  EXPECT_EQ(session->Failures(), (std::vector<std::string>{"line 16: " + failed, "line 17: " + failed,
                                                           "line 18: " + failed}));
  Run({"ncsec"});
  EXPECT_EQ(session->Failures().back(), "line 19: Command NCSEC failed: Библиотека SYMEXP.DLL не загружена");
  EXPECT_TRUE(Symbols<KvxSymSection>().empty());
}

TEST_F(QuorinSession, AxisGridInExplodeStateBecomesPlainEntities) {
  const std::string grid = "type=801;p3=8;p11=2000;p12=30;item0=7,А,0,0;item1=7,Б,0,40;item2=4,1,0,0;item3=4,2,30,0";
  EXPECT_EQ(RunCounting({"nccl", Choose(grid + ";p15=1;sp1=0,0"), "0,0"}), 0);
  EXPECT_TRUE(Symbols<KvxSymAxis>().empty());
  EXPECT_GT(EntityCount(), 4u);

  // A placed grid edited with the explode mark stays a grid and keeps its
  // data through saving.
  Run({"nccl", Choose(grid + ";sp1=200,0@1")});
  ASSERT_EQ(Symbols<KvxSymAxis>().size(), 1u);
  Run({"dblclick 200,0", Choose("p15=1")});
  KvxSymAxis* placed = Symbols<KvxSymAxis>()[0];
  EXPECT_FALSE(placed->IsExplodeState());
  std::string file = root.Path() + "/grid.dxf";
  ASSERT_EQ(kvx::host::WriteDxfFile(Db(), file.c_str()), Zcad::eOk);
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> reopened = kvx::host::ReadDxfFile(file.c_str(), report);
  ASSERT_NE(reopened, nullptr) << report.error;
  kvx::host::OpenDocument(std::move(reopened), file);
  auto grids = Symbols<KvxSymAxis>();
  ASSERT_EQ(grids.size(), 1u);
  EXPECT_EQ(grids[0]->GetRecsNx().size(), 2u);
  EXPECT_EQ(grids[0]->SpacingsAx[1], 40.0);
}

// A grid with more axes in a family than its dialog takes is refused at the
// double-click by its counts, before it is copied or read into a block: the
// dialog library is not called, the user is told, and the grid stays as it
// was. The pick that finds it ends at the first primitive under the click,
// so the refusal of 100,000 axes allocates about as much as that of 501. A
// grid at the limit opens.
TEST_F(QuorinSession, AGridOfMoreAxesThanItsDialogTakesIsRefusedBeforeItIsRead) {
  const struct {
    int letters, digits;
    bool opens;
  } cases[] = {{100000, 2, false}, {2, 501, false}, {500, 500, true}};
  double x = 0.0;
  std::vector<long> allocations;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letters << " " << c.digits);
    x += 1e7;
    Append(kvx::symtest::GridOfAxes(c.letters, c.digits, ZcGePoint3d(x, 0, 0)));
    const size_t said = Transcript().size(), boxes = session->Driver()->Boxes().size();
    const std::string click = kvx::Format("dblclick %g,0", x);
    constexpr long kCounted = 1L << 40;  // counts allocations down, none fails
    kvx::testing::g_allocationsBeforeFailure = kCounted;
    const int regens = c.opens ? RunCounting({click, Choose("p1=7")}) : RunCounting({click});
    allocations.push_back(kCounted - kvx::testing::g_allocationsBeforeFailure);
    kvx::testing::g_allocationsBeforeFailure = -1;
    const std::string told = Transcript().substr(said);
    EXPECT_EQ(told.find("CoordLineSymbol [type=801") != std::string::npos, c.opens) << told.substr(0, 200);
    const auto& shown = session->Driver()->Boxes();
    std::vector<std::string> texts;
    for (size_t i = boxes; i < shown.size(); ++i) texts.push_back(shown[i].text);
    EXPECT_EQ(texts, c.opens ? std::vector<std::string>{}
                             : std::vector<std::string>{"В ряду сетки больше 500 осей: такую сетку диалог не открывает."});
    EXPECT_EQ(regens, c.opens ? 1 : 0);
    KvxSymAxis* placed = Symbols<KvxSymAxis>().back();
    EXPECT_EQ(placed->GetRecsAx().size(), static_cast<size_t>(c.letters));
    EXPECT_EQ(placed->GetRecsNx().size(), static_cast<size_t>(c.digits));
    EXPECT_EQ(placed->GetOlSize(), c.opens ? 7.0 : 5.0);
    // Each grid alone in the drawing.
    ZcDbEntity* gone = nullptr;
    ASSERT_EQ(zcdbOpenObject(gone, placed->objectId(), ZcDb::kForWrite), Zcad::eOk);
    gone->erase();
    gone->close();
  }
  // Buffers (the command line's text, the boxes shown) grow in one run and not
  // in the other: a few allocations either way, none for an axis.
  EXPECT_LT(allocations[0], 2 * allocations[1]) << allocations[0] << " " << allocations[1];
}

TEST_F(QuorinSession, TableCommandHandsTheEditorADocumentAndLeavesTheDrawingAlone) {
  FxSettings().SetString(kModuleKey, "SYMTBL.DLL", KVX_TABLE_EDITOR, false);
  EXPECT_EQ(RunCounting({"nctable", "dlg set 30101 \"1\"", "dlg set 30102 \"2\"", "dlg select 30104 \"1,2\"",
                         "dlg set 30105 \"Итого\"", "dlg ok"}),
            0);
  EXPECT_EQ(EntityCount(), 0u);
  EXPECT_EQ(GetModuleHandleA(KVX_TABLE_EDITOR), nullptr);

  // Without the editor's value the user is told, nothing else happens, and
  // the command has failed.
  FxSettings().SetString(kModuleKey, "SYMTBL.DLL", "", false);
  EXPECT_EQ(RunCounting({"NCTABLE"}), 0);
  EXPECT_NE(Transcript().find("конфигурация библиотек. #1"), std::string::npos);
  EXPECT_EQ(EntityCount(), 0u);
  EXPECT_EQ(session->Failures(),
            std::vector<std::string>{"line 7: Command NCTABLE failed: Библиотека SYMTBL.DLL не загружена"});
}

// A name as a drawing of code page 1251 spells it.
std::string Cp1251(const std::string& utf8) {
  iconv_t convert = iconv_open("CP1251", "UTF-8");
  std::string out(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  char* to = out.data();
  size_t left = utf8.size(), room = out.size();
  const size_t done = iconv(convert, &in, &left, &to, &room);
  iconv_close(convert);
  EXPECT_NE(done, static_cast<size_t>(-1)) << utf8;
  out.resize(out.size() - room);
  return out;
}

// Every symbol class files the host's entity data first, its layer and
// linetype with it. Where the module is not loaded the symbols are proxies,
// and a layer and a linetype are renamed there: by a program that keeps the
// proxies, in the records and in every entity's groups (8, 6), or by a
// plug-in through the host's library. Opened with the module, every symbol
// is on the renamed layer and linetype, its next save files them so, and
// nothing names the old ones again.
TEST_F(QuorinSession, EverySymbolClassFollowsARenameMadeWhereItsModuleWasNotLoaded) {
  {
    ZcDbLinetypeTable* linetypes = nullptr;
    ASSERT_EQ(Db()->getLinetypeTable(linetypes, ZcDb::kForWrite), Zcad::eOk);
    auto* axis = new ZcDbLinetypeTableRecord();
    axis->setName("OSEVAYA");
    ASSERT_EQ(linetypes->add(axis), Zcad::eOk);
    axis->close();
    linetypes->close();
  }
  const std::string traits = ";layer=Оси;ltype=OSEVAYA";
  Run({"ncsec", Choose("sub=101;caption=А;sp1=0,0;sp2=0,0;sp3=0,0" + traits), "0,0", "40,0", "40,10",
       "ncbr", Choose("sub=201" + traits), "200,0", "200,20", "230,0",
       "ncnote", Choose("type=401;caption=Н;sp1=0,0;sp2=0,0;sp3=0,0;item1=7,а" + traits), "300,0", "310,10",
       "330,10",
       "nclm", Choose("caption=1.5;sp2=0,0;sp3=0,0" + traits), "60,0", "70,0", "70,5",
       "ncnode", Choose("caption=3" + traits), "100,0", "^C",
       "nccl", Choose("type=801;p11=2000;item0=7,А,0,0;item1=7,Б,0,40;item2=4,1,0,0;sp1=0,0" + traits), "500,0",
       "ncbnd", Choose("type=601;p1=5;sp1=0,0;sp2=0,0" + traits), "0,100", "50,100", "",
       "ncweld", Choose("type=701;sub=701;sp1=0,0;sp2=0,0" + traits), "400,0", "450,0", ""});
  ASSERT_EQ(Failures(), 0u);
  // The two classes no command places: the wall and the table symbol.
  for (const char* name : {"KvxSymWall", "KvxSymTable"}) {
    ZcRxObject* made = ZcRxClass::cast(zcrxClassDictionary()->at(name))->create();
    auto* entity = ZcDbEntity::cast(made);
    ASSERT_NE(entity, nullptr) << name;
    entity->setDatabaseDefaults(Db());
    ASSERT_EQ(entity->setLayer("Оси"), Zcad::eOk);
    ASSERT_EQ(entity->setLinetype("OSEVAYA"), Zcad::eOk);
    Append(entity);
  }
  const std::set<std::string> classes = {"KvxSymSection", "KvxSymBreak", "KvxSymNote", "KvxSymGradeLevel",
                                         "KvxSymJNode",   "KvxSymAxis",  "KvxSymBound", "KvxSymWeld",
                                         "KvxSymWall",    "KvxSymTable"};
  // Each entity of model space: "class layer linetype".
  auto entities = [](ZcDbDatabase& db) {
    std::multiset<std::string> found;
    ZcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    for (ZcDbEntity* entity : space->entities())
      found.insert(std::string(entity->isA()->name()) + " " + entity->layer().GetString() + " " +
                   entity->linetype().GetString());
    space->close();
    return found;
  };
  auto expected = [&](const std::string& layer, const std::string& linetype) {
    std::multiset<std::string> all;
    for (const std::string& name : classes) all.insert(name + " " + layer + " " + linetype);
    return all;
  };
  ASSERT_EQ(entities(*Db()), expected("Оси", "OSEVAYA"));
  std::string saved, error;
  ASSERT_EQ(kvx::host::WriteDxf(Db(), saved, &error), Zcad::eOk) << error;
  ASSERT_NE(saved.find("$DWGCODEPAGE\n  3\nANSI_1251\n"), std::string::npos);

  // (a) The groups' names renamed as text, the filed items left as they are.
  std::string edited;
  {
    std::istringstream in(saved);
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
      const std::string trimmed = code.substr(code.find_first_not_of(' '));
      if ((trimmed == "2" || trimmed == "8") && value == Cp1251("Оси")) value = Cp1251("Оси_архив");
      if ((trimmed == "2" || trimmed == "6") && value == "OSEVAYA") value = Cp1251("OSEVAYA_АРХ");
      edited += code + "\n" + value + "\n";
    }
  }
  ASSERT_NE(edited.find("\n  1\n" + Cp1251("Оси") + "\n"), std::string::npos);  // the filed copies

  // (b) Opened without the module and renamed by the host's library.
  session.reset();
  ASSERT_EQ(zcrxClassDictionary()->at("KvxSymSection"), nullptr);
  std::string renamed;
  {
    kvx::host::DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> bare = kvx::host::ReadDxf(saved, report);
    ASSERT_NE(bare, nullptr) << report.error;
    auto rename = [](ZcDbObjectId table, const char* from, const char* to) {
      ZcDbSymbolTable* records = nullptr;
      ZcDbSymbolTableRecord* record = nullptr;
      ASSERT_EQ(zcdbOpenObject(records, table, ZcDb::kForRead), Zcad::eOk);
      ASSERT_EQ(records->getAt(from, record, ZcDb::kForWrite), Zcad::eOk);
      records->close();
      EXPECT_EQ(record->setName(to), Zcad::eOk);
      record->close();
    };
    rename(bare->layerTableId(), "Оси", "Оси_архив");
    rename(bare->linetypeTableId(), "OSEVAYA", "OSEVAYA_АРХ");
    const std::multiset<std::string> proxies = entities(*bare);
    EXPECT_EQ(proxies.size(), classes.size());
    for (const std::string& entity : proxies) EXPECT_EQ(entity, "ZcDbProxyEntity Оси_архив OSEVAYA_АРХ");
    ASSERT_EQ(kvx::host::WriteDxf(bare.get(), renamed, &error), Zcad::eOk) << error;
  }
  session = std::make_unique<kvx::host::Session>(input);
  ASSERT_TRUE(session->LoadModule(KVX_QUORIN));

  for (const std::string& text : {edited, renamed}) {
    SCOPED_TRACE(&text == &edited ? "renamed by a program that keeps proxies" : "renamed by a plug-in");
    kvx::host::DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> read = kvx::host::ReadDxf(text, report);
    ASSERT_NE(read, nullptr) << report.error;
    for (const std::string& note : report.notes) EXPECT_EQ(note.find("not defined"), std::string::npos) << note;
    EXPECT_EQ(entities(*read), expected("Оси_архив", "OSEVAYA_АРХ"));
    std::string again;
    ASSERT_EQ(kvx::host::WriteDxf(read.get(), again, &error), Zcad::eOk) << error;
    EXPECT_EQ(again.find("\n" + Cp1251("Оси") + "\n"), std::string::npos);
    EXPECT_EQ(again.find("\nOSEVAYA\n"), std::string::npos);
    std::unique_ptr<ZcDbDatabase> reread = kvx::host::ReadDxf(again, report);
    ASSERT_NE(reread, nullptr) << report.error;
    for (const std::string& note : report.notes) EXPECT_EQ(note.find("not defined"), std::string::npos) << note;
    EXPECT_EQ(entities(*reread), expected("Оси_архив", "OSEVAYA_АРХ"));
  }
}

TEST(QuorinProgram, DemoScriptPlacesEverySymbolInTheSavedDrawing) {
  kvx::test::TestRoot root;
  std::string build = std::filesystem::path(KVX_QUORIN).parent_path().parent_path().string();
  std::string source = KVX_SOURCE_DIR;
  std::string dxf = root.Path() + "/demo.dxf";
  std::string command = "KVX_SYMEXP=" + std::string(KVX_TEST_DIALOGS) + " " + source +
                        "/scripts/install-dev-config.sh " + build + " " + root.Path() + " >/dev/null && " +
                        KVX_HOST_PROGRAM + " --root " + root.Path() + " --script " + source +
                        "/symbols/commands/tests/testdialogs-demo.scr --save " + dxf + " --svg " + root.Path() +
                        "/demo.svg --graphics " + root.Path() + "/demo.jsonl >" + root.Path() + "/out.txt";
  ASSERT_EQ(std::system(command.c_str()), 0) << kvx::test::TestRoot::ReadFile(root.Path() + "/out.txt");
  std::string drawing = kvx::test::TestRoot::ReadFile(dxf);
  for (const char* name : {"KVXSYMSECTION", "KVXSYMBREAK", "KVXSYMGRADELEVEL", "KVXSYMNOTE", "KVXSYMJNODE",
                           "KVXSYMAXIS", "KVXSYMBOUND", "KVXSYMWELD"})
    EXPECT_NE(drawing.find(std::string("\n") + name + "\n"), std::string::npos) << name;
  // "nctable" took its dialog's lines from the script (a line nothing takes
  // fails the run) and left no table in the drawing.
  EXPECT_TRUE(InOrder(kvx::test::TestRoot::ReadFile(root.Path() + "/out.txt"),
                      {"nctable", "dlg set 30105 \"Итого\"", "dlg ok", "REGEN"}));
  EXPECT_EQ(drawing.find("KVXSYMTABLE"), std::string::npos);

  // Opened where the symbol module is not loaded, every symbol draws from the
  // graphics saved with it: the same picture, the same primitives, and the
  // ones another reader decodes from the file.
  std::string bare = root.Path() + "/bare";
  std::filesystem::create_directories(bare);
  command = std::string(KVX_HOST_PROGRAM) + " --root " + bare + " --open " + dxf + " --script /dev/null --svg " + bare +
            "/demo.svg --graphics " + bare + "/demo.jsonl >" + bare + "/out.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << kvx::test::TestRoot::ReadFile(bare + "/out.txt");
  EXPECT_EQ(kvx::test::TestRoot::ReadFile(bare + "/demo.svg"), kvx::test::TestRoot::ReadFile(root.Path() + "/demo.svg"));
  if (std::system("test -x /usr/bin/python3") != 0) return;
  command = "/usr/bin/python3 " + source + "/platform/host/tests/proxy_graphics_check.py " + dxf + " " + root.Path() +
            "/demo.jsonl " + bare + "/demo.jsonl >" + bare + "/check.txt 2>&1";
  int status = std::system(command.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return;  // ezdxf is not installed
  std::string check = kvx::test::TestRoot::ReadFile(bare + "/check.txt");
  ASSERT_EQ(status, 0) << check;
  for (const char* name : {"KVXSYMSECTION", "KVXSYMBREAK", "KVXSYMGRADELEVEL", "KVXSYMNOTE", "KVXSYMJNODE",
                           "KVXSYMAXIS", "KVXSYMBOUND", "KVXSYMWELD"})
    EXPECT_NE(check.find(std::string("\"") + name + "\""), std::string::npos) << name << " in " << check;
}

// A note of more than three points at the host's prompt, as a user places
// it: the first ESC ends multi-point mode and the placement goes on, which
// the line after it says instead of "*Cancel*"; from then on the prompt says
// that ESC drops the note, and it does, cancelled. A complex section's first
// ESC likewise ends its path and goes on. The note finished with its shelf is
// the drawing's only note, beside the section.
TEST(QuorinProgram, AMultiPointNotesPromptSaysWhatTheNextEscDoes) {
  kvx::test::TestRoot root;
  std::string build = std::filesystem::path(KVX_QUORIN).parent_path().parent_path().string();
  const std::string note = "ncnote\ndlg choose \"type=401;sp1=0,0;sp2=0,0;sp3=0,0;sp4=0,0\"\n0,0\n10,10\n20,20\n^C\n";
  const std::string section = "ncsec\ndlg choose \"sub=102;sp1=0,0;sp2=0,0;sp3=0,0\"\n100,0\n140,0\n^C\n150,10\n";
  const std::string script = root.Path() + "/notes.scr", dxf = root.Path() + "/notes.dxf";
  std::ofstream(script) << note << "30,20\n50,20\n" << note << "^C\n" << section;
  std::string command = "KVX_SYMEXP=" + std::string(KVX_TEST_DIALOGS) + " " + KVX_SOURCE_DIR +
                        "/scripts/install-dev-config.sh " + build + " " + root.Path() + " >/dev/null && " +
                        KVX_HOST_PROGRAM + " --root " + root.Path() + " --script " + script + " --save " + dxf + " >" +
                        root.Path() + "/out.txt 2>&1";
  const int status = std::system(command.c_str());
  const std::string out = kvx::test::TestRoot::ReadFile(root.Path() + "/out.txt");
  ASSERT_EQ(status, 0) << out;
  const std::string finish = "Укажите следующую точку(ESC - завершить):";
  const std::string drop = "Укажите следующую точку(ESC - отменить выноску):";
  const std::string ended =
      "^C\nМноготочечный ввод завершён, указанные точки сохранены: завершающая стадия - установка выноски\n" + drop;
  const std::string path =
      "^C\nВвод точек разреза завершён, указанные точки сохранены: завершающая стадия создания объекта\n" + finish;
  EXPECT_TRUE(InOrder(out, {finish + ended + "30,20", drop + "50,20", finish + ended + "^C\n*Cancel*\n",
                            finish + path + "150,10"}))
      << out;
  // Only the ESC that dropped the note cancelled anything.
  EXPECT_EQ(out.find("*Cancel*"), out.rfind("*Cancel*")) << out;
  // After a note's first ESC no prompt offers ESC to finish.
  const size_t second = out.find("ncnote", out.find(finish));
  ASSERT_NE(second, std::string::npos) << out;
  for (const std::string& part : {out.substr(0, second), out.substr(second, out.find("ncsec") - second)})
    EXPECT_EQ(part.find(finish, part.find("^C")), std::string::npos) << part;
  const std::string drawing = kvx::test::TestRoot::ReadFile(dxf);
  const size_t entities = drawing.find("\nENTITIES\n");
  ASSERT_NE(entities, std::string::npos) << "the drawing was not saved";
  const auto count = [&](const std::string& name) {
    size_t found = 0;
    for (size_t at = drawing.find(name, entities); at != std::string::npos && at < drawing.find("\nENDSEC", entities);
         at = drawing.find(name, at + 1))
      ++found;
    return found;
  };
  EXPECT_EQ(count("\nKVXSYMNOTE\n"), 1u) << out;
  EXPECT_EQ(count("\nKVXSYMSECTION\n"), 1u) << out;
}

}  // namespace

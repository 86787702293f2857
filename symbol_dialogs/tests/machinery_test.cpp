// The shared machinery: number display rules, the scale dialog and the
// loaders of the drafting-traits and settings libraries.
#include <dlfcn.h>

#include <fstream>

#include "fixture.h"
#include "format.h"
#include "dialogs/settings.h"
#include "traits/TraitsLibrary.h"
#include "scale.h"

namespace {

// Scales of 1 and above read "s : 1", and scales below 1 read "1 : 1/s": 0.4 gives 1 / 0.4 = 2.5,
// so "1 : 2.5", and 0.005 gives "1 : 200"; zero and negative scales give an empty caption.
TEST(FormatScaleCaption, WholeAndFractionalScalesEitherSideOfOne) {
  const struct {
    double scale;
    const char* caption;
  } cases[] = {{1.0, "1 : 1"},   {2.5, "2.5 : 1"}, {100.0, "100 : 1"}, {0.01, "1 : 100"}, {0.4, "1 : 2.5"},
               {0.005, "1 : 200"}, {0.0, ""},      {-3.0, ""}};
  for (const auto& c : cases) EXPECT_STREQ(FormatScaleCaption(c.scale), c.caption) << c.scale;
}

// Roundz gives the number of decimals, and 0 falls back to four: 12.3456 with 2 is "12.35" and
// with 0 stays "12.3456"; 7.0 with 3 keeps its trailing zeros as "7.000".
TEST_F(TamselTest, FormatRoundedValueTakesRoundzWithFourForNone) {
  const struct {
    DWORD roundz;
    double value;
    const char* text;
  } cases[] = {{0, 12.3456, "12.3456"}, {2, 12.3456, "12.35"}, {1, -0.05, "-0.1"}, {3, 7.0, "7.000"}};
  for (const auto& c : cases) {
    SetParam("Roundz", c.roundz);
    EXPECT_STREQ(FormatRoundedValue(c.value), c.text) << c.roundz;
  }
}

// Choosing n in list 12013 gives scale n, and in 12014 gives 1/n (200 gives 0.005); a later choice
// wins because it resets the other list to one. The first three cases write SymScl; unchecking
// 12116, confirming unchanged, cancelling or setting 0 return as shown and leave it empty.
TEST_F(TamselTest, ScaleDialogMakesTheOtherListOneAndStoresWhatItReturns) {
  const struct {
    double current;
    std::vector<const char*> lines;
    double scale;
    const char* stored;  // "SymScl" afterwards
  } cases[] = {
      {1.0, {"dlg select 12013 \"10\"", "dlg ok"}, 10.0, "10"},
      {1.0, {"dlg select 12014 \"200\"", "dlg ok"}, 0.005, "0.005"},
      {4.0, {"dlg select 12014 \"200\"", "dlg select 12013 \"2.5\"", "dlg ok"}, 2.5, "2.5"},
      {4.0, {"dlg uncheck 12116", "dlg select 12013 \"5\"", "dlg ok"}, 5.0, ""},
      {4.0, {"dlg ok"}, 4.0, ""},
      {4.0, {"dlg select 12013 \"10\"", "dlg cancel"}, 4.0, ""},
      {4.0, {"dlg set 12013 \"0\"", "dlg ok"}, 4.0, ""},
  };
  for (const auto& c : cases) {
    // Emptied before each case, so the value read afterwards comes from that case alone.
    FxSettings().SetString("", "SymScl", "", false);
    for (const char* line : c.lines) m_ui.QueueLine(line);
    CDialogScale dialog(nullptr);
    EXPECT_DOUBLE_EQ(dialog.RunScale(c.current), c.scale) << c.lines[0];
    EXPECT_STREQ(FxSettings().GetString(FxSettings::kParamsKey, "SymScl", "", false), c.stored) << c.lines[0];
  }
  EXPECT_TRUE(m_ui.Errors().empty());
}

// The default scale stored is the ratio chosen, read back as the same
// number by the next symbol (StoredDefaultScale), small and large: six
// decimals made 1 : 750000 read back as 1 : 1000000 and 1 : 3000 as 1 : 3003.
TEST_F(TamselTest, ScaleDialogStoresTheRatioChosenForTheNextSymbol) {
  const struct {
    const char* first;
    const char* second;
  } cases[] = {{"1", "750000"}, {"1", "600000"}, {"1", "300000"}, {"1", "3000"},  {"1", "1000000"}, {"1", "7"},
               {"1", "333333"}, {"1", "999983"}, {"1000000", "1"}, {"999999", "1"}, {"2.5", "1"},     {"7.3", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " : " + c.second);
    FxSettings().SetString("", "SymScl", "", false);
    // Choosing in one list makes the other "1".
    const bool small = std::string(c.first) == "1";
    const std::string chosen = kvx::Format("dlg set %d \"%s\"", small ? 12014 : 12013, small ? c.second : c.first);
    for (const std::string& line : {chosen, std::string("dlg ok")}) m_ui.QueueLine(line.c_str());
    CDialogScale dialog(nullptr);
    // Compared with EXPECT_EQ, not a tolerance: 1 / 750000 read back from SymScl must be the very
    // same double.
    const double ratio = std::stod(c.first) / std::stod(c.second);
    EXPECT_EQ(dialog.RunScale(1.0), ratio);
    EXPECT_EQ(StoredDefaultScale("SymScl"), ratio);
  }
  EXPECT_TRUE(m_ui.Errors().empty());
}

// A value of either list that is no number from 1 to 1000000 is refused with
// the message of a numeric field, the dialog stays open and nothing is
// stored; the value typed over it afterwards is taken.
TEST_F(TamselTest, ScaleDialogRefusesWhatIsNoScaleAndStaysOpen) {
  const char* const kNoNumber = "Введите число.";
  const char* const kRange = "Введите число от 1 до 1000000.";
  const struct {
    int list;
    const char* typed;
    const char* said;
  } cases[] = {
      {12013, "inf", kRange},   {12014, "1e-320", kRange}, {12013, "1e-320", kRange}, {12014, "1e308", kRange},
      {12013, "1,5", kNoNumber}, {12013, "abc", kNoNumber}, {12014, "nan", kNoNumber}, {12013, "5abc", kNoNumber},
      {12013, "-5", kRange},    {12014, "0", kRange},      {12014, "", kNoNumber},    {12013, "0.5", kRange},
      {12014, "1000001", kRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.list) + " \"" + c.typed + "\"");
    // SymScl starts at "3.000000", so a stored "4" or "0.25" shows that the second OK stored it.
    FxSettings().SetString("", "SymScl", "3.000000", false);
    m_ui.ClearLog();
    // An empty list is typed only beside a value (both empty is no change).
    if (*c.typed == '\0') m_ui.QueueLine("dlg select 12013 \"10\"");
    // Each case queues the bad value and an OK (refused, one box), then 4 in the same list and OK
    // again; 4 in 12013 gives scale 4, and in 12014 gives 1/4 = 0.25, which is what SymScl then
    // holds.
    const std::string typed = kvx::Format("dlg set %d \"%s\"", c.list, c.typed);
    const std::string fixed = kvx::Format("dlg set %d \"4\"", c.list);
    for (const std::string& line : {typed, std::string("dlg ok"), fixed, std::string("dlg ok")})
      m_ui.QueueLine(line.c_str());
    CDialogScale dialog(nullptr);
    const double scale = dialog.RunScale(2.0);
    // Exactly one box per case: the refusal is told once, and the accepted 4 raises none.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.said});
    // Still open after the refusal: the value typed next is the one taken.
    EXPECT_DOUBLE_EQ(scale, c.list == 12013 ? 4.0 : 0.25);
    EXPECT_STREQ(FxSettings().GetString(FxSettings::kParamsKey, "SymScl", "", false),
                 c.list == 12013 ? "4" : "0.25");
    EXPECT_TRUE(m_ui.Errors().empty());
  }
}

// A dialog left with a refused value stores nothing and keeps the scale.
TEST_F(TamselTest, ScaleDialogCancelledAfterARefusalKeepsTheScale) {
  // The refused "inf" keeps the dialog open; the cancel then returns the current 2.0, and SymScl
  // stays "3.000000".
  FxSettings().SetString("", "SymScl", "3.000000", false);
  for (const char* line : {"dlg set 12013 \"inf\"", "dlg ok", "dlg cancel"}) m_ui.QueueLine(line);
  CDialogScale dialog(nullptr);
  EXPECT_DOUBLE_EQ(dialog.RunScale(2.0), 2.0);
  EXPECT_STREQ(FxSettings().GetString(FxSettings::kParamsKey, "SymScl", "", false), "3.000000");
}

TEST_F(TamselTest, ScaleDialogShowsTheCurrentScaleAndItsLists) {
  // Only "dlg show" is queued, so each run prints its dialog; the caption for 0.01 reads " 1:
  // 100.0 " and for 4.0 reads " 4.0 : 1 ", a format unlike FormatScaleCaption's.
  for (double current : {0.01, 4.0}) {
    m_ui.ClearLog();
    m_ui.QueueLine("dlg show");
    CDialogScale dialog(nullptr);
    dialog.RunScale(current);
    const std::string shown = Shown();
    EXPECT_NE(shown.find(current < 1 ? "\" 1: 100.0 \"" : "\" 4.0 : 1 \""), std::string::npos) << shown;
  }
  CDialogScale dialog(nullptr);
  m_ui.QueueLine("dlg ok");
  dialog.RunScale(1.0);
  // After RunScale returns, the member control m_first holds no window.
  EXPECT_EQ(dialog.m_first.GetSafeHwnd(), nullptr);
}

TEST_F(TamselTest, TraitsLibraryLoadsDefaultsOfTheTypeOnly) {
  GEOTYPE_DEFINITION::TGeoBlock block;
  block.SetParam(99, 1.0);
  // A block of type 0 has no defaults: the call fails and leaves parameter 99 as set.
  EXPECT_FALSE(TraitsLibrary().LoadDefaults(&block));  // type 0
  EXPECT_EQ(block.GetParam(99), 1.0);

  block.SetType(201);
  // Type 201 loads, after which the block holds three parameters, parameter 3 being 0.05, and its
  // layer; no box is shown.
  EXPECT_TRUE(TraitsLibrary().LoadDefaults(&block));
  EXPECT_EQ(block.GetParamMap()->GetCount(), 3);
  EXPECT_EQ(block.GetParam(3), 0.05);
  EXPECT_STREQ(block.GetTraits()->GetLayerName(), "Обрывы");
  EXPECT_TRUE(m_ui.Boxes().empty());
}

TEST_F(TamselTest, TraitsLibraryLeavesAModuleLoadedByOthersLoaded) {
  // The test takes its own handle first, so the library is already loaded by others when
  // TraitsLibrary uses it.
  void* mine = dlopen(KVX_SYLVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(TraitsLibrary().GetColorFromDB(3), 0);
  // A successful RTLD_NOLOAD dlopen also takes a reference, so two dlclose calls follow, one for
  // mine and one for this handle; the last check then finds the module unloaded, so TraitsLibrary
  // kept no reference of its own.
  EXPECT_NE(dlopen(KVX_SYLVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD), nullptr);
  dlclose(mine);
  dlclose(mine);
  EXPECT_EQ(dlopen(KVX_SYLVOR_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD), nullptr);
}

TEST_F(TamselTest, MissingLibrariesAreNamedToTheUser) {
  // With SYLDB's path emptied, both loaders fail, each with its own box, in this order.
  FxSettings().SetString(FxSettings::kModuleKey, "SYLDB", "", false);
  GEOTYPE_DEFINITION::TGeoBlock block;
  block.SetType(201);
  EXPECT_FALSE(TraitsLibrary().LoadDefaults(&block));
  SettingsLibrary().ShowSettingsDialog(nullptr, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - "
                            "конфигурация библиотек. #2",
                            "Не найдена запись пути к библиотеке настроек"}));

  // A registered traits library that is missing, that is no library, or that
  // lacks the export: each is told, and the call answers its neutral value.
  const std::string missing = m_dir.File("missing.so"), broken = m_dir.File("broken.so");
  // A text file, so the loader finds a file that is not a library.
  std::ofstream(broken) << "not a library\n";
  const char kSee[] = ". См. <Проблемы установки> - конфигурация библиотек.";
  const struct {
    std::string path, text;
  } cases[] = {
      {missing, "Не загружается библиотека <" + missing + "> (код 126: No such file or directory)" + kSee},
      {broken, "Не загружается библиотека <" + broken + "> (код 193: it is no ELF object)" + kSee},
      {KVX_TAMSEL_LIBRARY, std::string("В библиотеке <") + KVX_TAMSEL_LIBRARY + "> нет функции \"GetColorFromDB\"" + kSee},
  };
  for (const auto& c : cases) {
    SetModule("SYLDB", c.path);
    // Cleared so that BoxTexts holds only this case's box; GetColorFromDB answers 0 in each case.
    m_ui.ClearLog();
    EXPECT_EQ(TraitsLibrary().GetColorFromDB(3), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
  }
  // WENCFG.DLL points at a file never written, while SYLDB gets the real library back, so the
  // single box is the settings library's loading error.
  SetModule("WENCFG.DLL", m_dir.File("wendra.so"));
  m_ui.ClearLog();
  SetModule("SYLDB", KVX_SYLVOR_LIBRARY);
  SettingsLibrary().ShowSettingsDialog(nullptr, 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Ошибка загрузки библиотеки настроек: код 126 (No such file or directory)"});
}

}  // namespace

// The registry pages: the user interface, the database files and the
// scaling, each loaded from the registry, edited and saved.
#include "fixture.h"

namespace {

constexpr const char* kSelectUi = "dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"";
constexpr const char* kSelectFiles = "dlg select 12007 \"Общие настройки приложения/Файлы\"";
constexpr const char* kSelectScaling =
    "dlg select 12007 \"Параметры объектов из базы данных/Масштабирование обозначений размеров и символов\"";

TEST_F(WendraTest, UserInterfacePageShowsTheStoredValues) {
  const struct {
    bool stored;
    const char* font;
    const char* roundz;
    const char* level;
    int infView;
    int infSym;
  } cases[] = {{true, "GOST A", "4", "2", BST_CHECKED, BST_UNCHECKED}, {false, "", "0", "0", BST_UNCHECKED, BST_UNCHECKED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    if (c.stored) {
      SetText("DocUIFont", "GOST A");
      SetParam("Roundz", 4);
      SetParam("RoundzLevel", 2);
      SetParam("InfView", 1);
      SetParam("InfSym", 0);
    }
    Answer({kSelectUi});
    Check([&](HWND d) {
      EXPECT_EQ(Text(d, 12032), c.font);
      EXPECT_EQ(Text(d, 12022), c.roundz);
      EXPECT_EQ(Text(d, 12023), c.level);
      EXPECT_EQ(Checked(d, 12034), c.infView);
      EXPECT_EQ(Checked(d, 12044), c.infSym);
      // The hints on dialogs and the tooltip time cannot be edited.
      EXPECT_FALSE(Enabled(d, 12034));
      EXPECT_FALSE(Enabled(d, 12025));
      EXPECT_FALSE(Enabled(d, 12026));
      EXPECT_FALSE(Enabled(d, 12006));
    });
    RunDialog();
    EXPECT_TRUE(m_ui.Errors().empty());
    for (const char* name : {"DocUIFont", "Roundz", "RoundzLevel", "InfView", "InfSym"}) DeleteParam(name);
  }
}

// Only a whole number from 0 to 9 is written. Any other text is refused with
// a message when Save is pressed: the page stays open with what was typed and
// nothing is stored; "Закрыть" then leaves the dialog open too.
TEST_F(WendraTest, UserInterfacePageSavesOnlyRoundingsFromZeroToNine) {
  const struct {
    const char* typed;
    int stored;  // -1: refused
  } cases[] = {{"9", 9},   {"0", 0},           {" 7 ", 7},    {"10", -1}, {"12", -1},  {"-1", -1},
               {"abc", -1}, {"4294967301", -1}, {"1e1", -1},  {"5abc", -1}, {"７", -1}, {"", -1},
               {"5.0", -1}, {"+5", -1},         {"0x5", -1}, {"2147483647", -1}};
  for (int field : {12022, 12023}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(field) + " \"" + c.typed + "\"");
      SetParam("Roundz", 4);
      SetParam("RoundzLevel", 3);
      m_ui.ClearLog();
      const std::string set = kvx::Format("dlg set %d \"%s\"", field, c.typed);
      Answer({kSelectUi, set.c_str(), "dlg click 12006"});
      Check([&](HWND d) {
        EXPECT_EQ(Text(d, field), c.typed);
        // Refused: the page is still the one shown and still holds a change.
        EXPECT_TRUE(Visible(d, field));
        EXPECT_EQ(SetupOf(d).IsChanged(), c.stored < 0);
      });
      if (c.stored < 0) {
        Answer({"dlg click 8"});  // "Закрыть", the save asked for: refused again
        Check([&](HWND d) { EXPECT_TRUE(Visible(d, field)); });
        Answer({"dlg cancel"});
      }
      RunDialog();
      const DWORD roundz = field == 12022 && c.stored >= 0 ? static_cast<DWORD>(c.stored) : 4;
      const DWORD level = field == 12023 && c.stored >= 0 ? static_cast<DWORD>(c.stored) : 3;
      EXPECT_EQ(ParamDword("Roundz"), roundz);
      EXPECT_EQ(ParamDword("RoundzLevel"), level);
      const std::vector<std::string> boxes = BoxTexts();
      if (c.stored >= 0) {
        EXPECT_TRUE(boxes.empty());
      } else {
        const std::string said =
            kvx::Format("Количество знаков после запятой %s: «%s» не является целым числом от 0 до 9.",
                        field == 12022 ? "в общих диалогах интерфейса" : "для символов чертежа и их диалогов", c.typed);
        // Refused on Save; "Закрыть" asks, and refuses again.
        EXPECT_EQ(boxes, (std::vector<std::string>{said, "Данные не сохранены. Сохранить?", said}));
      }
      EXPECT_TRUE(m_ui.Errors().empty());
    }
  }
}

// An arrow moves the rounding by the control's step (up adds one) and shows it.
TEST_F(WendraTest, UserInterfacePageArrowsStepTheRoundings) {
  SetParam("Roundz", 3);
  SetParam("RoundzLevel", 3);
  Answer({kSelectUi, "dlg spin 12021 up 2", "dlg spin 12024 down"});
  Check([](HWND d) {
    EXPECT_EQ(Text(d, 12022), "5");
    EXPECT_EQ(Text(d, 12023), "2");
    EXPECT_TRUE(Enabled(d, 12006));
  });
  Answer({"dlg click 12006"});
  RunDialog();
  EXPECT_EQ(ParamDword("Roundz"), 5u);
  EXPECT_EQ(ParamDword("RoundzLevel"), 2u);
}

TEST_F(WendraTest, UserInterfacePageTakesTheFontsFaceNameAndTheHints) {
  SetParam("InfSym", 1);
  Answer({kSelectUi, "dlg click 12028", "dlg choose \"GOST B\"", "dlg click 12044", "dlg click 12006"});
  Check([](HWND d) { EXPECT_EQ(Text(d, 12032), "GOST B"); });
  // A font dialog closed with Cancel changes nothing.
  Answer({"dlg click 12028"});
  Check([](HWND d) {
    EXPECT_EQ(Text(d, 12032), "GOST B");
    EXPECT_FALSE(SetupOf(d).IsChanged());
  });
  RunDialog();
  EXPECT_EQ(Param("DocUIFont"), "GOST B");
  EXPECT_EQ(ParamDword("InfSym"), 0u);
  EXPECT_EQ(ParamDword("InfView"), 0u);
}

TEST_F(WendraTest, UserInterfacePageWritesNoEmptyFontName) {
  Answer({kSelectUi, "dlg check 12044", "dlg click 12006"});
  RunDialog();
  EXPECT_EQ(Param("DocUIFont"), "(none)");
  EXPECT_EQ(ParamDword("InfSym"), 1u);
}

// Paths are stored as typed: quotes and SQL text are no more than text.
TEST_F(WendraTest, FilesPageShowsAndStoresTheDatabasePaths) {
  const std::string arm = Module("ARM"), user = Module("USDB");
  const std::string typed = "D:\\Base\\o'brien'; DROP TABLE a210; --.db";
  Answer({kSelectFiles});
  Check([&](HWND d) {
    EXPECT_EQ(Text(d, 12043), arm);
    EXPECT_EQ(Text(d, 12038), Module("GBASES"));
    EXPECT_EQ(Text(d, 12039), user);
    EXPECT_FALSE(Enabled(d, 12006));
  });
  const std::string set = "dlg set 12038 \"" + std::string("D:\\\\Base\\\\o'brien'; DROP TABLE a210; --.db") + "\"";
  Answer({set.c_str(), "dlg click 12006"});
  RunDialog();
  EXPECT_EQ(Module("GBASES"), typed);
  EXPECT_EQ(Module("ARM"), arm);
  EXPECT_EQ(Module("USDB"), user);
}

// Odd texts in the path fields: each is stored as the field shows it, and a
// later reading of the registry (the hive read again from its file) gives
// it back, which the page then shows again.
TEST_F(WendraTest, FilesPageStoresOddTextsAsShownAndReadsThemBack) {
  const std::string values[] = {"",         "0",   "-0",  "-5",         "1e308",
                                "1e-320",   "nan", "inf", "1,5",        "2147483648",
                                "9223372036854775808", std::string(100 * 1024, 'x'), "a\tb\x01\x7f" "c\\d\"e"};
  const struct {
    int field;
    const char* value;
  } fields[] = {{12043, "ARM"}, {12038, "GBASES"}, {12039, "USDB"}};
  for (const auto& f : fields) {
    for (const std::string& value : values) {
      SCOPED_TRACE(std::string(f.value) + " " + value.substr(0, 20));
      std::string quoted;
      for (char c : value) quoted += c == '"' || c == '\\' ? std::string("\\") + c : c == '\t' ? "\\t" : std::string(1, c);
      const std::string set = "dlg set " + std::to_string(f.field) + " \"" + quoted + "\"";
      std::string shown = "(not shown)";
      Answer({kSelectFiles, set.c_str()});
      Check([&](HWND d) { shown = Text(d, f.field); });
      Answer({"dlg click 12006"});
      RunDialog();
      EXPECT_EQ(shown, value);
      kvx::ResetRegistry();
      EXPECT_EQ(Module(f.value), shown);
      Answer({kSelectFiles});
      Check([&](HWND d) { EXPECT_EQ(Text(d, f.field), shown); });
      RunDialog();
      EXPECT_TRUE(BoxTexts().empty());
    }
  }
}

TEST_F(WendraTest, FilesPageBrowsesForTheFolderOfEachDatabase) {
  const std::string folder = m_dir.Path();
  const struct {
    int button;
    int field;
    const char* value;
    const char* file;
  } cases[] = {{12040, 12043, "ARM", "arm.db"}, {12041, 12038, "GBASES", "gbases.db"}, {12042, 12039, "USDB", "user.db"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string click = "dlg click " + std::to_string(c.button);
    const std::string choose = "dlg choose \"" + folder + "\"";
    Answer({kSelectFiles, click.c_str(), choose.c_str()});
    Check([&](HWND d) {
      EXPECT_EQ(Text(d, c.field), folder + "\\" + c.file);
      EXPECT_TRUE(Enabled(d, 12006));
    });
    // Cancel in the folder browser changes nothing.
    Answer({click.c_str(), "dlg click 12006"});
    RunDialog();
    EXPECT_EQ(Module(c.value), folder + "\\" + c.file);
  }
}

// The scaling page shows its numbers with "Roundz" decimals when
// they hold the number, else as the shortest text that does; a missing
// scale shows the text of the field above it.
TEST_F(WendraTest, ScalingPageFormatsWithRoundzDecimals) {
  const struct {
    DWORD roundz;  // ~0u: missing
    const char* dimscale;
    const char* scl;
    const char* symScl;
    const char* shown[3];
  } cases[] = {
      {4, "1.000", "2", "0.5", {"1.0000", "2.0000", "0.5000"}},
      {~0u, "2.25", "3", "4", {"2.25", "3", "4"}},
      {2, "0.025", "0.0125", "0.013333333333333334", {"0.025", "0.0125", "0.013333333333333334"}},
      {2, "2", nullptr, nullptr, {"2.00", "2.00", "2.00"}},
      {2, nullptr, nullptr, "7", {"0.00", "0.00", "7.00"}},
      // Beyond any sensible rounding: ten decimals, not an absurd precision.
      {0xFFFFFFFEu, "1", "1", "1", {"1.0000000000", "1.0000000000", "1.0000000000"}},
      // What the fields would refuse reads as missing.
      {2, "inf", "3", "inf", {"0.00", "3.00", "3.00"}},
      {2, "1.5", "1e308", "nan", {"1.50", "1.50", "1.50"}},
      {2, "2", "1,5", "abc", {"2.00", "2.00", "2.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.roundz);
    if (c.roundz == ~0u)
      DeleteParam("Roundz");
    else
      SetParam("Roundz", c.roundz);
    const char* names[] = {"DDIMSCALE", "Scl", "SymScl"};
    const char* values[] = {c.dimscale, c.scl, c.symScl};
    for (int i = 0; i < 3; ++i) {
      DeleteParam(names[i]);
      if (values[i] != nullptr) SetText(names[i], values[i]);
    }
    Answer({kSelectScaling});
    Check([&](HWND d) {
      EXPECT_EQ(Text(d, 12026), c.shown[0]);
      EXPECT_EQ(Text(d, 12027), c.shown[1]);
      EXPECT_EQ(Text(d, 12028), c.shown[2]);
    });
    // A save writes only what the user changed: the scales stay as stored
    // (or missing), however they are shown.
    Answer({"dlg click 12024", "dlg click 12006"});
    RunDialog();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Param(names[i]), values[i] != nullptr ? values[i] : "(none)") << names[i];
    EXPECT_EQ(ParamDword("SzDscale"), 1u);
    DeleteParam("SzDscale");
  }
}

// A scale the page shows in place of a missing or unreadable one (the field
// above's) is stored once the user types in its field, even the number
// shown: its readers take another for it. Left alone, it is not stored.
TEST_F(WendraTest, ScalingPageStoresAScaleTypedOverAStandIn) {
  const struct {
    const char* stored;  // "Scl"; null: missing
    const char* typed;   // null: the field left alone
    const char* after;
  } cases[] = {{nullptr, "2", "2.00"}, {"inf", "2", "2.00"}, {"1e39", "2.5", "2.50"}, {nullptr, nullptr, "(none)"},
               {"inf", nullptr, "inf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " " + (c.typed ? c.typed : "(none)"));
    SetParam("Roundz", 2);
    SetText("DDIMSCALE", "2");
    DeleteParam("Scl");
    if (c.stored != nullptr) SetText("Scl", c.stored);
    m_ui.Line(kSelectScaling);
    Check([](HWND d) { EXPECT_EQ(Text(d, 12027), "2.00"); });
    if (c.typed != nullptr) m_ui.Line(std::string("dlg set 12027 \"") + c.typed + "\"");
    Answer({"dlg set 12026 \"3\"", "dlg click 12006"});
    RunDialog();
    EXPECT_EQ(Param("Scl"), c.after);
    EXPECT_EQ(Param("DDIMSCALE"), "3.00");
  }
}

// The default scales of dimensions, objects and symbols take what the scale
// dialogs take, 1 : 1000000 to 1000000 : 1, as typed: the field refuses a
// typed value beyond 1000000 (and keeps what it held), the save one below
// 1 : 1000000. A stored one beyond them reads as missing.
TEST_F(WendraTest, ScalingPageTakesTheDefaultScalesTheScaleDialogsTake) {
  const struct {
    DWORD roundz;
    const char* typed;
    const char* box;     // null: taken
    const char* stored;  // the value afterwards (a refused save stores nothing)
  } cases[] = {
      {2, "2000000", "Введите число от 0 до 1000000.", "3"},
      {2, "1e39", "Введите число от 0 до 1000000.", "3"},
      {2, "-1", "Введите число от 0 до 1000000.", "3"},
      {2, "inf", "Введите число от 0 до 1000000.", "3"},
      {2, "1000000", nullptr, "1000000.00"},
      {6, "0.000001", nullptr, "0.000001"},
      {7, "0.0000005", "«0.0000005» не является масштабом от 0.000001 до 1000000.", "3"},
      {6, "0.0000001", "«0.0000001» не является масштабом от 0.000001 до 1000000.", "3"},
      {6, "1000001", "Введите число от 0 до 1000000.", "3"},
      {6, "3e38", "Введите число от 0 до 1000000.", "3"},
      {0, "2147483648", "Введите число от 0 до 1000000.", "3"},
      // The rounding is for reading lengths: a scale is kept as typed.
      {2, "0.025", nullptr, "0.025"},
      {0, "0.4", nullptr, "0.4"},
  };
  for (const char* name : {"DDIMSCALE", "Scl", "SymScl"}) {
    const int field = std::string(name) == "DDIMSCALE" ? 12026 : std::string(name) == "Scl" ? 12027 : 12028;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(name) + " " + c.typed);
      m_ui.ClearLog();
      SetParam("Roundz", c.roundz);
      SetText("DDIMSCALE", "3");
      SetText("Scl", "3");
      SetText("SymScl", "3");
      m_ui.Line(kSelectScaling);
      m_ui.Line("dlg set " + std::to_string(field) + " \"" + c.typed + "\"");
      Answer({"dlg click 12006"});
      RunDialog();
      const std::vector<std::string> boxes = BoxTexts();
      if (c.box == nullptr) {
        EXPECT_TRUE(boxes.empty()) << boxes[0];
      } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
      }
      EXPECT_EQ(Param(name), c.stored);
    }
  }
  // Stored beyond them: missing, so the field shows the one above it.
  SetParam("Roundz", 1);
  SetText("DDIMSCALE", "3");
  SetText("Scl", "1e39");
  SetText("SymScl", "2000000");
  Answer({kSelectScaling});
  Check([](HWND d) {
    EXPECT_EQ(Text(d, 12027), "3.0");
    EXPECT_EQ(Text(d, 12028), "3.0");
  });
  RunDialog();
  SetText("DDIMSCALE", "3e38");
  Answer({kSelectScaling});
  Check([](HWND d) { EXPECT_EQ(Text(d, 12026), "0.0"); });
  RunDialog();
}

TEST_F(WendraTest, ScalingPageRadioButtonsChooseTheScaling) {
  SetParam("Roundz", 3);
  for (DWORD stored : {0u, 1u}) {
    SCOPED_TRACE(stored);
    SetParam("SzDscale", stored);
    Answer({kSelectScaling});
    Check([&](HWND d) {
      EXPECT_EQ(Checked(d, 12024), stored != 0 ? BST_CHECKED : BST_UNCHECKED);
      EXPECT_EQ(Checked(d, 12025), stored != 0 ? BST_UNCHECKED : BST_CHECKED);
    });
    RunDialog();
  }
  Answer({kSelectScaling, "dlg click 12025"});
  Check([](HWND d) {
    EXPECT_EQ(Checked(d, 12024), BST_UNCHECKED);
    EXPECT_EQ(Checked(d, 12025), BST_CHECKED);
  });
  Answer({"dlg click 12006"});
  Check([](HWND) { EXPECT_EQ(ParamDword("SzDscale"), 0u); });
  Answer({"dlg click 12024", "dlg set 12027 \"2.5\"", "dlg click 12006"});
  RunDialog();
  EXPECT_EQ(ParamDword("SzDscale"), 1u);
  EXPECT_EQ(Param("Scl"), "2.500");
  EXPECT_EQ(GetDefaultScale(), 2.5);
}

// The page stores the scale typed, whatever the rounding ("Roundz" is for
// reading lengths): with two decimals 1 : 40 stays 0.025, not 0.03 (1 :
// 33.33), and 1 : 80 0.0125, not 0.01 (1 : 100). A typed scale of 0 is
// refused, on the save button as on leaving the page, and nothing is
// stored; a 0 the user did not type (a missing value) refuses nothing.
TEST_F(WendraTest, ScalingPageStoresTheScaleTypedAndNoTypedScaleOfZero) {
  SetParam("Roundz", 2);
  SetText("Scl", "3");
  SetText("SymScl", "4");
  Answer({kSelectScaling, "dlg set 12027 \"0.025\"", "dlg set 12028 \"0.0125\"", "dlg click 12006"});
  Check([](HWND d) {
    EXPECT_EQ(Text(d, 12026), "0.00");
    EXPECT_EQ(Text(d, 12027), "0.025");
    EXPECT_EQ(Text(d, 12028), "0.0125");
    EXPECT_FALSE(Enabled(d, 12006));
    EXPECT_EQ(Param("Scl"), "0.025");
    EXPECT_EQ(Param("SymScl"), "0.0125");
  });
  Answer({"dlg set 12028 \"0\"", "dlg click 12006", "msg ok"});
  Check([](HWND d) {
    EXPECT_TRUE(Enabled(d, 12006));
    EXPECT_EQ(Param("SymScl"), "0.0125");
  });
  // Leaving the page with it: refused again, the page shows what is stored.
  Answer({"dlg select 12007 \"Общие настройки приложения/Файлы\"", "msg ok", "msg ok", kSelectScaling});
  Check([](HWND d) { EXPECT_EQ(Text(d, 12028), "0.0125"); });
  RunDialog();
  // Left as loaded (missing), it is not written.
  EXPECT_EQ(Param("DDIMSCALE"), "(none)");
  EXPECT_EQ(GetDefaultScale(), 0.025);
  const std::string refused =
      "Значение собственного масштаба для символов: «0» не является масштабом от 0.000001 до 1000000.";
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{refused, "Данные не сохранены. Сохранить?", refused}));
}

}  // namespace

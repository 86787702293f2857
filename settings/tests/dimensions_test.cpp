// The dimension parameters page: the stored parameters of object 900, the
// value editor laid over a row, the scheme picture, and one write on save.
#include "fixture.h"

namespace {

constexpr const char* kSelectPage =
    "dlg select 12007 \"Параметры объектов из базы данных/Размерные параметры для объектов\"";

// The bitmap the scheme picture shows (its resource id), 0 for none.
UINT Scheme(HWND dialog) {
  HWND picture = Control(dialog, 12020);
  HBITMAP bitmap = reinterpret_cast<HBITMAP>(::SendMessage(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
  if (bitmap == nullptr) return 0;
  CBitmap* shown = CBitmap::FromHandle(bitmap);
  return shown != nullptr ? shown->GetResourceId() : 0;
}

TEST_F(WendraTest, TheDimensionPageShowsObject900WithSixDecimals) {
  SetParam("Roundz", 1);
  Answer({kSelectPage});
  Check([](HWND d) {
    EXPECT_EQ(ListRows(d, 12018), (std::vector<std::string>{"Отступ габаритных размеров от объекта|20.000000:1",
                                                             "Выход осевых линий за объект|5.000000:2"}));
    EXPECT_FALSE(Visible(d, 12031));
    EXPECT_EQ(Scheme(d), 0u);
    EXPECT_FALSE(Enabled(d, 12006));
  });
  RunDialog();
}

// Choosing a row lays the editor over its value cell and shows the scheme of
// its parameter; that alone changes nothing, so nothing asks to be saved.
TEST_F(WendraTest, PlacingTheEditorIsNoChange) {
  Answer({kSelectPage, "dlg select 12018 1"});
  Check([](HWND d) {
    EXPECT_TRUE(Visible(d, 12031));
    EXPECT_EQ(Text(d, 12031), "5.000000");
    EXPECT_EQ(::GetParent(Control(d, 12031)), Control(d, 12018));
    EXPECT_EQ(Scheme(d), 12030u);
    // Over the right half of the row.
    CRect row, editor;
    static_cast<CListCtrl*>(CWnd::FromHandle(Control(d, 12018)))->GetItemRect(1, &row, LVIR_BOUNDS);
    CWnd::FromHandle(Control(d, 12031))->GetWindowRect(&editor);
    CWnd::FromHandle(Control(d, 12018))->ScreenToClient(&editor);
    EXPECT_EQ(editor, CRect(row.left + row.Width() / 2, row.top, row.left + row.Width() / 2 + row.Width() / 2,
                            row.bottom));
  });
  Answer({"dlg select 12018 0"});
  Check([](HWND d) {
    EXPECT_EQ(Text(d, 12031), "20.000000");
    EXPECT_EQ(Scheme(d), 12029u);
    EXPECT_FALSE(Enabled(d, 12006));
  });
  // The focus leaving the list shows the general scheme.
  Answer({"dlg focus 12031"});
  Check([](HWND d) {
    EXPECT_EQ(Scheme(d), 12031u);
    EXPECT_FALSE(Enabled(d, 12006));
  });
  Answer({"dlg select 12018 1", "dlg select 12007 \"Общие настройки приложения/Файлы\""});
  RunDialog();
  EXPECT_TRUE(m_ui.Boxes().empty());
}

// What is typed goes into the row when another row is chosen or the editor
// is left, and "Сохранить" writes every row's value for its number.
TEST_F(WendraTest, ATypedValueGoesIntoItsRowAndIsSaved) {
  Answer({kSelectPage, "dlg select 12018 0", "dlg set 12031 \"15\"", "dlg select 12018 1"});
  Check([](HWND d) {
    EXPECT_EQ(ListRows(d, 12018)[0], "Отступ габаритных размеров от объекта|15:1");
    EXPECT_TRUE(Enabled(d, 12006));
  });
  Answer({"dlg set 12031 \"\"", "dlg type 12031 \"2.5\"", "dlg click 12006"});
  Check([](HWND d) {
    EXPECT_EQ(ListRows(d, 12018)[1], "Выход осевых линий за объект|2.5:2");
    EXPECT_FALSE(Enabled(d, 12006));
  });
  RunDialog();
  EXPECT_EQ(Rows("gbases.db", "SELECT avNum, avValue FROM defsAttribs WHERE objID = 900 ORDER BY avNum"),
            "1|15; 2|2.5");
  // Other objects' parameters are left alone.
  EXPECT_EQ(Rows("gbases.db", "SELECT avValue FROM defsAttribs WHERE objID = 501"), "12");
}

// Typing the value the row already shows is no change either.
TEST_F(WendraTest, RetypingTheShownValueIsNoChange) {
  Answer({kSelectPage, "dlg select 12018 0", "dlg set 12031 \"20.000000\"", "dlg select 12018 1"});
  Check([](HWND d) { EXPECT_FALSE(Enabled(d, 12006)); });
  RunDialog();
}

// Discarding the page's changes reloads the stored values; an editor that
// was open over a row goes with them.
TEST_F(WendraTest, DiscardedValuesAreReloaded) {
  Answer({kSelectPage, "dlg select 12018 0", "dlg set 12031 \"15\"",
          "dlg select 12007 \"Общие настройки приложения/Файлы\"", "msg cancel", kSelectPage});
  Check([](HWND d) {
    EXPECT_EQ(ListRows(d, 12018)[0], "Отступ габаритных размеров от объекта|20.000000:1");
    EXPECT_FALSE(Visible(d, 12031));
    EXPECT_FALSE(Enabled(d, 12006));
  });
  RunDialog();
  EXPECT_EQ(Rows("gbases.db", "SELECT avValue FROM defsAttribs WHERE objID = 900 AND avNum = 1"), "20");
}

}  // namespace

namespace {

const std::string kRange = "Введите число от 1.175494e-38 до 3.402823e+38.";
const std::string kNoNumber = "Введите число.";

// What is typed into the editor: taken when it is a length the catalog
// takes (a positive number within the numeric fields' bounds), else refused
// with the editor's message, whichever way the editor is left.
const struct {
  std::string typed;
  std::string box;    // "" : taken
  const char* stored;  // as the base keeps it, when taken
} kTyped[] = {
    {"inf", kRange, nullptr},          {"-inf", kRange, nullptr},
    {"nan", kNoNumber, nullptr},       {"1e308", kRange, nullptr},
    {"1e-320", kRange, nullptr},       {"1e39", kRange, nullptr},
    {"3.4028236e38", kRange, nullptr}, {"-1", kRange, nullptr},
    {"0", kRange, nullptr},            {"1,5", kNoNumber, nullptr},
    {"", kNoNumber, nullptr},          {"abc", kNoNumber, nullptr},
    {"5\x01", kNoNumber, nullptr},     {std::string(100 * 1024, '9'), kRange, nullptr},
    {" 2 ", "", "2"},                {"3.4e38", "", "3.4e+38"},
    {"0.5", "", "0.5"},
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The editor is left by choosing the other row, or by "Сохранить" with
// another row's value changed before: nothing refused reaches the row or the
// base, and the page keeps what it stored; "Сохранить" over a refused value
// stores nothing at all.
TEST_F(WendraTest, TheEditorCommitsOnlyALengthItsCheckTakes) {
  for (bool byTheButton : {false, true}) {
    for (const auto& c : kTyped) {
      SCOPED_TRACE(c.typed.substr(0, 20) + (byTheButton ? " save" : " row"));
      m_ui.ClearLog();
      kvx::testing::RunScript(m_dir.File("gbases.db"),
                              "UPDATE defsAttribs SET avValue = 20 WHERE objID = 900 AND avNum = 1;"
                              "UPDATE defsAttribs SET avValue = 5 WHERE objID = 900 AND avNum = 2;");
      const bool taken = c.box.empty();
      m_ui.Line(kSelectPage);
      if (byTheButton) Answer({"dlg select 12018 1", "dlg set 12031 \"7\""});
      Answer({"dlg select 12018 0"});
      m_ui.Line("dlg set 12031 " + Quoted(c.typed));
      m_ui.Line(byTheButton ? "dlg click 12006" : "dlg select 12018 1");
      Check([&](HWND d) {
        const std::string shown = ListRows(d, 12018)[0];
        EXPECT_EQ(shown.find(taken ? c.typed : "20.000000") != std::string::npos, true) << shown.substr(0, 80);
        // Refused by "Сохранить": nothing is stored, and the change stays.
        EXPECT_EQ(Enabled(d, 12006), byTheButton ? !taken : taken);
      });
      if (!byTheButton && taken) m_ui.Line("dlg click 12006");
      RunDialog();
      const std::vector<std::string> boxes = BoxTexts();
      if (taken) {
        EXPECT_TRUE(boxes.empty()) << boxes[0];
      } else {
        ASSERT_EQ(boxes.size(), 1u);
        // "Сохранить" refuses the value in the editor, naming its row.
        EXPECT_EQ(boxes[0], byTheButton ? c.box.substr(0, c.box.size() - 1) + ": Отступ габаритных размеров от объекта."
                                        : c.box);
      }
      EXPECT_EQ(Rows("gbases.db", "SELECT avNum, avValue FROM defsAttribs WHERE objID = 900 ORDER BY avNum"),
                std::string("1|") + (taken ? c.stored : "20") + "; 2|" + (byTheButton && taken ? "7" : "5"));
    }
  }
}

// A value the base already held that the page would refuse (a hand edit,
// another program): "Сохранить" refuses the row, names it, keeps the page
// open over it and stores nothing, also on "Закрыть"; a length typed over it
// is stored with the rest.
TEST_F(WendraTest, SaveRefusesARowThatHoldsNoLengthNamingIt) {
  kvx::testing::RunScript(m_dir.File("gbases.db"),
                          "UPDATE defsAttribs SET avValue = -1 WHERE objID = 900 AND avNum = 1;");
  Answer({kSelectPage, "dlg select 12018 1", "dlg set 12031 \"7\"", "dlg select 12018 0", "dlg click 12006",
          "msg ok"});
  Check([](HWND d) {
    EXPECT_EQ(ListRows(d, 12018)[0], "Отступ габаритных размеров от объекта|-1.000000:1");
    EXPECT_TRUE(Visible(d, 12031));
    EXPECT_EQ(Text(d, 12031), "-1.000000");
    EXPECT_TRUE(Enabled(d, 12006));
  });
  Answer({"dlg click 8", "msg ok"});
  Check([](HWND d) { EXPECT_TRUE(Enabled(d, 12006)); });
  Answer({"dlg set 12031 \"15\"", "dlg select 12018 1", "dlg click 12006"});
  Check([](HWND d) { EXPECT_FALSE(Enabled(d, 12006)); });
  RunDialog();
  const std::string refusal = "Введите число от 1.175494e-38 до 3.402823e+38: Отступ габаритных размеров от объекта.";
  // "Закрыть", which would save, refuses it at once.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{refusal, refusal}));
  EXPECT_EQ(Rows("gbases.db", "SELECT avNum, avValue FROM defsAttribs WHERE objID = 900 ORDER BY avNum"),
            "1|15; 2|7");
}

}  // namespace

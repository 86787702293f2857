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

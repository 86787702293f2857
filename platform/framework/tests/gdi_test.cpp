/*
 * Checks the framework's drawing layer. Painting a window turns each drawing call into one text
 * line of a log for that window; PaintWindow returns the log of one paint, and GetDrawLog reads
 * what was drawn since. Each test makes a window under a Host, paints it and compares the lines.
 * Fonts, owner-drawn controls, bitmap buttons, scroll views and image lists are checked against
 * fixed numbers. The last tests give hand-written logs to DrawLogToSvg and look for pieces of the
 * SVG it builds.
 */
#include <gtest/gtest.h>

#include "framework/testing/xml_texts.h"
#include "test_host.h"

namespace {

using kvx_test::Host;
using Lines = std::vector<std::string>;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A window whose OnPaint makes a fixed series of calls, so the test can compare the log line by
// line.
class Painter : public CWnd {
 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CPen red(PS_SOLID, 2, RGB(255, 0, 0));
    // SelectObject hands back the pen that was selected before. Putting it back is logged as
    // "SelectPen solid 1 #000000", which is the pen a fresh paint starts with.
    CPen* old = dc.SelectObject(&red);
    dc.MoveTo(1, 2);
    dc.LineTo(3, 4);
    dc.SelectObject(old);
    // SaveDC itself leaves no line in the expected log. The first saved level is 1, so the restore
    // is logged as "RestoreDC 1". The restore also undoes the blue text colour set in between.
    int saved = dc.SaveDC();
    dc.SetTextColor(RGB(0, 0, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(4, 2, CString("Слой"));
    dc.RestoreDC(saved);
    // The colour is read after the restore so the test can see that it went back to black (0).
    textColorAfterRestore = dc.GetTextColor();
    CBitmap picture;
    // The resource id of the loaded bitmap travels with the brush. It shows up in the FillRect
    // line as "pattern bitmap 12062".
    picture.LoadBitmap(12062);
    CBrush pattern;
    pattern.CreatePatternBrush(&picture);
    CRect all(0, 0, 10, 10);
    dc.FillRect(&all, &pattern);
  }
  DECLARE_MESSAGE_MAP()

 public:
  COLORREF textColorAfterRestore = 1;
};

BEGIN_MESSAGE_MAP(Painter, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(Drawing, APaintIsALogOfTheDrawingCallsStartedAfreshEachTime) {
  Host host;
  Painter painter;
  ASSERT_TRUE(painter.Create("Static", "", kChild, CRect(0, 0, 50, 50), &host, 1));
  Lines expected = {"SelectPen solid 2 #ff0000",
                    "MoveTo 1 2",
                    "LineTo 3 4",
                    "SelectPen solid 1 #000000",
                    "SetTextColor #0000ff",
                    "SetBkMode transparent",
                    "TextOut 4 2 \"Слой\"",
                    "RestoreDC 1",
                    "FillRect 0 0 10 10 pattern bitmap 12062"};
  // The second paint gives the same list, not a list twice as long. This shows the log starts
  // afresh with each paint.
  EXPECT_EQ(kvx::PaintWindow(painter.m_hWnd), expected);
  EXPECT_EQ(painter.textColorAfterRestore, 0u);
  EXPECT_EQ(kvx::PaintWindow(painter.m_hWnd), expected);
  // A client DC drawing outside a paint still adds to the window's log, and the new call is its
  // last line.
  CClientDC more(&painter);
  more.DrawFocusRect(CRect(1, 1, 5, 5));
  EXPECT_EQ(kvx::GetDrawLog(painter.m_hWnd).back(), "DrawFocusRect 1 1 5 5");
}

TEST(Drawing, FontsHaveFixedMetrics) {
  // The rows are: height 0 gives the default font (16 high, average width 7, descent 3); a
  // negative height asks for a character height (-8 gives 8, 4, 2); an explicit width is kept (20
  // high and 10 wide, descent 4).
  struct Case {
    LONG height;
    LONG width;
    LONG expectedHeight;
    LONG expectedAverage;
    LONG expectedDescent;
  } cases[] = {{0, 0, 16, 7, 3}, {-8, 0, 8, 4, 2}, {20, 10, 20, 10, 4}};
  for (const Case& c : cases) {
    CFont font;
    font.CreateFont(c.height, c.width, 0, 0, FW_MEDIUM, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                    CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "GOST type A");
    TEXTMETRIC tm = kvx::FontMetrics(font);
    EXPECT_EQ(tm.tmHeight, c.expectedHeight) << c.height;
    EXPECT_EQ(tm.tmAveCharWidth, c.expectedAverage) << c.height;
    EXPECT_EQ(tm.tmDescent, c.expectedDescent) << c.height;
    // The weight passed in comes back unchanged in the metrics.
    EXPECT_EQ(tm.tmWeight, FW_MEDIUM);
  }
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  // "Слой" has 4 characters. With the default width of 7 that is 4 × 7 = 28, and the height is the
  // default 16, as in the first row of cases.
  EXPECT_EQ(dc.GetTextExtent(CString("Слой")), CSize(28, 16));
  CFont points;
  // 80 is tenths of a point, so 8 points. 8 × 96 / 72 ≈ 10.67 rounds to 11, and the height is
  // negative because it is a character height. This fits 96 pixels per inch.
  points.CreatePointFont(80, "MS Shell Dlg");
  LOGFONT lf{};
  points.GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -11);
}

// A combo box that draws colour swatches, as the traits dialogs' lists do.
class SwatchCombo : public CComboBox {
 public:
  // This counts MeasureItem calls. The test expects one call over two paints of a fixed-height
  // owner-drawn combo.
  int measured = 0;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
    ++measured;
    mis->itemHeight = 20;
  }
  // itemData holds the COLORREF that SetItemData stored. ODS_COMBOBOXEDIT marks the selection
  // field, the only place the text is drawn.
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (!dc) return;
    dc->FillSolidRect(&dis->rcItem, static_cast<COLORREF>(dis->itemData));
    if (dis->itemState & ODS_COMBOBOXEDIT) dc->TextOut(0, 0, CString("field"));
  }
};

TEST(Drawing, OwnerDrawnControlsAreMeasuredOnceAndDrawnItemByItem) {
  Host host;
  SwatchCombo colors;
  ASSERT_TRUE(colors.Create(kChild | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, CRect(0, 0, 80, 100),
                            &host, 2));
  colors.SetItemData(colors.AddString("Красный"), RGB(255, 0, 0));
  colors.SetItemData(colors.AddString("Синий"), RGB(0, 0, 255));
  colors.SetCurSel(1);
  // The field comes first, at 0..20. It shows the current item, index 1 (blue), with its text.
  // Then the list follows: item 0 (red) at 20..40 and item 1 (blue) at 40..60. All rows span the
  // combo's 80-pixel width.
  Lines expected = {"FillSolidRect 0 0 80 20 #0000ff", "TextOut 0 0 \"field\"", "FillSolidRect 0 20 80 40 #ff0000",
                    "FillSolidRect 0 40 80 60 #0000ff"};
  EXPECT_EQ(kvx::PaintWindow(colors.m_hWnd), expected);
  kvx::PaintWindow(colors.m_hWnd);
  EXPECT_EQ(colors.measured, 1);
  EXPECT_EQ(colors.GetItemHeight(0), 20);
}

TEST(Drawing, ABitmapButtonShowsThePictureOfItsState) {
  Host host;
  CEdit elsewhere;
  // Focus moves to this edit at the end of each case, so no case starts with the focus on a
  // button.
  ASSERT_TRUE(elsewhere.Create(kChild, CRect(0, 30, 10, 40), &host, 4));
  // Each state is paired with the id it expects in the BitBlt line. LoadBitmaps takes the ids in
  // the order normal, pressed, focused, disabled.
  struct Case {
    const char* state;
    UINT bitmap;
  } cases[] = {{"normal", 12064}, {"pressed", 12063}, {"focused", 12065}, {"disabled", 12109}};
  for (const Case& c : cases) {
    CBitmapButton kind;
    // Id 3 can be used again because the button of the last case is destroyed at the end of its
    // loop pass.
    ASSERT_TRUE(kind.Create("", kChild | BS_OWNERDRAW, CRect(0, 0, 36, 18), &host, 3));
    kind.LoadBitmaps(12064, 12063, 12065, 12109);
    std::string state = c.state;
    if (state == "pressed") kind.SetState(TRUE);
    if (state == "focused") kind.SetFocus();
    if (state == "disabled") kind.EnableWindow(FALSE);
    EXPECT_EQ(kvx::PaintWindow(kind.m_hWnd), Lines{kvx::Format("BitBlt 0 0 36 18 bitmap %u", c.bitmap)}) << c.state;
    elsewhere.SetFocus();
  }
}

// A report list whose rows are drawn by the list itself and are 50 pixels high.
class TallRows : public CListCtrl {
 public:
  std::vector<CRect> drawn;
  // This is not an override. It is reached only through the reflect entry in the map below, which
  // answers the parent's WM_MEASUREITEM.
  void MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = 50; }
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->rcItem); }

 protected:
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TallRows, CListCtrl)
  ON_WM_MEASUREITEM_REFLECT()
END_MESSAGE_MAP()

TEST(Drawing, AReflectedMeasureSetsTheRowHeightOfAnOwnerDrawnList) {
  Host host;
  TallRows list;
  ASSERT_TRUE(list.Create(kChild | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 200, 200), &host, 5));
  list.InsertColumn(0, "Параметр", LVCFMT_LEFT, 120);
  list.InsertColumn(1, "Значение", LVCFMT_LEFT, 80);
  list.InsertItem(0, "Цвет объекта");
  list.InsertItem(1, "Основной тип линий");
  CRect second;
  list.GetItemRect(1, &second, LVIR_BOUNDS);
  // The first drawn row starts at 20, below the header. Row 0 spans 20..70 and row 1 spans
  // 70..120, each 50 high, across the 200-pixel width.
  EXPECT_EQ(second, CRect(0, 70, 200, 120));
  kvx::PaintWindow(list.m_hWnd);
  EXPECT_EQ(list.drawn, (std::vector<CRect>{CRect(0, 20, 200, 70), CRect(0, 70, 200, 120)}));
}

// The destructor sets the caller's flag, so the test can see that the view was deleted.
class Sheet : public CScrollView {
 public:
  explicit Sheet(bool* freed) : m_freed(freed) {}
  ~Sheet() override { *m_freed = true; }
  void OnDraw(CDC* dc) override { dc->Rectangle(0, 0, 450, 300); }

 private:
  bool* m_freed;
};

TEST(Drawing, AScrollViewDrawsThroughOnDrawAndFreesItselfWithItsWindow) {
  bool freed = false;
  {
    Host host;
    auto* sheet = new Sheet(&freed);
    ASSERT_TRUE(sheet->Create(nullptr, nullptr, kChild | WS_BORDER, CRect(0, 0, 200, 100), &host, 7));
    sheet->SetScrollSizes(MM_TEXT, CSize(450, 300));
    sheet->ScrollToPosition(CPoint(10, 20));
    // MM_TEXT is mapping mode 1. Scrolled to (10, 20), the viewport origin is (-10, -20), so
    // logical (10, 20) lands at the top-left of the client area.
    EXPECT_EQ(kvx::PaintWindow(sheet->m_hWnd), (Lines{"SetMapMode 1", "SetViewportOrg -10 -20", "Rectangle 0 0 450 300"}));
    EXPECT_EQ(sheet->GetTotalSize(), CSize(450, 300));
  }
  EXPECT_TRUE(freed);
}

TEST(Drawing, ImageListsCountImagesByTheirResources) {
  Host host;
  CImageList images;
  // Each image is 16 by 16.
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24, 0, 6));
  CBitmap a, b, strip;
  a.LoadBitmap(12031);
  b.LoadBitmap(12025);
  strip.CreateCompatibleBitmap(nullptr, 48, 16);
  EXPECT_EQ(images.Add(&a, static_cast<CBitmap*>(nullptr)), 0);
  EXPECT_EQ(images.Add(&b, RGB(0, 0, 0)), 1);
  // The 48×16 strip is cut into three 16-wide images. Add returns the index of the first of them,
  // 2, and the count is 1 + 1 + 3 = 5.
  EXPECT_EQ(images.Add(&strip, static_cast<CBitmap*>(nullptr)), 2);
  EXPECT_EQ(images.GetImageCount(), 5);
  // The list remembers which bitmap resource each image came from. Index 1 is b's.
  EXPECT_EQ(images.GetImageResource(1), 12025u);

  CComboBoxEx kinds;
  ASSERT_TRUE(kinds.Create(kChild | CBS_DROPDOWNLIST, CRect(0, 0, 80, 80), &host, 6));
  kinds.SetImageList(&images);
  EXPECT_EQ(kinds.GetImageList(), &images);
  images.DeleteImageList();
  EXPECT_EQ(kinds.GetImageList(), nullptr);  // a deleted list is not found through a stale handle
}

}  // namespace

TEST(DrawLogToSvg, ReplaysTheMappingPensAndShapes) {
  // The first rectangle is drawn before any mapping, with a black brush, in pixels. After
  // "SelectBrush hollow", shapes have fill none. Mode 7 (MM_ISOTROPIC), with a window extent of
  // 215×115 and a viewport extent of 215×-115, keeps a scale of 1 and turns y upside down.
  const std::string svg = kvx::DrawLogToSvg(
      {"SelectBrush solid #000000", "Rectangle 0 0 220 120", "SelectBrush hollow", "SetMapMode 7",
       "SetWindowExt 215 115", "SetViewportExt 215 -115", "SetViewportOrg 5 115", "SelectPen solid 1 #fafafa",
       "Polyline 0 0 200 100", "MoveTo 10 20", "LineTo 30 20", "Ellipse 50 100 150 0", "SetTextColor #ffff00",
       "TextOut 0 50 \"A<B\""},
      220, 120);
  // Ellipse 50 100 150 0 maps x to 55..155 and y to 15..115. Its centre is (105, 65) and both
  // radii are 50. The "<" of the text comes out as &lt;.
  for (const char* part : {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"220\" height=\"120\"",
                           "<rect x=\"0.0\" y=\"0.0\" width=\"220.0\" height=\"120.0\" fill=\"#000000\"",
                           // y grows upwards: logical (0, 0) is pixel (5, 115)
                           "<polyline points=\"5.0,115.0 205.0,15.0\" fill=\"none\" stroke=\"#fafafa\"",
                           "<line x1=\"15.0\" y1=\"95.0\" x2=\"35.0\" y2=\"95.0\"",
                           "<ellipse cx=\"105.0\" cy=\"65.0\" rx=\"50.0\" ry=\"50.0\" fill=\"none\"",
                           "fill=\"#ffff00\">A&lt;B</text>"})
    EXPECT_NE(svg.find(part), std::string::npos) << part << "\n" << svg;
}

// A picture's texts hold only what XML 1.0 allows, so that an XML reader
// takes the picture whole: C0 controls (but tab), U+FFFE and U+FFFF are
// left out, bytes that are no UTF-8 character (a stray byte, an overlong
// form, an encoded surrogate, a character cut short) become U+FFFD, and
// every other character stays.
TEST(DrawLogToSvg, TextsHoldOnlyWhatXmlAllows) {
  // This collects the bytes 1..31 except tab, LF and CR, 28 bytes in all.
  std::string controls;
  for (char c = 1; c < 0x20; ++c)
    if (c != '\t' && c != '\n' && c != '\r') controls += c;
  const std::string svg = kvx::DrawLogToSvg(
      {"TextOut 0 50 \"A" + controls + "\xEF\xBF\xBE\xEF\xBF\xBF\t\xF0\x9F\x98\x80Z\"",
       "TextOut 0 20 \"A\xFF\xC0\xAF\xED\xA0\x80\xE2\x82Z\""},
      100, 100);
  bool parsed = false;
  // XmlTexts reads the SVG with an XML reader. It returns each text as hex code points and clears
  // parsed when the reader rejects the document.
  const std::vector<std::string> texts = kvx::testing::XmlTexts(svg, parsed);
  ASSERT_TRUE(parsed) << texts.front() << "\n" << svg;
  // An empty result means no reader was available, so the test is skipped instead of failed.
  if (texts.empty()) GTEST_SKIP() << "no Python";
  EXPECT_EQ(texts, (std::vector<std::string>{"41 9 1F600 5A", "41 FFFD FFFD FFFD FFFD FFFD FFFD FFFD FFFD 5A"}));
}

// The isotropic mode keeps one scale for both axes (the smaller ratio, 2
// here), the anisotropic one stretches; a text stands on its alignment
// point with the size of the selected font.
TEST(DrawLogToSvg, KeepsTheIsotropicScaleAndTheTextsAlignment) {
  // The window extent is 100×50 and the viewport extent is 300×-100, so the ratios are 3 on x and
  // 2 on y. Isotropic maps (100, 50) with 2 to (200, 0). Anisotropic uses 3 on x and gives (300,
  // 0).
  const struct {
    int mode;
    const char* polyline;
  } modes[] = {{MM_ISOTROPIC, "points=\"0.0,100.0 200.0,0.0\""}, {MM_ANISOTROPIC, "points=\"0.0,100.0 300.0,0.0\""}};
  for (const auto& m : modes) {
    const std::string svg = kvx::DrawLogToSvg(
        {kvx::Format("SetMapMode %d", m.mode), "SetWindowExt 100 50", "SetViewportExt 300 -100", "SetViewportOrg 0 100",
         "Polyline 0 0 100 50"},
        300, 100);
    EXPECT_NE(svg.find(m.polyline), std::string::npos) << svg;
  }
  // A font 20 units high is 40 pixels at scale 2; its descent (4 units) 8.
  const struct {
    unsigned align;
    const char* text;
  } texts[] = {{TA_LEFT | TA_BOTTOM, "<text x=\"100.0\" y=\"42.0\" font-family=\"sans-serif\" font-size=\"32.0\""},
               {TA_CENTER | TA_BOTTOM, "<text x=\"100.0\" y=\"42.0\" text-anchor=\"middle\""},
               {TA_RIGHT | TA_BASELINE, "<text x=\"100.0\" y=\"50.0\" text-anchor=\"end\""},
               {TA_LEFT | TA_TOP, "<text x=\"100.0\" y=\"82.0\" font-family"}};
  // TextOut 50 25 maps to (100, 50), which is the baseline. The 40-pixel font has an 8-pixel
  // descent, so its ascent is 32, the font-size. Bottom alignment puts the baseline at 50 − 8 =
  // 42. Top alignment puts it at 50 + 32 = 82.
  for (const auto& t : texts) {
    const std::string svg = kvx::DrawLogToSvg(
        {"SetMapMode 7", "SetWindowExt 100 50", "SetViewportExt 300 -100", "SetViewportOrg 0 100",
         "SelectFont \"GOST type A\" 20 0 500", kvx::Format("SetTextAlign %u", t.align), "TextOut 50 25 \"Лист\""},
        300, 100);
    EXPECT_NE(svg.find(t.text), std::string::npos) << t.align << "\n" << svg;
  }
}

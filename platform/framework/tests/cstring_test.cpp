#include <clocale>
#include <iterator>

#include <gtest/gtest.h>

#include "framework/cstring.h"

TEST(CString, SlicesClampToTheString) {
  CString s("abcdef");
  EXPECT_EQ(s.Left(2), "ab");
  EXPECT_EQ(s.Left(99), "abcdef");
  EXPECT_EQ(s.Left(-1), "");
  EXPECT_EQ(s.Right(2), "ef");
  EXPECT_EQ(s.Right(99), "abcdef");
  EXPECT_EQ(s.Mid(4), "ef");
  EXPECT_EQ(s.Mid(1, 2), "bc");
  EXPECT_EQ(s.Mid(10, 2), "");
  EXPECT_EQ(s.Mid(-3, 2), "ab");
  EXPECT_EQ(s.GetAt(10), '\0');
}

TEST(CString, SearchesAndEdits) {
  CString s("a|b|c");
  EXPECT_EQ(s.Find('|'), 1);
  EXPECT_EQ(s.Find('|', 2), 3);
  EXPECT_EQ(s.Find("b|"), 2);
  EXPECT_EQ(s.Find('x'), -1);
  EXPECT_EQ(s.ReverseFind('|'), 3);
  EXPECT_EQ(s.FindOneOf("cb"), 2);
  EXPECT_EQ(s.Replace("|", "--"), 2);
  EXPECT_EQ(s, "a--b--c");
  EXPECT_EQ(s.Remove('-'), 4);
  EXPECT_EQ(s, "abc");
  s.Insert(1, "XY");
  EXPECT_EQ(s, "aXYbc");
  s.Delete(1, 2);
  EXPECT_EQ(s, "abc");
  CString t("  x y \t");
  EXPECT_EQ(t.Trim(), "x y");
  CString u("00120");
  EXPECT_EQ(u.TrimLeft('0'), "120");
}

TEST(CString, TokenizeWalksTokensAndEnds) {
  CString s(";a;;bc;");
  int pos = 0;
  std::vector<std::string> tokens;
  for (CString t = s.Tokenize(";", pos); pos != -1; t = s.Tokenize(";", pos)) tokens.push_back(t.str());
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "bc"}));
}

TEST(CString, CaseFoldsLatinAndCyrillic) {
  CString s("Слой Ё-Layer");
  EXPECT_EQ(CString(s).MakeUpper(), "СЛОЙ Ё-LAYER");
  EXPECT_EQ(CString(s).MakeLower(), "слой ё-layer");
  EXPECT_EQ(CString("ГОСТ a").CompareNoCase("гост A"), 0);
  EXPECT_LT(CString("абв").CompareNoCase("АБГ"), 0);
  EXPECT_GT(CString("b").CompareNoCase("A"), 0);
  EXPECT_EQ(CString("abc").Compare("abd"), -1);
}

// Every pair of letters that Windows-1251 holds outside the block А..я.
TEST(CString, CaseFoldsEveryCyrillicLetterOfWindows1251) {
  const char* const upper[] = {"Ђ", "Ѓ", "Ё", "Є", "Ѕ", "І", "Ї", "Ј", "Љ", "Њ", "Ћ", "Ќ", "Ў", "Џ", "Ґ"};
  const char* const lower[] = {"ђ", "ѓ", "ё", "є", "ѕ", "і", "ї", "ј", "љ", "њ", "ћ", "ќ", "ў", "џ", "ґ"};
  for (size_t i = 0; i < std::size(upper); ++i) {
    SCOPED_TRACE(upper[i]);
    EXPECT_EQ(CString(upper[i]).MakeLower(), lower[i]);
    EXPECT_EQ(CString(lower[i]).MakeUpper(), upper[i]);
    EXPECT_EQ(CString(upper[i]).CompareNoCase(lower[i]), 0);
  }
}

TEST(CString, FormatUsesTheCLocaleWhateverTheProcessLocale) {
  const char* previous = setlocale(LC_NUMERIC, nullptr);
  std::string saved = previous ? previous : "C";
  // A locale with a decimal comma, when the machine has one.
  setlocale(LC_NUMERIC, "ru_RU.UTF-8");
  CString s;
  s.Format("%.3f|%d|%s", 1.5, -7, "текст");
  EXPECT_EQ(s, "1.500|-7|текст");
  EXPECT_DOUBLE_EQ(kvx::Atof("2.25"), 2.25);
  setlocale(LC_NUMERIC, saved.c_str());
  CString big;
  big.Format("%0600d", 1);
  EXPECT_EQ(big.GetLength(), 600);
}

TEST(CString, BufferAccess) {
  CString s;
  char* p = s.GetBuffer(10);
  std::snprintf(p, 10, "%s", "hi");
  s.ReleaseBuffer();
  EXPECT_EQ(s, "hi");
  EXPECT_EQ(s.GetLength(), 2);
}

TEST(CString, WideRoundTripKeepsCyrillic) {
  std::string name = "Слой_1";
  std::wstring w = kvx::Utf8ToWide(name);
  EXPECT_EQ(w.size(), 6u);
  EXPECT_EQ(kvx::WideToUtf8(w), name);
}

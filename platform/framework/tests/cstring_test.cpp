#include <clocale>
#include <cstring>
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

// Letters of every Latin and Cyrillic block, each with its other case: one
// name without regard to case, and each case change gives the other.
TEST(CString, CaseFoldsEveryLatinAndCyrillicLetter) {
  const struct {
    const char* block;
    const char* upper;
    const char* lower;
  } pairs[] = {
      {"Latin-1", "ÀÆÐÞ", "àæðþ"},
      {"Latin Extended-A", "ŁĄŐŚŹŻĞŞĖĮŲŪŽŒ", "łąőśźżğşėįųūžœ"},
      {"Latin Extended-B", "ƠƯȘȚǍǏƏ", "ơưșțǎǐə"},
      {"Latin Extended Additional", "ẠẾỆỸ", "ạếệỹ"},
      {"Latin Extended-C and -D", "ⱢꞴ", "ɫꞵ"},
      {"Cyrillic", "ҚҒҢҮҰҺӘӨӀЎЁ", "қғңүұһәөӏўё"},
      {"Cyrillic Supplement", "ԀԮ", "ԁԯ"},
      {"Cyrillic Extended-B", "ꙀꚘ", "ꙁꚙ"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.block);
    EXPECT_EQ(CString(p.upper).CompareNoCase(p.lower), 0);
    EXPECT_EQ(kvx::Utf8Fold(p.upper), p.lower);
    EXPECT_EQ(CString(p.lower).MakeUpper(), p.upper);
    EXPECT_EQ(CString(p.upper).MakeLower(), p.lower);
  }
}

// The fold is Unicode's simple one: a letter folds to one letter; the
// Turkish İ and ı fold to themselves; the long s, the Kelvin sign and a
// title-case digraph fold with their letters.
TEST(CString, CaseFoldIsUnicodesSimpleFolding) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"I", "i", true},  {"İ", "i", false}, {"I", "ı", false},       {"İ", "ı", false},
      {"ſ", "S", true},  {"ǅ", "Ǆ", true},  {"ǅ", "ǆ", true},        {"ẞ", "ß", true},
      {"ß", "ss", false}, {"ς", "Σ", true},  {"\u212A", "k", true},  {"Ł", "L", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(CString(c.a).CompareNoCase(c.b) == 0, c.same);
    EXPECT_EQ(kvx::Utf8Fold(c.a) == kvx::Utf8Fold(c.b), c.same);
  }
  // Case changes are the simple mappings.
  EXPECT_EQ(CString("İı").MakeLower(), "iı");
  EXPECT_EQ(CString("iı").MakeUpper(), "II");
  // A byte that is no UTF-8 stays as it is.
  EXPECT_EQ(kvx::Utf8Fold("\xC0Ł\xFF"), "\xC0ł\xFF");
}

// The fold writes into a buffer the caller reuses row after row: a letter
// whose fold is longer (Ⱥ, two bytes, to ⱥ, three) or shorter (the Kelvin
// sign, three, to k), among ASCII, after a longer or a shorter text. The
// answer says whether the text was UTF-8 of unique encodings, which the
// database's LIKE relies on to match folded bytes.
TEST(CString, FoldIntoAReusedBufferGrowsAndShrinksWithTheText) {
  const struct {
    const char* text;
    const char* folded;
    bool unique;
  } cases[] = {
      {"ȺȺȺȺ abc", "ⱥⱥⱥⱥ abc", true},
      {"ȺȺabcdefgh", "ⱥⱥabcdefgh", true},
      {"abcȺ", "abcⱥ", true},
      {"x\u212A\u212AYZ", "xkkyz", true},
      {"", "", true},
      {"Ɐ ДЖЕМ Ⱥ", "ɐ джем ⱥ", true},
      // An overlong form is read as its character, but is no unique encoding.
      {"\xC1\x81" "A", "aa", false},
      {"\xE0\x81\x81" "A", "aa", false},
      {"\xF0\x80\x81\x81", "a", false},
      {"Я\x81", "я\x81", false},  // a stray continuation byte
      {"Я\xD0", "я\xD0", false},  // a sequence cut short
      {"\xF8Я", "\xF8я", false},
  };
  std::string buffer(64, '#');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kvx::Utf8FoldInto(c.text, std::strlen(c.text), buffer), c.unique);
    EXPECT_EQ(buffer, c.folded);
    EXPECT_EQ(kvx::Utf8Fold(c.text), c.folded);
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

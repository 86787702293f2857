// The object search answers from the substring index exactly what the scan
// with LIKE answers, in the same order.
#include <vector>

#include "fixture.h"
#include "operation.h"
#include "search.h"

namespace {

// Names and designations in both alphabets and cases, with the wildcard
// characters and quotes as text, in a row order that differs from key order.
constexpr const char* kObjects = R"(
  INSERT INTO a210 (a0, a1, a2) VALUES
    (40, 'Двутавр 20Б1', 'ГОСТ Р 57837-2017'),
    (3, 'двутавр 30Ш2', 'СТО АСЧМ 20-93'),
    (17, 'I-beam IPE 200', 'EN 10365'),
    (8, 'ШВЕЛЛЕР 10У', 'ГОСТ 8240-97'),
    (21, 'Уголок 50x5', 'ГОСТ 8509-93'),
    (5, 'Ёрш анкерный', 'ТУ 100%'),
    (60, 'Плита П_1', 'серия 1.141-1'),
    (61, 'Плита П-1', NULL),
    (2, 'O''Neil bracket', '5'' long'),
    (33, 'ab', 'Ab'),
    (34, NULL, 'abc'),
    (35, 'Ёж', 'ёЖИК'),
    (36, 'Щ', NULL),
    (37, 'Перечень', 'Ъ'),
    (38, printf('%.1200c', 'м') || 'ъЯ', 'длинное описание');
)";

std::vector<std::pair<int, std::string>> Search(FxDataServices::FxDataService& service, const char* pattern, bool scan) {
  std::vector<std::pair<int, std::string>> found;
  EXPECT_TRUE(FxDataServices::SearchObjects(
      service, pattern, [&](int id, CString name) { found.emplace_back(id, name.str()); }, scan))
      << pattern;
  return found;
}

}  // namespace

TEST(SearchPattern, TheLongestRunBetweenWildcards) {
  EXPECT_EQ(FxDataServices::LongestLiteral("ab%двутавр_x"), "двутавр");
  EXPECT_EQ(FxDataServices::LongestLiteral("%_"), "");
  EXPECT_EQ(FxDataServices::LongestLiteral("жжж_abcd"), "abcd");  // counted in characters, not bytes
}

TEST_F(CatalogTest, TheIndexedSearchFindsWhatTheScanFindsInItsOrder) {
  Seed(m_arm, kObjects);
  FxDataServices::Operation op("ARM");
  ASSERT_TRUE(op.IsOpen());
  const char* queries[] = {
      "двутавр", "ДВУТАВР", "ДвУтАвР 2", "вутав", "IPE", "ipe 2", "i-BEAM", "гост", "ГОСТ 8", "швеллер",
      "ёрш", "ЁРШ", "ёж", "ЁЖИК", "100%", "%анкер", "П_1", "п_1", "Плита П", "_", "%", "%%", "а", "Б", "ab",
      "Ab", "abc", "o'neil", "5'", "' OR '1'='1", "\"quoted\"", "20Б1", "0Б", "93", "1.141", "несуществующий",
      "Д%р", "ш_ел", "т_в%р", "%ГОСТ%8%", "x5",
      // one and two characters: the index of short runs
      "ж", "Ж", "ё", "Ё", "щ", "ъ", "ъя", "ЪЯ", "мъ", "мм", "'", "\"", "5'", "1", "-", " ", "x", "X", "10", "0-",
      "п_", "_1", "%к", "к%", "П-", "ш", "ШВ", "ab", "BE", "ИК", "e", "%ь%", "-_", "7.", ". "};
  int indexed = 0, shortRuns = 0;
  for (const char* query : queries) {
    auto scanned = Search(op.Service(), query, true);
    auto fast = Search(op.Service(), query, false);
    EXPECT_EQ(fast, scanned) << query;
    size_t run = kvx::Utf8CharCount(FxDataServices::LongestLiteral(query).str());
    if (run >= 3) ++indexed;
    if (run == 1 || run == 2) ++shortRuns;
  }
  EXPECT_GT(indexed, 20);
  EXPECT_GT(shortRuns, 30);
  EXPECT_EQ(Boxes(), 0u);

  // Spot checks of what both answer.
  auto ids = [&](const char* q) {
    std::string out;
    for (auto& f : Search(op.Service(), q, false)) out += std::to_string(f.first) + " ";
    return out;
  };
  EXPECT_EQ(ids("двутавр"), "40 3 ");
  EXPECT_EQ(ids("П_1"), "60 61 ");  // "_" stands for any one character
  EXPECT_EQ(ids("ёж"), "35 ");
  EXPECT_EQ(ids("гост 8"), "8 21 ");  // the designation is searched too
  EXPECT_EQ(ids("щ"), "36 ");           // a name of one character
  EXPECT_EQ(ids("ъ"), "37 38 ");        // 38 only by the mark of a text too long to be indexed
  EXPECT_EQ(ids("ъя"), "38 ");
  EXPECT_EQ(ids("ж"), "35 ");
}

TEST_F(CatalogTest, TermsFoundInManyObjectsAnswerAsTheScanInItsOrder) {
  // Enough objects for the search to tell common terms from a sample of
  // rows before asking an index; keys run against the row order.
  Seed(m_arm, R"(
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)
    INSERT INTO a210 (a0, a1, a2)
      SELECT 5000 - i, CASE WHEN i % 3 = 0 THEN 'БОЛТ М' ELSE 'Болт м' END || i,
             CASE WHEN i % 2 = 0 THEN 'ГОСТ 7798-70' WHEN i % 7 = 0 THEN NULL ELSE 'ту ' || i END FROM n;
  )");
  FxDataServices::Operation op("ARM");
  ASSERT_TRUE(op.IsOpen());
  for (const char* query : {"болт", "гост", "Гост 7", "м1", "М", "1", "ту 1", "7798", "_", "%т%", "м39", "ж", "ёж"}) {
    auto scanned = Search(op.Service(), query, true);
    EXPECT_EQ(Search(op.Service(), query, false), scanned) << query;
  }
  EXPECT_EQ(Search(op.Service(), "гост", false).size(), 200u);
  EXPECT_EQ(Search(op.Service(), "м399", false), (std::vector<std::pair<int, std::string>>{{4601, "БОЛТ М399"}}));
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(CatalogTest, TheIndexFollowsObjectsWrittenAndDeleted) {
  Seed(m_arm, kObjects);
  int id = InsertObjectName("ARM", "Колонна К-1", "серия 1.020", "", 0);
  ASSERT_EQ(id, 62);
  CListCtrl list;
  MakeList(list);
  LoadTemplateItems("ARM", &list, "колонн");
  EXPECT_EQ(Items(list), "Колонна К-1=62");
  LoadTemplateItems("ARM", &list, "к-");  // the index of short runs follows as well
  EXPECT_EQ(Items(list), "Колонна К-1=62");
  ASSERT_TRUE(DeleteObjectDb("ARM", 62));
  LoadTemplateItems("ARM", &list, "колонн");
  EXPECT_EQ(Items(list), "");
  LoadTemplateItems("ARM", &list, "к-");
  EXPECT_EQ(Items(list), "");
  LoadTemplateItems("ARM", &list, "плита");
  EXPECT_EQ(Items(list), "Плита П_1=60, Плита П-1=61");

  // An empty text leaves the list as it was; a file without the index is scanned.
  LoadTemplateItems("ARM", &list, "");
  EXPECT_EQ(Items(list), "Плита П_1=60, Плита П-1=61");
  Seed(m_arm, "DROP TABLE a210_search; DROP TABLE a210_short;");
  LoadTemplateItems("ARM", &list, "гост 8");
  EXPECT_EQ(Items(list), "ШВЕЛЛЕР 10У=8, Уголок 50x5=21");
  LoadTemplateItems("ARM", &list, "5'");
  EXPECT_EQ(Items(list), "O'Neil bracket=2");
}

// The table editor stand-in as the symbol module uses it: loaded by path,
// its two exports looked up by name, its dialog answered by script lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framework.h"
#include "tables/model.h"
#include "win/module.h"

namespace {

using DATA_TABLES::IcTable;
using DATA_TABLES::TcCellIndex;
using DATA_TABLES::TcTableEx;

typedef IcTable* (*EditDocumentProc)(HWND, IcTable*);
typedef void (*FreeDocMemProc)(IcTable*);

class TableEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryA(KVX_TABLE_EDITOR);
    ASSERT_NE(module, nullptr) << kvx::GetModuleErrorText();
    edit = reinterpret_cast<EditDocumentProc>(GetProcAddress(module, "EditDocument"));
    free = reinterpret_cast<FreeDocMemProc>(GetProcAddress(module, "FreeDocMem"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(free, nullptr);
  }
  void TearDown() override {
    if (module != nullptr) FreeLibrary(module);
  }

  // Runs the editor on `document` with these answer lines.
  IcTable* Edit(IcTable* document, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) driver.QueueLine(line);
    IcTable* result = edit(nullptr, document);
    EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
    return result;
  }

  static std::string Text(IcTable* table, UINT column, UINT row) {
    return std::string(table->GetCellText(TcCellIndex{column, row}));
  }

  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope{&driver};
  HMODULE module = nullptr;
  EditDocumentProc edit = nullptr;
  FreeDocMemProc free = nullptr;
};

TEST_F(TableEditor, BuildsAGridOfTextsFromAnEmptyDocument) {
  TcTableEx document;
  IcTable* result = Edit(&document, {"dlg set 30101 \"2\"", "dlg set 30102 \"3\"",
                                     "dlg select 30104 \"2,3\"", "dlg set 30105 \"Итого\"",
                                     "dlg select 30104 \"1,1\"", "dlg set 30105 \"Марка\"", "dlg ok"});
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetRowCount(), 2u);
  EXPECT_EQ(result->GetColumnCount(), 3u);
  EXPECT_EQ(Text(result, 3, 2), "Итого");
  EXPECT_EQ(Text(result, 1, 1), "Марка");
  EXPECT_EQ(Text(result, 2, 1), "");
  ASSERT_NE(result->GetCell(TcCellIndex{3, 2}), nullptr);
  EXPECT_EQ(result->GetCell(TcCellIndex{3, 2})->GetX(), 200.0);
  EXPECT_TRUE(document.IsEmpty());  // the caller's document is only read
  free(result);
}

// The editor reads the document through the table walk: a first row without
// cells must not hide the rows below it.
TEST_F(TableEditor, KeepsTheTextsBelowAnEmptyFirstRow) {
  TcTableEx document;
  document.AddRow(nullptr);
  document.AddCell(2, 2, 100, -100, 100, 50, 0, 10, "r2c2");
  document.AddCell(1, 3, 0, -150, 100, 50, 0, 10, "r3c1");
  IcTable* result = Edit(&document, {"dlg ok"});
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Text(result, 2, 2), "r2c2");
  EXPECT_EQ(Text(result, 1, 3), "r3c1");
  free(result);
}

TEST_F(TableEditor, KeepsTheCellsOfTheDocumentWhileTheSizeIsTyped) {
  TcTableEx document;
  for (UINT row = 1; row <= 2; ++row)
    for (UINT column = 1; column <= 2; ++column)
      document.AddCell(column, row, column * 7.0, row * 3.0, 7, 3, 5, 12, kvx::Format("%u-%u", row, column).c_str());
  // Typed digit by digit, the grid passes through one row on its way to 12:
  // the second row's texts come back.
  IcTable* result = Edit(&document, {"dlg select 30104 \"1,2\"", "dlg set 30105 \"новый\"", "dlg set 30101 \"\"",
                                     "dlg type 30101 \"12\"", "dlg set 30102 \"3\"", "dlg ok"});
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetRowCount(), 12u);
  EXPECT_EQ(result->GetColumnCount(), 3u);
  EXPECT_EQ(Text(result, 1, 1), "1-1");
  EXPECT_EQ(Text(result, 2, 1), "новый");
  EXPECT_EQ(Text(result, 2, 2), "2-2");
  EXPECT_EQ(Text(result, 3, 12), "");
  DATA_TABLES::IcCell* kept = result->GetCell(TcCellIndex{2, 1});
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetX(), 14.0);
  EXPECT_EQ(kept->GetWidth(), 7.0);
  EXPECT_EQ(kept->GetProperties()->GetValue2(), 5);
  EXPECT_EQ(Text(&document, 2, 1), "1-2");
  free(result);
}

TEST_F(TableEditor, RefusesASizeOutOfRangeAndKeepsTheDialogOpen) {
  IcTable* result =
      Edit(nullptr, {"dlg set 30101 \"500\"", "dlg set 30102 \"1\"", "dlg ok", "msg ok", "dlg set 30101 \"1\"", "dlg ok"});
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Введите целое число от 0 до 100.");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetRowCount(), 1u);
  free(result);
}

// Odd values in the size fields are refused with a message while the dialog
// stays open, or taken (blanks around a count aside); in a cell they are its
// text as typed.
TEST_F(TableEditor, OddValuesAreRefusedAsSizesAndKeptAsTexts) {
  const char kNoCount[] = "Введите целое неотрицательное число.";
  const char kRange[] = "Введите целое число от 0 до 100.";
  const struct {
    std::string text;
    const char* refusal;  // null: taken as the number of rows
    UINT rows;            // taken, or the good size typed after the refusal
  } values[] = {{"", kNoCount, 1},      {"0", nullptr, 0},      {"-0", kNoCount, 1},      {"-5", kNoCount, 1},
                {"1e308", kNoCount, 1}, {"1e-320", kNoCount, 1}, {"nan", kNoCount, 1},     {"inf", kNoCount, 1},
                {"1,5", kNoCount, 1},   {"2147483648", kRange, 1}, {"9223372036854775808", kNoCount, 1},
                {std::string(100 * 1024, '9'), kNoCount, 1},     {"2\\t", nullptr, 2},    {"\x01" "2", kNoCount, 1}};
  for (const auto& value : values) {
    SCOPED_TRACE(value.text.substr(0, 20));
    driver.ClearLog();
    // After a refusal the box is answered and a good size confirms.
    std::vector<std::string> lines = {"dlg set 30102 \"1\"", "dlg set 30101 \"" + value.text + "\"", "dlg ok"};
    if (value.refusal != nullptr) lines.insert(lines.end(), {"msg ok", "dlg set 30101 \"1\"", "dlg ok"});
    IcTable* result = Edit(nullptr, lines);
    ASSERT_NE(result, nullptr);
    if (value.refusal != nullptr) {
      ASSERT_EQ(driver.Boxes().size(), 1u);
      EXPECT_EQ(driver.Boxes()[0].text, value.refusal);
    } else {
      EXPECT_TRUE(driver.Boxes().empty());
    }
    EXPECT_EQ(result->GetRowCount(), value.rows);
    free(result);

    IcTable* texts = Edit(nullptr, {"dlg set 30101 \"1\"", "dlg set 30102 \"1\"", "dlg select 30104 0",
                                    "dlg set 30105 \"" + value.text + "\"", "dlg ok"});
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(Text(texts, 1, 1), value.text == "2\\t" ? "2\t" : value.text);
    free(texts);
  }
}

TEST_F(TableEditor, CancellingAnswersNullAndFreeingNullIsHarmless) {
  TcTableEx document;
  document.AddCell(1, 1, 0, 0, 10, 10, 0, 10, "А");
  EXPECT_EQ(Edit(&document, {"dlg set 30101 \"4\"", "dlg cancel"}), nullptr);
  EXPECT_EQ(Edit(&document, {}), nullptr);  // no answers: the dialog ends as Escape would
  free(nullptr);
}

}  // namespace

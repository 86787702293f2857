/*
 * Checks the UI driver that answers MessageBox. A ScriptedUiDriver installed through
 * ScopedUiDriver records each box with its text, caption, icon and buttons, and answers from a
 * queue or falls back to a default. GuardedCall catches an exception and reports it as an error
 * box through the same driver, unless the exception's type is named to pass through.
 */
#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "framework/uidriver.h"

TEST(UiDriver, ScriptedDriverRecordsAndAnswersFromItsQueue) {
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope(&driver);
  driver.QueueAnswer(IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Удалить?", "Вопрос", MB_YESNO | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Удалить?");
  EXPECT_EQ(driver.Boxes()[0].caption, "Вопрос");
  EXPECT_EQ(driver.Boxes()[0].Icon(), MB_ICONQUESTION);
  EXPECT_EQ(driver.Boxes()[0].Buttons(), MB_YESNO);
}

TEST(UiDriver, EmptyQueueOrForeignAnswerGivesTheStatedDefault) {
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope(&driver);
  // The rules checked: with nothing queued, the box's default button answers, the first one or the
  // second with MB_DEFBUTTON2. A queued answer the box does not offer is ignored. A fixed default
  // answers only if the box offers it.
  struct Case {
    UINT type;
    int queued;
    int fixedDefault;
    int expected;
  } cases[] = {
      {MB_OK, 0, 0, IDOK},
      {MB_YESNO, 0, 0, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, 0, 0, IDNO},
      {MB_OKCANCEL, IDYES, 0, IDOK},       // an answer the box does not offer
      {MB_YESNOCANCEL, 0, IDCANCEL, IDCANCEL},
      {MB_OK, 0, IDCANCEL, IDOK},          // fixed default not offered: the box's own
  };
  for (const Case& c : cases) {
    if (c.queued) driver.QueueAnswer(c.queued);
    // One driver serves every case, so the default is set anew each pass. Setting 0 clears it for
    // the rows that do not use one.
    driver.SetDefaultAnswer(c.fixedDefault);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", c.type), c.expected) << c.type;
  }
}

TEST(UiDriver, ExceptionReportGoesThroughTheDriver) {
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope(&driver);
  // The app name becomes the caption of the error box.
  AfxSetAppName("Kalvex");
  bool ok = kvx::GuardedCall([] { AfxThrowMemoryException(); });
  EXPECT_FALSE(ok);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].caption, "Kalvex");
  EXPECT_EQ(driver.Boxes()[0].Icon(), MB_ICONERROR);
  EXPECT_FALSE(driver.Boxes()[0].text.empty());
  // With no exception, GuardedCall returns true and shows nothing.
  EXPECT_TRUE(kvx::GuardedCall([] {}));
}

namespace {
struct FatalForTest : std::runtime_error {
  FatalForTest() : std::runtime_error("fatal") {}
};
}  // namespace

TEST(UiDriver, GuardReportsStandardExceptionsAndLetsPassthroughTypesGo) {
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope(&driver);
  EXPECT_FALSE(kvx::GuardedCall([] { throw std::runtime_error("сбой"); }));
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "сбой");
  // A type named as a template argument is rethrown instead of reported, so the box count stays at
  // 1.
  EXPECT_THROW(kvx::GuardedCall<FatalForTest>([] { throw FatalForTest(); }), FatalForTest);
  EXPECT_EQ(driver.Boxes().size(), 1u);
}

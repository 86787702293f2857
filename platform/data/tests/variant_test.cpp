/*
 * Tests a variant type's conversions between null, integer, floating, boolean and text values, its
 * refusal of conversions that do not fit, and the 16-bit code a COM error derives from its
 * HRESULT. A failed conversion throws _com_error, and the ErrorOf helper turns that throw into the
 * HRESULT that the tests compare.
 */
#include <gtest/gtest.h>

#include "data/ado.h"

namespace {

// Runs f and returns the HRESULT of a _com_error it throws, or 0 if it returns normally; other
// exceptions propagate to the test.
HRESULT ErrorOf(void (*f)()) {
  try {
    f();
  } catch (const _com_error& e) {
    return e.Error();
  }
  return 0;
}

}  // namespace

// Each row gives one value and its expected integer, double and text forms. Doubles round half to
// even (2.5 gives 2, 3.5 gives 4), and -0.6 gives -1. true reads as -1, and a text value with
// surrounding spaces still parses (12.75 rounds to 13) while ToString keeps the spaces.
TEST(Variant, ConvertsBetweenKinds) {
  struct Case {
    _variant_t value;
    int32_t asInt;
    double asDouble;
    const char* asText;
  } cases[] = {
      {_variant_t::Null(), 0, 0.0, ""},
      {_variant_t(), 0, 0.0, ""},
      {_variant_t(int16_t(-7)), -7, -7.0, "-7"},
      {_variant_t(int32_t(70000)), 70000, 70000.0, "70000"},
      {_variant_t(uint32_t(40000)), 40000, 40000.0, "40000"},
      {_variant_t(2.5), 2, 2.5, "2.5"},    // half to even
      {_variant_t(3.5), 4, 3.5, "3.5"},
      {_variant_t(-0.6), -1, -0.6, "-0.6"},
      {_variant_t(true), -1, -1.0, "-1"},
      {_variant_t(" 12.75 "), 13, 12.75, " 12.75 "},
  };
  for (const Case& c : cases) {
    // The text labels a failing row; the null and empty rows both show an empty label.
    SCOPED_TRACE(c.asText);
    EXPECT_EQ(c.value.ToInt32(), c.asInt);
    EXPECT_DOUBLE_EQ(c.value.ToDouble(), c.asDouble);
    EXPECT_EQ(c.value.ToString(), c.asText);
  }
  EXPECT_EQ(_variant_t(int32_t(-300)).ToInt16(), -300);
  EXPECT_TRUE(_variant_t("TRUE").ToBool());
  EXPECT_FALSE(_variant_t::Null().ToBool());
}

TEST(Variant, RefusesConversionsThatDoNotFit) {
  EXPECT_EQ(ErrorOf([] { _variant_t("Ось").ToInt32(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(ErrorOf([] { _variant_t("12abc").ToDouble(); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(ErrorOf([] { _variant_t("").ToDouble(); }), DISP_E_TYPEMISMATCH);
  // A numeric value that does not fit gives DISP_E_OVERFLOW; text that does not parse gives
  // DISP_E_TYPEMISMATCH.
  EXPECT_EQ(ErrorOf([] { _variant_t(3e9).ToInt32(); }), DISP_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { _variant_t(int32_t(-1)).ToUInt32(); }), DISP_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { _variant_t(int32_t(40000)).ToInt16(); }), DISP_E_OVERFLOW);
}

// Of these cases only DB_E_ERRORSINCOMMAND is expected to yield a nonzero 16-bit code.
TEST(ComError, DerivesTheSixteenBitCode) {
  EXPECT_EQ(_com_error(DB_E_ERRORSINCOMMAND, "", "").WCode(), 0x0C14);
  EXPECT_EQ(_com_error(KVX_HR(0x80040200u), "", "").WCode(), 0);
  EXPECT_EQ(_com_error(E_FAIL, "", "").WCode(), 0);
  EXPECT_EQ(_com_error(ADODB::AdoResult(ADODB::adErrObjectClosed), "", "").WCode(), 0);
  EXPECT_EQ(_com_error(E_FAIL, "", "").HelpFile(), "");
}

/*
 * Converts _variant_t values between kinds. Conversions are strict: text is a number only as a
 * whole, reals round half to even, and narrowing checks its range. Failures go through
 * kvx::data::Throw as type-mismatch or overflow _com_error exceptions.
 */
#include <cmath>
#include <limits>

#include "internal.h"

WORD _com_error::WCode() const {
  uint32_t code = static_cast<uint32_t>(m_code);
  // Codes from 0x80040200 up to 0x8004FFFF give their offset: 0x80040201 gives 1, and any other
  // code gives 0.
  if (code >= 0x80040200u && code < 0x80050000u) return static_cast<WORD>(code - 0x80040200u);
  return 0;
}

_variant_t _variant_t::Null() {
  _variant_t v;
  v.m_vt = VT_NULL;
  return v;
}

namespace {

[[noreturn]] void Mismatch(const std::string& text) {
  kvx::data::Throw(DISP_E_TYPEMISMATCH, CString("Несовпадение типов: «") + text.c_str() + "» не является числом.",
                   "Variant");
}

[[noreturn]] void Overflow() { kvx::data::Throw(DISP_E_OVERFLOW, "Переполнение при преобразовании значения.", "Variant"); }

// A text is a number only when it is one as a whole, blanks around it aside.
double ParseNumber(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = kvx::StrToDouble(begin, &end);
  if (end == begin) Mismatch(text);
  while (*end == ' ' || *end == '\t') ++end;
  // Trailing spaces and tabs are allowed, anything else is not: "12 " gives 12, "12a" is a
  // mismatch.
  if (*end != '\0') Mismatch(text);
  return value;
}

int64_t RoundToInteger(double value) {
  // With the default rounding mode, 2.5 rounds to 2 and 3.5 to 4.
  double rounded = std::nearbyint(value);  // the default rounding mode: half to even
  // The ±9.2e18 bound stays below int64's limits, about 9.22e18, so the cast that follows is
  // always in range.
  if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18) Overflow();
  return static_cast<int64_t>(rounded);
}

template <class T>
T Narrow(int64_t value) {
  // For example, Narrow<int16_t>(40000) overflows instead of wrapping.
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) Overflow();
  return static_cast<T>(value);
}

}  // namespace

int64_t _variant_t::ToInt64() const {
  switch (m_vt) {
    case VT_EMPTY:
    case VT_NULL:
      return 0;
    case VT_R8:
      return RoundToInteger(m_double);
    case VT_BSTR:
      return RoundToInteger(ParseNumber(m_text));
    default:
      return m_int;
  }
}

int16_t _variant_t::ToInt16() const { return Narrow<int16_t>(ToInt64()); }
int32_t _variant_t::ToInt32() const { return Narrow<int32_t>(ToInt64()); }
uint32_t _variant_t::ToUInt32() const { return Narrow<uint32_t>(ToInt64()); }

double _variant_t::ToDouble() const {
  switch (m_vt) {
    case VT_EMPTY:
    case VT_NULL:
      return 0.0;
    case VT_R8:
      return m_double;
    case VT_BSTR:
      return ParseNumber(m_text);
    default:
      return static_cast<double>(m_int);
  }
}

bool _variant_t::ToBool() const {
  if (m_vt == VT_BSTR) {
    CString text(m_text);
    text.Trim();
    // "true" and "false" are recognized in any case once trimmed; other text must parse as a
    // number, so "0" is false and "yes" is a mismatch.
    if (text.CompareNoCase("true") == 0) return true;
    if (text.CompareNoCase("false") == 0) return false;
  }
  return ToDouble() != 0.0;
}

CString _variant_t::ToString() const {
  switch (m_vt) {
    case VT_EMPTY:
    case VT_NULL:
      return CString();
    case VT_BSTR:
      return CString(m_text);
    case VT_R8:
      // "%.15g" prints at most 15 significant digits, so 0.1 becomes "0.1" and not its full binary
      // expansion.
      return CString(kvx::Format("%.15g", m_double));
    default:
      return CString(kvx::Format("%lld", static_cast<long long>(m_int)));
  }
}

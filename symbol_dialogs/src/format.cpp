/*
 * Formats numbers for the symbol dialogs: decimals read from settings and capped at kMaxDecimals,
 * and scale captions.
 */
#include "format.h"

#include <algorithm>
#include <cmath>

#include "registry/FxSettings.h"

DWORD ReadDecimals(const char* valueName) { return std::min(FxSettings().GetDword("", valueName), kMaxDecimals); }

CString FormatWithDecimals(double value, DWORD decimals) {
  CString text;
  text.Format("%.*f", static_cast<int>(decimals), value);
  return text;
}

CString FormatRoundedValue(double value) {
  DWORD decimals = ReadDecimals("Roundz");
  return FormatWithDecimals(value, decimals == 0 ? 4 : decimals);
}

CString FormatScaleCaption(double scale) {
  CString caption;
  double whole = 0.0;
  if (scale >= 1.0) {
    caption.Format(std::modf(scale, &whole) == 0.0 ? "%.0f : 1" : "%.1f : 1", scale);
  } else if (scale > 0.0) {
    // A scale of 0.005 gives r = 200, shown as "1 : 200"; a scale of 0.3 gives "1 : 3.3".
    double r = 1.0 / scale;
    caption.Format(std::modf(r, &whole) == 0.0 ? "1 : %.0f" : "1 : %.1f", r);
  }
  return caption;
}

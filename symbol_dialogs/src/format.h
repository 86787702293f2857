// Display rules for numbers in the symbol dialogs.
#pragma once

#include "framework/cstring.h"

// A length or height in a dialog field, with "Roundz" decimals (4 when the
// value is missing or 0).
CString FormatRoundedValue(double value);
// The caption of a dialog's scale button: "2.5 : 1", "1 : 200"; empty for a
// scale not above 0.
CString FormatScaleCaption(double scale);
// "%.Nf" with N decimals.
CString FormatWithDecimals(double value, DWORD decimals);
// The most decimals a number is shown with. A stored rounding is outside
// input: beyond this it would ask printf for an absurd precision.
constexpr DWORD kMaxDecimals = 10;
// A rounding of the parameters key ("Roundz", "RoundzLevel"): 0 when missing,
// kMaxDecimals when above it.
DWORD ReadDecimals(const char* valueName);

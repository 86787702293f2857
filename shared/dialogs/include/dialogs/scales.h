// The scales the dialogs take: a ratio of two terms, each from kMinScaleTerm
// to kMaxScaleTerm, so that every scale lies from 1 : 1000000 to 1000000 : 1:
// finite, its reciprocal finite, and above 0. The default
// scales the settings keep ("Scl" for catalog objects, "SymScl" for symbols)
// are taken only within the same bounds.
#pragma once

#include "framework/cstring.h"

constexpr double kMinScaleTerm = 1.0;
constexpr double kMaxScaleTerm = 1000000.0;
constexpr double kMinScale = kMinScaleTerm / kMaxScaleTerm;
constexpr double kMaxScale = kMaxScaleTerm / kMinScaleTerm;

// The text a scale is stored as: the shortest that reads back as the same
// number (std::to_chars), so that a default scale the next run reads is the
// ratio chosen (six decimals made 1 : 750000 read back as 1 : 1000000).
CString StoredScaleText(double scale);

// Whether a scale lies from kMinScale to kMaxScale.
bool IsDialogScale(double scale);

// A default scale of the parameters key: the stored value when it is a
// scale the dialogs take, else 0. No value, an empty text and 0 (what the
// settings page stores for none) are none; any other value (a hand edit,
// another program: "1e39", "inf", "abc") is not taken, and the command line
// says so.
double StoredDefaultScale(const char* name);

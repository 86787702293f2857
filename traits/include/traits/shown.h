// What the drafting-traits library's callers hand to a store of a dialog's
// defaults, and what it answers (sylvor.h): the library and the dialog
// libraries, which reach it at run time, compile this one declaration.
#pragma once

#include "framework/cstring.h"

// The stores of a dialog that shows an object's defaults: each writes only
// what its user changed, in one transaction that first reads again what it
// replaces and the rows it names. Where another run changed or deleted them
// since the dialog read them, nothing is written: a box names the row and
// what the other run did, a failed store is noted, and the answer is
// kShownChanged, on which the dialog reads the base again. A store that
// fails otherwise (told) answers kShownNotStored.
enum ShownStore { kShownNotStored = 0, kShownStored = 1, kShownChanged = 2 };

// A parameter row as the dialog read it (its number, its heading, the value
// the base held) and the value its user gave it; a row whose value (to the
// six decimals the base keeps) is the one read is not written.
struct ShownParameter {
  int number;
  CString heading;
  double shown;
  double value;
};

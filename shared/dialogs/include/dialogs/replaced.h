// What a dialog says after a save that wrote over values another run stored
// since the dialog loaded them: it writes only what its user changed, so a
// value both runs changed takes its save's, the later, and the user learns
// which and what was there.
#pragma once

#include <string>
#include <vector>

#include "framework/cstring.h"

namespace kvx {

// A value a save wrote over what another run stored since the dialog loaded it.
struct ReplacedValue {
  CString label;    // the field as the dialog names it
  CString stored;   // what the other run stored
  CString written;  // what the save wrote
};

// One line per value; empty when none.
std::string ReplacedValuesText(const std::vector<ReplacedValue>& replaced);

}  // namespace kvx

// What the data services of the libraries that open database files share:
// statements whose values are all bound parameters ("?", in order), and the
// box that shows a provider error.
#pragma once

#include <vector>

#include "data/ado.h"
#include "framework/cstring.h"

namespace FxDataServices {

typedef std::vector<_variant_t> Values;

// A command on the connection with the statement and its values bound in order.
ADODB::Command BoundCommand(ADODB::Connection& connection, const CString& sql, const Values& values);

// Shows a provider error: its description, the framework's box, the error icon.
void ShowProviderError(const _com_error& error);

// Runs a call of the data layer; its error is shown and answers false.
template <class F>
bool Shown(F&& call) {
  try {
    call();
    return true;
  } catch (const _com_error& e) {
    ShowProviderError(e);
    return false;
  }
}

}  // namespace FxDataServices

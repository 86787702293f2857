/*
 * Builds an ADO command whose parameters are the given values in statement order, and shows a
 * provider error's description in an error box.
 */
#include "traits/BoundStatements.h"

#include "framework/msgbox.h"

namespace FxDataServices {

ADODB::Command BoundCommand(ADODB::Connection& connection, const CString& sql, const Values& values) {
  ADODB::Command command;
  command.SetActiveConnection(connection);
  command.SetCommandText(sql);
  // Each value becomes an unnamed input parameter, so the values meet the "?" marks by position.
  for (const _variant_t& value : values) command.AppendParameter("", ADODB::adEmpty, ADODB::adParamInput, 0, value);
  return command;
}

void ShowProviderError(const _com_error& error) { AfxMessageBox(error.Description(), MB_OK | MB_ICONERROR); }

}  // namespace FxDataServices

/*
 * Reads the path stored under a database key through FxSettings and turns it into a file
 * connection string. An empty key, a missing or empty value, or a class-library exception gives an
 * empty string.
 */
#include "traits/FxApplicationProperties.h"

#include "data/ado.h"
#include "framework/exceptions.h"
#include "registry/FxSettings.h"

FxApplicationProperties::~FxApplicationProperties() = default;

CString FxApplicationProperties::GetConnectionString(CString databaseKey) {
  CString result;
  if (databaseKey.IsEmpty()) return result;
  try {
    FxSettings settings;
    CString path;
    if (settings.GetModulePath(databaseKey, path) && !path.IsEmpty()) {
      // A value stored in quotes names the path between them, as it always has.
      if (path.GetLength() >= 2 && path[0] == '"' && path[path.GetLength() - 1] == '"') {
        // A 6-character value with quotes at both ends keeps the 4 characters between them; a lone
        // quote character is too short and stays as it is.
        path = path.Mid(1, path.GetLength() - 2);
      }
      result = ADODB::FileConnectionString(path.GetString());
    }
  } catch (CException* e) {
    // The exception is reported, then deleted because the catcher owns it; the result stays empty.
    e->ReportError();
    e->Delete();
  }
  return result;
}

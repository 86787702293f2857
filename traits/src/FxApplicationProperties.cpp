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
      result = ADODB::FileConnectionString(path.GetString());
    }
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
  return result;
}

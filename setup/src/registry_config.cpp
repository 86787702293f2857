// The registry configuration the setup writes for the current user: the
// module paths under the module key and the parameter defaults. Every value
// is written again on each installation, so a setting the user changed
// returns to its default (the setup's help page says so).
#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/windows.h"

namespace harlen {

namespace {

struct ModuleRow {
  const char* value;
  const char* file;   // named the Windows way, behind the product folder
  bool library;       // a library: its file on this platform is ModuleFileName(file)
};

const ModuleRow kModuleRows[] = {
    {"KVXC.DLL", "Oskern.dll", true},   {"ORVDB", "Orvana.dll", true},       {"SYLDB", "Sylvor.dll", true},
    {"ENVS", "Pravik.dll", true},       {"RNM.DLL", "Ferlin.dll", true},     {"GEOCLC.DLL", "Mirtol.dll", true},
    {"ID", "Info\\gost.chm", false},    {"OBJIN.DLL", "Pellor.dll", true},   {"SYMEXP.DLL", "Tamsel.dll", true},
    {"WENCFG.DLL", "Wendra.dll", true},
};

struct StringParam {
  const char* name;
  const char* value;
};
const StringParam kStringParams[] = {
    {"Dsc", "1"}, {"DDIMSCALE", "1.000"}, {"Scl", "1.000"}, {"SymScl", "1.000"}, {"DocUIFont", "GOST type B"}};

struct DwordParam {
  const char* name;
  DWORD value;
};
const DwordParam kDwordParams[] = {{"ImlGroup", 0}, {"InfObj", 0},   {"InfoTime", 10}, {"InfView", 1},
                                   {"InfSym", 1},   {"LstState", 0}, {"SclPres", 4},   {"Roundz", 4},
                                   {"RoundzLevel", 4}, {"SzDscale", 0}};
}  // namespace

DWORD RegisterModules(FxLogger& log) {
  FirstFailure failure;
  bool ran = kvx::GuardedCall([&] {
    const CString product = ProductFolder();
    FxRegistry registry;
    CString line;
    LONG code = TouchUserKey(FxSettings::kModuleKey);
    if (code != ERROR_SUCCESS) {
      line.Format(" ! Добавление путей библиотек : ОШИБКА %d", static_cast<int>(code));
      log.Write(line);
      failure.Add(static_cast<DWORD>(code));
    } else {
      bool first = true;
      for (const ModuleRow& row : kModuleRows) {
        CString path = product + (row.library ? ModuleFileName(row.file) : CString(row.file));
        const char* state =
            registry.ValueExists(FxSettings::kModuleKey, row.value, false) == ERROR_SUCCESS ? "(СОЗДАН РАНЕЕ)" : "(СОЗДАН)";
        DWORD written = registry.SetString(FxSettings::kModuleKey, row.value, path, false);
        const char* colon = first ? " :" : ":";
        if (written == ERROR_SUCCESS)
          line.Format("%s %s %s%s OK", row.value, path.GetString(), state, colon);
        else
          line.Format("%s %s %s%s ОШИБКА %d", row.value, path.GetString(), state, colon, static_cast<int>(written));
        log.Write(line);
        failure.Add(written);
        first = false;
      }
    }

    code = TouchUserKey(FxSettings::kParamsKey);
    if (code != ERROR_SUCCESS) {
      line.Format(" ! Добавление параметров программы : ОШИБКА %d", static_cast<int>(code));
      log.Write(line);
      failure.Add(static_cast<DWORD>(code));
      return;
    }
    FirstFailure params;
    params.Add(registry.SetDword(FxSettings::kMakerKey, "MenuIns", 0, false));
    for (const StringParam& param : kStringParams)
      params.Add(registry.SetString(FxSettings::kParamsKey, param.name, param.value, false));
    for (const DwordParam& param : kDwordParams)
      params.Add(registry.SetDword(FxSettings::kParamsKey, param.name, param.value, false));
    if (!params.Failed()) {
      log.Write("Добавление параметров программы : ОК");
    } else {
      line.Format("Добавление параметров программы : ОШИБКА %d", static_cast<int>(params.Code()));
      log.Write(line);
      failure.Add(params.Code());
    }
  });
  if (!ran) failure.Add(ERROR_GEN_FAILURE);
  return failure.Code();
}

}  // namespace harlen

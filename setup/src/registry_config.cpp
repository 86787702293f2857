// The registry configuration the setup writes for the current user: the
// module paths under the module key and the parameter defaults. A parameter
// is written only where it is missing or out of its range: what the user set
// in the settings stays through a setup run again.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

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

// What the settings' readers take of a string: any text, or a scale (a
// number from 1 : 1000000 to 1000000 : 1, as the settings page stores it).
enum class Text { kAny, kNonEmpty, kScale };
struct StringParam {
  const char* name;
  const char* value;
  Text range;
};
const StringParam kStringParams[] = {{"Dsc", "1", Text::kAny},
                                     {"DDIMSCALE", "1.000", Text::kScale},
                                     {"Scl", "1.000", Text::kScale},
                                     {"SymScl", "1.000", Text::kScale},
                                     {"DocUIFont", "GOST type B", Text::kNonEmpty}};

struct DwordParam {
  const char* name;
  DWORD value;
  DWORD highest;  // the highest value its readers take
};
constexpr DWORD kAnyDword = 0xFFFFFFFF;
// The roundings as the settings page saves them (0 to 9 decimals); the
// switches 0 or 1.
const DwordParam kDwordParams[] = {{"ImlGroup", 0, kAnyDword}, {"InfObj", 0, kAnyDword},  {"InfoTime", 10, kAnyDword},
                                   {"InfView", 1, 1},          {"InfSym", 1, 1},          {"LstState", 0, kAnyDword},
                                   {"SclPres", 4, kAnyDword},  {"Roundz", 4, 9},          {"RoundzLevel", 4, 9},
                                   {"SzDscale", 0, 1}};

// A value of the parameters key as it stands: its type and bytes (none: missing).
bool ReadParam(const char* name, DWORD& type, std::string& bytes) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, FxSettings::kParamsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  bool found = RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  if (found) {
    bytes.assign(size, '\0');
    found = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) == ERROR_SUCCESS;
    bytes.resize(found ? size : 0);
  }
  RegCloseKey(key);
  return found;
}

bool KeptString(const StringParam& param) {
  DWORD type = 0;
  std::string text;
  if (!ReadParam(param.name, type, text) || type != REG_SZ) return false;
  text = text.substr(0, text.find('\0'));
  if (param.range == Text::kNonEmpty) return !text.empty();
  if (param.range == Text::kAny) return true;
  // Numbers in the "C" locale, as the settings page writes them.
  char* end = nullptr;
  errno = 0;
  const double scale = std::strtod(text.c_str(), &end);
  return errno == 0 && end != text.c_str() && *end == '\0' && std::isfinite(scale) && scale >= 1e-6 && scale <= 1e6;
}

bool KeptDword(const DwordParam& param) {
  DWORD type = 0;
  std::string bytes;
  if (!ReadParam(param.name, type, bytes) || type != REG_DWORD || bytes.size() != sizeof(DWORD)) return false;
  DWORD value = 0;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value <= param.highest;
}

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
    // The user's settings stay; a value missing, of another type or out of
    // its range gets its default, named in the log.
    CString defaults;
    for (const StringParam& param : kStringParams) {
      if (KeptString(param)) continue;
      params.Add(registry.SetString(FxSettings::kParamsKey, param.name, param.value, false));
      defaults += CString(defaults.IsEmpty() ? "" : ", ") + param.name;
    }
    for (const DwordParam& param : kDwordParams) {
      if (KeptDword(param)) continue;
      params.Add(registry.SetDword(FxSettings::kParamsKey, param.name, param.value, false));
      defaults += CString(defaults.IsEmpty() ? "" : ", ") + param.name;
    }
    if (!params.Failed()) {
      log.Write("Добавление параметров программы : ОК" +
                (defaults.IsEmpty() ? CString(" (все значения оставлены как есть)")
                                    : " (по умолчанию: " + defaults + "; остальные оставлены как есть)"));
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

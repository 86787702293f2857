// The host profile the product runs under: found or copied from another
// profile, its template and search paths pointed at the product, made the
// host's current profile, and recorded in the parameters key.
#include <cstdlib>

#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/windows.h"

namespace harlen {

namespace {

CString ProfilesKey(const CString& host) { return CString(kHostsKey) + "\\" + host + "\\Profiles"; }

CString ConfigKey(const CString& host, const CString& profile) {
  return ProfilesKey(host) + "\\" + profile + "\\Config";
}

bool KeyOpens(const CString& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

std::vector<CString> SubkeyNames(const CString& key) {
  CStringArray names;
  FxRegistry().GetSubkeyNames(key, &names);
  std::vector<CString> result;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) result.push_back(names[i]);
  return result;
}

// One search-path value and what the installation adds to it.
struct PathValue {
  const char* name;
  CString addition;
  bool separated;         // "Font", "HatchPat": old value, ";", the addition
  const char* written;    // log lines; null: none
  const char* present;
};

std::vector<PathValue> PathValues(const CString& product) {
  const char* p = product.GetString();
  CString fonts, patterns, search;
  fonts.Format("%sDrawSpace\\Fonts;", p);
  patterns.Format("%sDrawSpace\\Patterns;", p);
  search.Format("%s;%sDrawSpace\\Patterns;%sDrawSpace\\Lines;%sDrawSpace\\Template;%sUI\\tbar;", p, p, p, p, p);
  return {{"Font", fonts, true, "Путь к шрифтам : OK", "Путь к шрифтам : FALSE (найден в списке)"},
          {"HatchPat", patterns, true, "Путь к шаблонам заливки : OK", "Путь к шаблонам заливки : FALSE(найден в списке)"},
          {"SRCHPATH", search, false, "Пути вспомогательных файлов : OK",
           "Пути вспомогательных файлов : FALSE (найдены в списке)"},
          {"ZWCAD", search, false, nullptr, nullptr}};
}

// The old value and the addition: "Font" and "HatchPat" always get ";"
// between them; the search paths get one only where the old value does not
// end with one, so the product folder never sticks to the last entry.
CString Joined(const CString& old, const PathValue& value) {
  if (value.separated) return old + ";" + value.addition;
  if (!old.IsEmpty() && old[old.GetLength() - 1] != ';') return old + ";" + value.addition;
  return old + value.addition;
}

void LogWrite(FxLogger& log, const char* okLine, DWORD code) {
  if (code == ERROR_SUCCESS) {
    log.Write(okLine);
    return;
  }
  CString line(okLine);
  int colon = line.ReverseFind(':');
  line = line.Left(colon + 1);
  line.AppendFormat(" ОШИБКА %d", static_cast<int>(code));
  log.Write(line);
}

}  // namespace

bool FillProfileList(CComboBox& combo, const CString& host, bool offerNewName) {
  if (combo.GetCount() > 0) combo.ResetContent();
  if (offerNewName) combo.InsertString(0, kNewProfileName);
  if (!KeyOpens(ProfilesKey(host))) return false;
  for (const CString& name : SubkeyNames(ProfilesKey(host))) combo.AddString(name);
  return true;
}

std::vector<CString> FindTargetPrograms() {
  std::vector<CString> hosts;
  for (const CString& name : SubkeyNames(kHostsKey)) {
    // A host's key is its name and version ("ZWCAD 2011") and holds its profiles.
    if (name.Find("ZWCAD ") == 0 && name.GetLength() > 6 && KeyOpens(ProfilesKey(name))) hosts.push_back(name);
  }
  return hosts;
}

CString FindProfile(const CString& host, const CString& profile) {
  if (profile.IsEmpty()) return CString();
  // Registry keys ignore case, so the profile "userVIDU" is the key "UserVIDU".
  for (const CString& name : SubkeyNames(ProfilesKey(host)))
    if (name.CompareNoCase(profile) == 0) return name;
  return CString();
}

bool ProfileExists(const TSetupOptions& options) {
  return !FindProfile(options.GetTarget(), options.GetProfile()).IsEmpty();
}

bool CreateProfileCopy(const TSetupOptions& options) {
  // Without a source the copy would be of the Profiles key itself, into its own subkey.
  if (options.GetCopyFrom().IsEmpty() || options.GetProfile().IsEmpty()) return false;
  if (FindProfile(options.GetTarget(), options.GetCopyFrom()).IsEmpty()) return false;
  FxSettings settings;
  if (!settings.CopyHostProfile(options.GetTarget(), options.GetCopyFrom(), options.GetProfile())) return false;
  settings.SetString(FxSettings::kParamsKey, "Profile", options.GetProfile(), false);
  return true;
}

bool ConfigureProfile(const TSetupOptions& options, FxLogger& log) {
  bool complete = true;
  bool ran = kvx::GuardedCall([&] {
    const CString product = ProductFolder();
    const CString key = ConfigKey(options.GetTarget(), options.GetProfile());
    FxRegistry registry;
    DWORD code = registry.SetString(key, "BASEFILE", kTemplateName, false);
    LogWrite(log, "Шаблон по умолчанию <KVXSPDS.dwt> : OK", code);
    complete &= code == ERROR_SUCCESS;
    code = registry.SetString(key, "QnewTemplate", kTemplateName, false);
    LogWrite(log, "Шаблон по умолчанию для нового чертежа <KVXSPDS.dwt> : OK", code);
    complete &= code == ERROR_SUCCESS;
    // Without the product folder the additions would be bare relative names.
    if (product.IsEmpty()) {
      complete = false;
      return;
    }
    for (const PathValue& value : PathValues(product)) {
      CString old = FxSettings().GetString(key, value.name, "", false);
      if (old.Find(value.addition) >= 0) {
        if (value.present != nullptr) log.Write(value.present);
        continue;
      }
      code = registry.SetString(key, value.name, Joined(old, value), false);
      if (value.written != nullptr) LogWrite(log, value.written, code);
      complete &= code == ERROR_SUCCESS;
    }
  });
  return ran && complete;
}

bool ActivateProfile(const TSetupOptions& options) {
  return kvx::GuardedValue(false, [&] {
    FxRegistry registry;
    DWORD current = registry.SetString(ProfilesKey(options.GetTarget()), "", options.GetProfile(), false);
    DWORD recorded = registry.SetString(FxSettings::kParamsKey, "Profile", options.GetProfile(), false);
    if (current != ERROR_SUCCESS) SetLastError(current);
    else if (recorded != ERROR_SUCCESS) SetLastError(recorded);
    return current == ERROR_SUCCESS && recorded == ERROR_SUCCESS;
  });
}

bool SetupProfile(const TSetupOptions& options, FxLogger& log, bool* complete) {
  TSetupOptions chosen = options;
  CString existing = FindProfile(options.GetTarget(), options.GetProfile());
  if (!existing.IsEmpty()) {
    chosen.SetProfile(existing);
  } else if (CreateProfileCopy(options)) {
    CString line;
    line.Format("Создание профиля %s в программе %s : OK ", options.GetProfile().GetString(),
                options.GetTarget().GetString());
    log.Write(line);
  } else {
    if (complete != nullptr) *complete = false;
    return false;
  }
  bool configured = ConfigureProfile(chosen, log);
  bool activated = ActivateProfile(chosen);
  if (activated) {
    log.Write("Активация профиля : OK");
  } else {
    CString line;
    line.Format("Активация профиля : ОШИБКА %d", static_cast<int>(GetLastError()));
    log.Write(line);
  }
  if (complete != nullptr) *complete = configured && activated;
  return true;
}

void RemoveProfileSettings(const CString& host, const CString& profile) {
  kvx::GuardedCall([&] {
    FxRegistry registry;
    FxSettings settings;
    const CString key = ConfigKey(host, profile);
    for (const char* name : {"BASEFILE", "QnewTemplate"})
      if (settings.GetString(key, name, "", false).CompareNoCase(kTemplateName) == 0) registry.DeleteValue(key, name);
    const CString product = ProductFolder();
    if (!product.IsEmpty()) {
      for (const PathValue& value : PathValues(product)) {
        CString old = settings.GetString(key, value.name, "", false);
        CString separated = ";" + value.addition;
        CString rest = old;
        if (rest.Replace(separated, "") == 0) rest.Replace(value.addition, "");
        if (rest != old) registry.SetString(key, value.name, rest, false);
      }
    }
    // The catalog module's menu, which the host remembers in the profile.
    const CString menus = ProfilesKey(host) + "\\" + profile + "\\Menus";
    std::vector<CString> ours;
    for (DWORD index = 0;; ++index) {
      BYTE* data = nullptr;
      char name[256] = {0};
      DWORD type = 0, size = 0;
      if (registry.EnumValueAt(menus, index, data, name, type, size, false) != ERROR_SUCCESS) {
        std::free(data);
        break;
      }
      std::string file = data != nullptr ? std::string(reinterpret_cast<char*>(data), size) : std::string();
      std::free(data);
      file = file.substr(0, file.find('\0'));
      size_t slash = file.find_last_of("/\\");
      CString base(slash == std::string::npos ? file : file.substr(slash + 1));
      if (base.CompareNoCase(kMenuFileName) == 0) ours.push_back(name);
    }
    for (const CString& name : ours) registry.DeleteValue(menus, name);
  });
}

}  // namespace harlen

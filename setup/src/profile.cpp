// The host profile the product runs under: found or copied from another
// profile, its template and search paths pointed at the product, made the
// host's current profile, and recorded in the parameters key. Every value it
// writes in the host's keys goes through the record of changes (changes.cpp).
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/path.h"
#include "win/windows.h"

namespace harlen {

namespace {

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

// The template values, each with its log line.
struct TemplateValue {
  const char* name;
  const char* written;
};
constexpr TemplateValue kTemplateValues[] = {
    {"BASEFILE", "Шаблон по умолчанию <KVXSPDS.dwt> : OK"},
    {"QnewTemplate", "Шаблон по умолчанию для нового чертежа <KVXSPDS.dwt> : OK"},
};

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
  return {{"Font", fonts, true, "Путь к шрифтам : OK", "Путь к шрифтам : OK (уже в списке)"},
          {"HatchPat", patterns, true, "Путь к шаблонам заливки : OK", "Путь к шаблонам заливки : OK (уже в списке)"},
          {"SRCHPATH", search, false, "Пути вспомогательных файлов : OK",
           "Пути вспомогательных файлов : OK (уже в списке)"},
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

// Where the additions (whole entries, each ending with ";") stand in the
// value from `from` on: at its start or behind a ";", so that a folder whose
// name ends with another's is not taken for it.
size_t FindEntries(const std::string& value, const std::string& entries, size_t from = 0) {
  for (size_t at = value.find(entries, from); at != std::string::npos; at = value.find(entries, at + 1))
    if (at == 0 || value[at - 1] == ';') return at;
  return std::string::npos;
}

// The value with the additions of earlier product folders in it pointed at
// this product (`now`): the first takes this product's addition in its
// place, unless that is there already; the others go, with the ";" the
// setup put before them. With `place` false every addition goes, this
// product's too: the value as the user had it.
std::string Repointed(std::string value, const PathValue& now, const std::vector<CString>& earlier, bool place) {
  const std::string ours = now.addition.str();
  bool placed = !place || FindEntries(value, ours) != std::string::npos;
  std::vector<std::string> going;
  for (const CString& addition : earlier) going.push_back(addition.str());
  if (!place) going.push_back(ours);
  for (const std::string& addition : going) {
    for (size_t at = FindEntries(value, addition); at != std::string::npos; at = FindEntries(value, addition, at)) {
      if (!placed) {
        value.replace(at, addition.size(), ours);
        placed = true;
        at += ours.size();
        continue;
      }
      const bool separated = now.separated && at > 0 && value[at - 1] == ';';
      value.erase(separated ? at - 1 : at, addition.size() + (separated ? 1 : 0));
      if (separated) --at;
    }
  }
  return value;
}

// Whether two folders are one by their names, however their separators are spelled.
bool SameFolderName(const std::string& first, const std::string& second) {
  auto normal = [](const std::string& folder) {
    std::string path = std::filesystem::path(kvx::ToNativePath(folder)).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };
  return normal(first) == normal(second);
}

// The values of a profile's "Menus" that name the catalog module's menu
// file, wherever it lies: their names and files.
std::vector<std::pair<CString, std::string>> ProductMenus(const CString& menus) {
  FxRegistry registry;
  std::vector<std::pair<CString, std::string>> found;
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
    const size_t slash = file.find_last_of("/\\");
    const CString base(slash == std::string::npos ? file : file.substr(slash + 1));
    if (base.CompareNoCase(kMenuFileName) == 0) found.emplace_back(CString(name), file);
  }
  return found;
}

// The catalog module's menu the host remembered in the profile's "Menus"
// from an earlier product folder, pointed at this product's file.
DWORD RepointMenu(const HostProfile& profile, const std::vector<std::string>& earlier, const CString& product,
                  FxLogger& log) {
  const CString menus = ProfilesKey(profile.host) + "\\" + profile.profile + "\\Menus";
  FirstFailure failure;
  for (const auto& [name, file] : ProductMenus(menus)) {
    const std::string folder = file.substr(0, file.find_last_of("/\\") + 1);
    if (std::none_of(earlier.begin(), earlier.end(),
                     [&](const std::string& each) { return !folder.empty() && SameFolderName(folder, each); }))
      continue;
    const CString now = product + kMenuFileName;
    const DWORD code = FxRegistry().SetString(menus, name, now, false);
    CString line;
    line.Format(" Профиль %s: меню %s прежней папки продукта < %s > заменено на < %s >%s", profile.profile.GetString(),
                name.GetString(), file.c_str(), now.GetString(),
                code == ERROR_SUCCESS ? "" : kvx::Format(" : ОШИБКА %d", static_cast<int>(code)).c_str());
    log.Write(line);
    failure.Add(code);
  }
  return failure.Code();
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

CString ProfilesKey(const CString& host) { return CString(kHostsKey) + "\\" + host + "\\Profiles"; }

DWORD RepointProfiles(FxLogger& log) {
  FirstFailure failure;
  const bool ran = kvx::GuardedCall([&] {
    const CString product = ProductFolder();
    if (product.IsEmpty()) return;
    // A record that cannot be read names no folder; the autoload step,
    // which writes it, names it and fails.
    DWORD unread = ERROR_SUCCESS;
    const std::vector<std::string> earlier = EarlierProductFolders(ReadInstallRecord(&unread), product);
    if (earlier.empty()) return;
    const std::vector<PathValue> now = PathValues(product);
    for (const HostProfile& profile : HostProfiles()) {
      const CString config = ProfilesKey(profile.host) + "\\" + profile.profile + "\\Config";
      for (size_t i = 0; i < now.size(); ++i) {
        std::vector<CString> additions;
        for (const std::string& folder : earlier) additions.push_back(PathValues(CString(folder))[i].addition);
        bool changed = false;
        const DWORD code = RepointRecordedString(
            config, now[i].name, [&](const std::string& value) { return Repointed(value, now[i], additions, true); },
            [&](const std::string& value) { return Repointed(value, now[i], additions, false); }, &changed);
        failure.Add(code);
        if (!changed && code == ERROR_SUCCESS) continue;
        CString line;
        line.Format(" Профиль %s: в %s пути прежней папки продукта заменены путями папки < %s >%s",
                    profile.profile.GetString(), now[i].name, product.GetString(),
                    code == ERROR_SUCCESS ? "" : kvx::Format(" : ОШИБКА %d", static_cast<int>(code)).c_str());
        log.Write(line);
      }
      failure.Add(RepointMenu(profile, earlier, product, log));
    }
  });
  if (!ran) failure.Add(ERROR_GEN_FAILURE);
  return failure.Code();
}

bool IsSearchPathValue(const CString& name) {
  for (const PathValue& value : PathValues(CString()))
    if (name.CompareNoCase(value.name) == 0) return true;
  return false;
}

bool IsProfileValue(const CString& name) {
  for (const TemplateValue& value : kTemplateValues)
    if (name.CompareNoCase(value.name) == 0) return true;
  return IsSearchPathValue(name);
}

bool FillProfileList(CComboBox& combo, const CString& host, bool offerNewName) {
  if (combo.GetCount() > 0) combo.ResetContent();
  if (offerNewName) combo.InsertString(0, kNewProfileName);
  if (!KeyOpens(ProfilesKey(host))) return false;
  // The profile an earlier setup made under the new name is that first
  // entry: offered twice, one would be the other.
  for (const CString& name : SubkeyNames(ProfilesKey(host)))
    if (!offerNewName || name.CompareNoCase(kNewProfileName) != 0) combo.AddString(name);
  return true;
}

std::vector<CString> FindTargetPrograms() {
  std::vector<CString> hosts;
  for (const CString& name : SubkeyNames(kHostsKey)) {
    // A host's key is its name and version ("ZWCAD 2011") and holds its profiles.
    if (IsTargetProgramName(name) && KeyOpens(ProfilesKey(name))) hosts.push_back(name);
  }
  return hosts;
}

// The name is also the host's folder below "<application data>\RUDodo":
// a separator in it would lead the setup to another folder.
bool IsTargetProgramName(const CString& name) {
  return name.Find("ZWCAD ") == 0 && name.GetLength() > 6 && name.FindOneOf("\\/") < 0;
}

std::vector<HostProfile> HostProfiles() {
  std::vector<HostProfile> profiles;
  for (const CString& host : FindTargetPrograms())
    for (const CString& profile : SubkeyNames(ProfilesKey(host))) profiles.push_back({host, profile});
  return profiles;
}

std::vector<ProfileValue> ProductValuesInProfiles() {
  std::vector<ProfileValue> found;
  const CString product = ProductFolder();
  FxSettings settings;
  for (const HostProfile& profile : HostProfiles()) {
    const CString key = ProfilesKey(profile.host) + "\\" + profile.profile + "\\Config";
    for (const TemplateValue& value : kTemplateValues)
      if (settings.GetString(key, value.name, "", false).CompareNoCase(kTemplateName) == 0)
        found.push_back({profile, value.name});
    // Without the product folder its folders cannot be told from the user's.
    if (product.IsEmpty()) continue;
    for (const PathValue& value : PathValues(product))
      if (settings.GetString(key, value.name, "", false).Find(value.addition) >= 0) found.push_back({profile, value.name});
  }
  return found;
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
  if (options.GetProfile().IsEmpty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Without a source the copy would be of the Profiles key itself, into its own subkey.
  if (options.GetCopyFrom().IsEmpty() || FindProfile(options.GetTarget(), options.GetCopyFrom()).IsEmpty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  // Recorded first: a profile the setup made is never left unknown to the removal.
  const DWORD recorded = RecordCreatedProfile(options.GetTarget(), options.GetProfile());
  if (recorded != ERROR_SUCCESS) {
    SetLastError(recorded);
    return false;
  }
  FxSettings settings;
  if (!settings.CopyHostProfile(options.GetTarget(), options.GetCopyFrom(), options.GetProfile())) {
    SetLastError(ERROR_GEN_FAILURE);
    return false;
  }
  settings.SetString(FxSettings::kParamsKey, "Profile", options.GetProfile(), false);
  return true;
}

DWORD ConfigureProfile(const TSetupOptions& options, FxLogger& log) {
  FirstFailure failure;
  bool ran = kvx::GuardedCall([&] {
    const CString product = ProductFolder();
    const CString profileKey = ProfilesKey(options.GetTarget()) + "\\" + options.GetProfile();
    const CString key = profileKey + "\\Config";
    // Keys the profile lacks now go again at the removal once they are empty;
    // the host keeps the menus it loads in "Menus".
    failure.Add(RecordMissingKey(key));
    failure.Add(RecordMissingKey(profileKey + "\\Menus"));
    DWORD code = ERROR_SUCCESS;
    for (const TemplateValue& value : kTemplateValues) {
      code = SetRecordedString(key, value.name, kTemplateName);
      LogWrite(log, value.written, code);
      failure.Add(code);
    }
    // Without the product folder the additions would be bare relative names.
    if (product.IsEmpty()) {
      failure.Add(ERROR_FILE_NOT_FOUND);
      return;
    }
    for (const PathValue& value : PathValues(product)) {
      CString old = FxSettings().GetString(key, value.name, "", false);
      if (old.Find(value.addition) >= 0) {
        if (value.present != nullptr) log.Write(value.present);
        continue;
      }
      code = SetRecordedString(key, value.name, Joined(old, value));
      if (value.written != nullptr) LogWrite(log, value.written, code);
      failure.Add(code);
    }
  });
  if (!ran) failure.Add(ERROR_GEN_FAILURE);
  return failure.Code();
}

DWORD ActivateProfile(const TSetupOptions& options) {
  return kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, [&] {
    FirstFailure failure;
    failure.Add(SetRecordedString(ProfilesKey(options.GetTarget()), "", options.GetProfile()));
    failure.Add(FxRegistry().SetString(FxSettings::kParamsKey, "Profile", options.GetProfile(), false));
    return failure.Code();
  });
}

bool SetupProfile(const TSetupOptions& options, FxLogger& log, DWORD* failure) {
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
    const DWORD code = GetLastError();
    if (failure != nullptr) *failure = code != ERROR_SUCCESS ? code : ERROR_FILE_NOT_FOUND;
    return false;
  }
  const DWORD configured = ConfigureProfile(chosen, log);
  const DWORD activated = ActivateProfile(chosen);
  if (activated == ERROR_SUCCESS) {
    log.Write("Активация профиля : OK");
  } else {
    CString line;
    line.Format("Активация профиля : ОШИБКА %d", static_cast<int>(activated));
    log.Write(line);
  }
  if (failure != nullptr) *failure = configured != ERROR_SUCCESS ? configured : activated;
  return true;
}

DWORD RemoveProductMenu(const CString& host, const CString& profile) {
  return kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, [&] {
    FxRegistry registry;
    const CString menus = ProfilesKey(host) + "\\" + profile + "\\Menus";
    FirstFailure failure;
    for (const auto& menu : ProductMenus(menus)) failure.Add(registry.DeleteValue(menus, menu.first));
    return failure.Code();
  });
}

}  // namespace harlen

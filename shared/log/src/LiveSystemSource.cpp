// The live system source of this platform: the kernel's uname, the
// distribution's os-release file, the process's user and groups, the clock.
#include <grp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "log/FxSystemService.h"

namespace kvx {

namespace {

// One value of an os-release line: quoted in "..." or '...' or bare;
// inside double quotes a backslash takes the next character as it is.
std::string OsReleaseValue(const std::string& raw) {
  // An unquoted value is returned whole. A quoted value ends at its matching quote or at the
  // line's end, and anything after the closing quote is dropped. A backslash escapes only inside
  // double quotes: "a\"b" gives a"b, while in single quotes the backslash stays.
  if (raw.empty() || (raw[0] != '"' && raw[0] != '\'')) return raw;
  std::string value;
  const char quote = raw[0];
  for (size_t i = 1; i < raw.size() && raw[i] != quote; ++i) {
    if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
    value += raw[i];
  }
  return value;
}

// A file that cannot be opened copies no characters, so the result is an empty string.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first getgroups call only counts the supplementary groups, and a failed second call leaves
// the list empty. The effective group is added because that list need not contain it. Groups with
// no entry, or whose entry does not fit the 16384-byte buffer, are skipped.
std::vector<std::string> GroupNames() {
  std::vector<std::string> names;
  std::vector<gid_t> ids;
  int count = getgroups(0, nullptr);
  if (count > 0) {
    ids.resize(static_cast<size_t>(count));
    int got = getgroups(count, ids.data());
    ids.resize(got > 0 ? static_cast<size_t>(got) : 0);
  }
  ids.push_back(getegid());
  std::vector<char> buffer(16384);
  for (gid_t id : ids) {
    struct group entry;
    struct group* found = nullptr;
    if (getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
      names.push_back(found->gr_name);
  }
  return names;
}

class LiveSystemSource : public ISystemSource {
 public:
  // Resets the version so that unparsed fields keep their defaults. A release such as
  // 6.1.0-18-amd64 gives major 6, minor 1 and build 0, because strtoul stops at the dash. The name
  // from /etc, or else from /usr/lib, goes before the kernel's name, release and machine, and
  // GetOsDisplayText uses only this name here.
  bool GetVersion(FxOsVersion& version) override {
    struct utsname names;
    if (uname(&names) != 0) return false;
    version = FxOsVersion();
    version.platformId = FxSystemService::kPlatformLinux;
    version.productType = FxSystemService::kWorkstation;
    char* end = nullptr;
    version.major = static_cast<DWORD>(std::strtoul(names.release, &end, 10));
    if (end && *end == '.') version.minor = static_cast<DWORD>(std::strtoul(end + 1, &end, 10));
    if (end && *end == '.') version.build = static_cast<DWORD>(std::strtoul(end + 1, &end, 10));
    std::string distribution = OsReleaseName(ReadFile("/etc/os-release"));
    if (distribution.empty()) distribution = OsReleaseName(ReadFile("/usr/lib/os-release"));
    std::string kernel = std::string(names.sysname) + " " + names.release + " " + names.machine;
    version.systemName = distribution.empty() ? kernel : distribution + ", " + kernel;
    return true;
  }
  // A failed uname gives the same code as an unknown machine.
  WORD GetProcessorArchitecture() override {
    struct utsname names;
    return uname(&names) == 0 ? ArchitectureOfMachine(names.machine) : WORD(0xFFFF);
  }
  // These answers matter only on NT; GetOsDisplayText returns before asking them for the Linux
  // platform.
  DWORD GetProductType(DWORD, DWORD) override { return 0; }
  bool IsServerR2() override { return false; }
  bool IsAdministrator() override { return IsAdministratorIdentity(geteuid(), GroupNames()); }
  std::tm Now() override {
    std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    return local;
  }
};

// The live source serves whenever SetSource has installed no other.
LiveSystemSource g_live;
ISystemSource* g_source = nullptr;

}  // namespace

std::string OsReleaseName(const std::string& osRelease) {
  std::string pretty, name, version;
  std::istringstream lines(osRelease);
  // Trailing carriage returns are dropped so that CRLF files parse. Comments and lines without =
  // are skipped, keys match exactly with no trimming, and a later duplicate key wins. PRETTY_NAME
  // wins; otherwise NAME and VERSION are joined by a space, or either one stands alone.
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    std::string value = OsReleaseValue(line.substr(equals + 1));
    if (key == "PRETTY_NAME") pretty = value;
    if (key == "NAME") name = value;
    if (key == "VERSION") version = value;
  }
  if (!pretty.empty()) return pretty;
  return version.empty() ? name : name.empty() ? version : name + " " + version;
}

// Root, or exact case-sensitive membership in sudo, wheel or admin; adm and Wheel do not count.
bool IsAdministratorIdentity(unsigned effectiveUser, const std::vector<std::string>& groups) {
  if (effectiveUser == 0) return true;
  for (const std::string& group : groups)
    if (group == "sudo" || group == "wheel" || group == "admin") return true;
  return false;
}

WORD ArchitectureOfMachine(const std::string& machine) {
  if (machine == "x86_64" || machine == "amd64") return FxSystemService::kX64;
  if (machine == "ia64") return FxSystemService::kItanium;
  // Matches i?86 by length and letters: i386 and i686 pass, while ia64 fails on its last two
  // characters.
  if (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0) return FxSystemService::kX86;
  // Other processors (ARM, RISC-V ...) have codes that no display text uses.
  return 0xFFFF;
}

}  // namespace kvx

ISystemSource& FxSystemService::Source() { return kvx::g_source ? *kvx::g_source : kvx::g_live; }

// Returns the source it replaces so the caller can restore it; passing null brings back the live
// source.
ISystemSource* FxSystemService::SetSource(ISystemSource* source) {
  ISystemSource* previous = kvx::g_source;
  kvx::g_source = source;
  return previous;
}

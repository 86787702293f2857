// kvx-reg: writes one registry value into the configuration of a root
// (--root DIR, or KALVEX_ROOT; without either the user's own), for the step
// after the setup and for scripts that prepare a configuration.
//
//   kvx-reg [--root DIR] [--machine] KEY NAME sz TEXT
//   kvx-reg [--root DIR] [--machine] KEY NAME dword NUMBER
//
// KEY is relative to HKEY_CURRENT_USER (HKEY_LOCAL_MACHINE with --machine).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/quoting.h"
#include "win/runas/identity.h"
#include "win/registry.h"
#include "win/safesave.h"

namespace {

const char kUsage[] =
    "usage: kvx-reg [--root DIR] [--machine] KEY NAME sz TEXT\n"
    "       kvx-reg [--root DIR] [--machine] KEY NAME dword NUMBER\n"
    "  --root DIR   the configuration root DIR, as KALVEX_ROOT=DIR does; without either\n"
    "               the user's own configuration\n"
    "  --machine    the machine's hive (HKEY_LOCAL_MACHINE) instead of the user's\n"
    "  --help, -h, -?, /?\n"
    "               show this text\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string refused;
  if (!kvx::StartRun(&argc, &argv, &refused)) {
    std::fprintf(stderr, "kvx-reg: %s\n", refused.c_str());
    return 1;
  }
  namespace fs = std::filesystem;
  kvx::LetWritesFailPastTheSizeLimit();
  HKEY root = HKEY_CURRENT_USER;
  std::string folder;
  std::vector<const char*> words;
  // The options come before the value's words, which are taken as they
  // stand (a text may begin with "--").
  for (int at = 1; at < argc; ++at) {
    const std::string arg = argv[at];
    if (!words.empty()) {
      words.push_back(argv[at]);
    } else if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "/?") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--machine") {
      root = HKEY_LOCAL_MACHINE;
    } else if (arg == "--root") {
      if (at + 1 >= argc || argv[at + 1][0] == '\0') {
        std::fputs("kvx-reg: --root needs a value\n", stderr);
        return Usage();
      }
      folder = argv[++at];
    } else if (arg.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "kvx-reg: unknown option %s\n", kvx::EscapedValue(arg).c_str());
      return Usage();
    } else {
      words.push_back(argv[at]);
    }
  }
  if (words.size() != 4) return Usage();
  if (!folder.empty()) {
    std::error_code ec;
    // A root that does not exist yet is made as KALVEX_ROOT's is (win/runas/identity.h).
    if (fs::exists(fs::symlink_status(folder, ec)) && !fs::is_directory(folder, ec)) {
      std::fprintf(stderr, "kvx-reg: --root %s is not a folder\n", kvx::EscapedValue(folder).c_str());
      return 2;
    }
    setenv("KALVEX_ROOT", fs::absolute(folder).c_str(), 1);
  }
  const char* key = words[0];
  const char* name = words[1];
  std::string type = words[2];
  const char* data = words[3];
  DWORD number = 0;
  if (type == "dword") {
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(data, &end, 0);
    if (*data == '\0' || *end != '\0' || errno != 0 || value > 0xFFFFFFFFul) {
      std::fprintf(stderr, "kvx-reg: not a DWORD: %s\n", data);
      return 2;
    }
    number = static_cast<DWORD>(value);
  } else if (type != "sz") {
    return Usage();
  }
  // Run by root on a root another user may change, it writes as that user.
  if (!kvx::SettleRunIdentity(&refused)) {
    std::fprintf(stderr, "kvx-reg: %s\n", refused.c_str());
    return 1;
  }
  HKEY handle = nullptr;
  LONG code = RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (code == ERROR_SUCCESS) {
    if (type == "sz")
      code = RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                            static_cast<DWORD>(std::strlen(data)));
    else
      code = RegSetValueExA(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(handle);
  }
  if (code != ERROR_SUCCESS) {
    // The registry's own words name the file and why, unless it told them
    // itself; else the code's.
    const std::string untold = kvx::GetRegistryFailureCount() != 0 ? kvx::GetRegistryFailureUntold() : std::string();
    const std::string why = untold.empty() ? kvx::ErrorWords(static_cast<DWORD>(code)) : untold;
    std::fprintf(stderr, "kvx-reg: %s\\%s: %s\n", key, name, why.c_str());
    return 1;
  }
  return 0;
}

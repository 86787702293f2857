// kvx-reg: writes one registry value into the configuration of KALVEX_ROOT
// (or the user's), for scripts that prepare a configuration.
//
//   kvx-reg [--machine] KEY NAME sz TEXT
//   kvx-reg [--machine] KEY NAME dword NUMBER
//
// KEY is relative to HKEY_CURRENT_USER (HKEY_LOCAL_MACHINE with --machine).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/runas/identity.h"
#include "win/registry.h"
#include "win/safesave.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kvx-reg [--machine] KEY NAME sz TEXT\n"
                       "       kvx-reg [--machine] KEY NAME dword NUMBER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string refused;
  if (!kvx::StartRun(&argc, &argv, &refused)) {
    std::fprintf(stderr, "kvx-reg: %s\n", refused.c_str());
    return 1;
  }
  kvx::LetWritesFailPastTheSizeLimit();
  int at = 1;
  HKEY root = HKEY_CURRENT_USER;
  if (at < argc && std::strcmp(argv[at], "--machine") == 0) {
    root = HKEY_LOCAL_MACHINE;
    ++at;
  }
  if (argc - at != 4) return Usage();
  const char* key = argv[at];
  const char* name = argv[at + 1];
  std::string type = argv[at + 2];
  const char* data = argv[at + 3];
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
    std::fprintf(stderr, "kvx-reg: %s\\%s: error %d\n", key, name, static_cast<int>(code));
    return 1;
  }
  return 0;
}

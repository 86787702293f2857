// The registry: two hives (current user, local machine), each kept in a text
// file in registry-export syntax under the configuration root (see shell.h and
// docs/registry.md). The ANSI entry points take UTF-8 text; sizes are bytes.
#pragma once

#include <string>

#include "framework/types.h"
#include "win/base.h"
#include "win/errors.h"

typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;

#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_BINARY 3u
#define REG_DWORD 4u

// Access rights of a key handle.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x00020019u
#define KEY_WRITE 0x00020006u
#define KEY_ALL_ACCESS 0x000F003Fu

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// Longest key name (one path component) and value name, in bytes.
#define KVX_REG_MAX_KEY_NAME 255u
#define KVX_REG_MAX_VALUE_NAME 16383u

KVX_PLATFORM_API LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM access,
                                    PHKEY result);
KVX_PLATFORM_API LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* className,
                                      DWORD options, REGSAM access, const void* security,
                                      PHKEY result, DWORD* disposition);
KVX_PLATFORM_API LONG RegCloseKey(HKEY key);
KVX_PLATFORM_API LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved,
                                       DWORD* type, BYTE* data, DWORD* dataSize);
KVX_PLATFORM_API LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type,
                                     const BYTE* data, DWORD dataSize);
KVX_PLATFORM_API LONG RegDeleteValueA(HKEY key, const char* valueName);
// Deletes a key that has no subkeys.
KVX_PLATFORM_API LONG RegDeleteKeyA(HKEY key, const char* subKey);
// nameSize: capacity in bytes with the terminator on input, length without it on output.
KVX_PLATFORM_API LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize,
                                    DWORD* reserved, char* className, DWORD* classSize,
                                    FILETIME* lastWrite);
KVX_PLATFORM_API LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize,
                                    DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
KVX_PLATFORM_API LONG RegQueryInfoKeyA(HKEY key, char* className, DWORD* classSize,
                                       DWORD* reserved, DWORD* subKeys, DWORD* maxSubKeyLen,
                                       DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                                       DWORD* maxValueLen, DWORD* securityDescriptor,
                                       FILETIME* lastWrite);

// The generic names, as an ANSI build of the system spells them.
inline LONG RegOpenKeyEx(HKEY k, const char* s, DWORD o, REGSAM a, PHKEY r) {
  return RegOpenKeyExA(k, s, o, a, r);
}
inline LONG RegCreateKeyEx(HKEY k, const char* s, DWORD r, char* c, DWORD o, REGSAM a,
                           const void* sec, PHKEY res, DWORD* d) {
  return RegCreateKeyExA(k, s, r, c, o, a, sec, res, d);
}
inline LONG RegQueryValueEx(HKEY k, const char* n, DWORD* r, DWORD* t, BYTE* d, DWORD* s) {
  return RegQueryValueExA(k, n, r, t, d, s);
}
inline LONG RegSetValueEx(HKEY k, const char* n, DWORD r, DWORD t, const BYTE* d, DWORD s) {
  return RegSetValueExA(k, n, r, t, d, s);
}
inline LONG RegDeleteValue(HKEY k, const char* n) { return RegDeleteValueA(k, n); }
inline LONG RegDeleteKey(HKEY k, const char* s) { return RegDeleteKeyA(k, s); }
inline LONG RegEnumKeyEx(HKEY k, DWORD i, char* n, DWORD* ns, DWORD* r, char* c, DWORD* cs,
                         FILETIME* t) {
  return RegEnumKeyExA(k, i, n, ns, r, c, cs, t);
}
inline LONG RegEnumValue(HKEY k, DWORD i, char* n, DWORD* ns, DWORD* r, DWORD* t, BYTE* d,
                         DWORD* ds) {
  return RegEnumValueA(k, i, n, ns, r, t, d, ds);
}
inline LONG RegQueryInfoKey(HKEY k, char* c, DWORD* cs, DWORD* r, DWORD* sk, DWORD* msk,
                            DWORD* mc, DWORD* v, DWORD* mvn, DWORD* mv, DWORD* sd, FILETIME* t) {
  return RegQueryInfoKeyA(k, c, cs, r, sk, msk, mc, v, mvn, mv, sd, t);
}

namespace kvx {

// Forgets every parsed hive and reads the configuration root (KALVEX_ROOT or
// the XDG folders) again; an open batch ends without saving. Open key handles
// stay valid. For tests and demos.
KVX_PLATFORM_API void ResetRegistry();
// The file that holds a hive (HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE); empty for other keys.
KVX_PLATFORM_API std::string GetHiveFilePath(HKEY root);
// Why the hive's file could not be read, as "path:line: reason"; empty while it reads well.
KVX_PLATFORM_API std::string GetHiveError(HKEY root);
// The changes of this run that the registry could not make for a hive's file
// or its lock (a hive or folder that may not be written, a lock held past the
// wait or unusable, a save that failed): how many so far, and why the last
// one failed, naming the file, for the box of the command that could not store.
KVX_PLATFORM_API unsigned GetRegistryFailureCount();
KVX_PLATFORM_API std::string GetRegistryFailure();
// The same, "" when the registry told it on standard error itself (a lock
// held, a hive that cannot be read): a program naming its failed change adds
// only what was not told.
KVX_PLATFORM_API std::string GetRegistryFailureUntold();

// A batch of changes saved as one write per hive. While a batch is open in
// the process, the first change of a hive takes the hive's writers' lock
// (other writers wait) and reads its file; that change and the later ones
// are made in memory, where this process reads them at once, and the end of
// the outermost batch saves each changed hive once, safely as every write.
// A change that fails answers its error at once, as outside a batch; the
// end answers the first failure of a save, and a hive whose save failed
// keeps what its file held (the batch's changes to it are lost).
KVX_PLATFORM_API void BeginRegistryBatch();
KVX_PLATFORM_API LONG EndRegistryBatch();

// A batch open from construction to Close or destruction.
class RegistryBatch {
 public:
  RegistryBatch() { BeginRegistryBatch(); }
  ~RegistryBatch() { Close(); }
  RegistryBatch(const RegistryBatch&) = delete;
  RegistryBatch& operator=(const RegistryBatch&) = delete;
  // Ends the batch: what EndRegistryBatch answers (ERROR_SUCCESS when closed already).
  LONG Close() {
    if (!m_open) return ERROR_SUCCESS;
    m_open = false;
    return EndRegistryBatch();
  }

 private:
  bool m_open = true;
};

}  // namespace kvx

#include "win/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "win/path.h"
#include "win/runas/trusted.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;
thread_local std::string t_moduleError;

void Fail(DWORD code) {
  const char* text = dlerror();
  t_moduleError = text ? text : "";
  t_lastError = code;
}

// Whether the file exists but is no ELF object, which no dlopen can load.
bool IsForeignFile(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4] = {};
  ssize_t n = read(fd, magic, sizeof magic);
  close(fd);
  return n != 4 || std::memcmp(magic, "\x7f" "ELF", 4) != 0;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

HMODULE LoadLibraryA(const char* path) {
  if (path == nullptr || *path == '\0') {
    t_moduleError = "no library name";
    t_lastError = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  const std::string file = kvx::ToNativePath(path);
  // Only code no other user could have written or named is loaded
  // (win/runas/trusted.h).
  std::string error;
  bool refused = false;
  void* handle = kvx::LoadTrustedLibrary(file, &error, &refused);
  if (handle == nullptr) {
    t_moduleError = error;
    t_lastError = refused ? ERROR_ACCESS_DENIED : IsForeignFile(file.c_str()) ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  t_moduleError.clear();
  return static_cast<HMODULE>(handle);
}

HMODULE GetModuleHandleA(const char* path) {
  if (path == nullptr) {
    // The program's own handle is never unloaded, so its reference does not matter.
    void* self = dlopen(nullptr, RTLD_NOW);
    dlclose(self);
    return static_cast<HMODULE>(self);
  }
  // Asked only where LoadLibraryA could have loaded it from, by the name
  // the check reached: the loader opens and reads a file it does not know
  // by its name, and would wait for good at a FIFO another user put there.
  std::string error, reached;
  const int fd = kvx::OpenTrusted(kvx::ToNativePath(path), kvx::TrustedOpen::kFile, &error, &reached);
  if (fd < 0) {
    t_moduleError = error.empty() ? std::string(path) + ": " + std::strerror(errno) : error;
    t_lastError = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  // RTLD_NOLOAD still counts a reference on success: give it back at once.
  void* handle = dlopen(reached.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  close(fd);
  if (handle == nullptr) {
    Fail(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  dlclose(handle);
  t_moduleError.clear();
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) {
    t_moduleError = "no library or no export name";
    t_lastError = module == nullptr ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND;
    return nullptr;
  }
  dlerror();
  void* symbol = dlsym(module, name);
  if (symbol == nullptr) {
    Fail(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  t_moduleError.clear();
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) {
    t_lastError = ERROR_INVALID_HANDLE;
    return FALSE;
  }
  if (dlclose(module) != 0) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

namespace kvx {
std::string GetModuleErrorText() { return t_moduleError; }
}  // namespace kvx

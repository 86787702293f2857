/*
 * Keeps one process-wide table from handle values to shared kernel objects, guarded by one mutex
 * that each function holds for its whole body. AddHandle files an object under a fresh value,
 * LookupHandle finds it again, and RemoveHandle takes it out and hands back ownership. ErrnoToWin
 * maps errno codes to Windows error codes.
 */
#include "handles.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "fsutil.h"
#include "win/errors.h"

namespace kvx::win {
namespace {

struct Table {
  std::mutex lock;
  std::map<uintptr_t, std::shared_ptr<KernelObject>> objects;
  // Starts at 0x100 and grows by 4, so every value is a nonzero multiple of 4 and can never equal
  // INVALID_HANDLE_VALUE.
  uintptr_t next = 0x100;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

KernelObject::~KernelObject() = default;
// The base object holds nothing to give back, so closing it always succeeds.
bool KernelObject::Close(DWORD&) { return true; }

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.lock);
  // Handles are never reused while the process runs, so a stale one finds nothing.
  uintptr_t value = table.next;
  table.next += 4;
  table.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.objects.end()) return nullptr;
  // Ownership moves out before the erase, so the object outlives its entry and its Close can run
  // after the table lock is released.
  std::shared_ptr<KernelObject> object = std::move(it->second);
  table.objects.erase(it);
  return object;
}

void ForEachObject(const std::function<void(KernelObject&)>& visit) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> hold(table.lock);
  // The visitor runs while the non-recursive lock is held, so calling any other table function
  // from it would deadlock.
  for (auto& entry : table.objects) visit(*entry.second);
}

DWORD ErrnoToWin(int error, const std::string& path) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: {
      if (path.empty()) return ERROR_FILE_NOT_FOUND;
      struct stat st;
      // For /a/b/c.txt the folder /a/b is checked: if it exists, the answer is
      // ERROR_FILE_NOT_FOUND; otherwise it is ERROR_PATH_NOT_FOUND.
      std::string folder = ParentFolder(path);
      return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOMEM: return ERROR_OUTOFMEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace kvx::win

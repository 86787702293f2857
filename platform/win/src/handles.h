// The process's handle table: files, searches and processes behind one kind
// of HANDLE, as CloseHandle takes them all.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/wintypes.h"

namespace kvx::win {

class KernelObject {
 public:
  virtual ~KernelObject();
  // Gives back what the object holds; false with a Windows error code.
  virtual bool Close(DWORD& error);
};

// A new handle for the object; never null and never INVALID_HANDLE_VALUE.
HANDLE AddHandle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null for a closed or unknown one.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Takes the object out of the table; null for an unknown handle.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);
// Visits every open object, under the table's lock.
void ForEachObject(const std::function<void(KernelObject&)>& visit);

template <class T>
std::shared_ptr<T> Lookup(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// The Windows code for an errno value; `path` tells a missing file (2) from a
// missing folder (3).
DWORD ErrnoToWin(int error, const std::string& path = std::string());

}  // namespace kvx::win

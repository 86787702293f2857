// A file as a run read it, and saves that replace it only while it is still
// so. Two runs that opened one drawing must not both save it: the second
// save would replace the first one's work unseen. A save into the file the
// run opened therefore first checks that the file there is still the one it
// read; if not, it is refused and the drawing goes elsewhere
// (docs/host-program.md).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/types.h"

namespace kvx {

// What a file was when it was read: device, inode, size, time of the last
// change of its content and a hash of the bytes read.
struct FileAsRead {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};
  uint64_t hash = 0;
};

// The file of `st` whose content `content` was read from it.
KVX_PLATFORM_API FileAsRead FileAsReadOf(const struct stat& st, std::string_view content);

// While one lives, a save of its thread that lands where `path` is (the same
// folder and name, found as a save finds them) replaces the file there only
// while it is the file `read` describes, byte for byte. Otherwise the save is
// refused (ESTALE) with a message naming the file, and nothing is replaced.
class KVX_PLATFORM_API ReplacesOnlyAsRead {
 public:
  ReplacesOnlyAsRead(const std::string& path, const FileAsRead& read);
  ~ReplacesOnlyAsRead();
  ReplacesOnlyAsRead(const ReplacesOnlyAsRead&) = delete;
  ReplacesOnlyAsRead& operator=(const ReplacesOnlyAsRead&) = delete;

 private:
  const void* m_outer;
};

}  // namespace kvx

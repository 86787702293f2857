// The writes of one run made durable together. A run that appends many lines
// to a few files (the setup's log and its record) flushes each file to the
// device once, at the end, instead of once per line.
#pragma once

#include <string>

#include "framework/types.h"
#include "win/base.h"
#include "win/errors.h"

namespace kvx {

// While one lives, an append (PlacedFile::Append) leaves its file's flush to
// the device to the end of the outermost one: each file appended to is
// flushed once then, however many lines it got. What is written is in the
// file at once all the same: a process killed meanwhile loses none of it;
// only a power cut before the end may lose the last lines.
class KVX_PLATFORM_API FlushedTogether {
 public:
  FlushedTogether();
  ~FlushedTogether();
  FlushedTogether(const FlushedTogether&) = delete;
  FlushedTogether& operator=(const FlushedTogether&) = delete;
  // Ends it; the outermost flushes every file noted: ERROR_SUCCESS, or the
  // code of the first that failed, whose path goes to *failed.
  DWORD Close(std::string* failed = nullptr);

 private:
  bool m_open = true;
};

// Flushes the open file to the device now or, while a FlushedTogether lives,
// notes it for the flush at its end: ERROR_SUCCESS or the failure's code.
KVX_PLATFORM_API DWORD FlushNowOrTogether(int fd);

}  // namespace kvx

// A text file in text mode, as the system's line readers and writers use it:
// on disk every line ends with CR LF, in memory with "\n". Reading takes a
// line and drops its line break (CR LF or a lone LF); writing turns each "\n"
// into CR LF. Text is UTF-8 and passes through unchanged otherwise.
// The file is reached through CreateFile, so share modes and last-error codes
// are those of the file calls (win/files.h).
#pragma once

#include <string>

#include "win/files.h"

namespace kvx {

class KVX_PLATFORM_API TextFile {
 public:
  enum Mode {
    kRead,       // an existing file, for reading
    kReadWrite,  // an existing file, for reading and writing, from its start
    kWrite,      // created when missing, emptied when present
    kAppend,     // created when missing, written at its end
  };
  // The longest line a reader takes: a line buffer of MAX_PATH with its terminator.
  static constexpr size_t kLineChars = MAX_PATH - 1;

  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // False with the file calls' last error (2, 3, 5, 32 ...).
  bool Open(const std::string& path, Mode mode);
  bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  // The next line without its line break; false at the end of the file (or on
  // a read error). A line longer than maxChars characters gives its first
  // maxChars characters and the rest of that line is passed over; maxChars 0
  // takes the whole line.
  bool ReadLine(std::string& line, size_t maxChars = kLineChars);
  // Writes the text at the current place, each "\n" as CR LF.
  bool WriteString(const std::string& text);
  // Empties the file; reading and writing start again at its start.
  bool Truncate();
  bool Flush();
  // False when the file was not open or closing failed (the last error tells).
  bool Close();

  // Replaces the whole file with `text`, each "\n" as CR LF, through
  // SaveFileSafely (win/safesave.h): a crash leaves the old contents or the
  // new ones, never a part; a link in the file's place is followed, not
  // overwritten; mode and owner are kept; a read-only file is refused. A
  // missing file is made. False with the last error set (5 for a refused
  // file, 3 for a missing folder ...). Lines are written whole, however long.
  static bool Replace(const std::string& path, const std::string& text);
  // As Replace, with the bytes written as they are: line ends stay as given.
  static bool ReplaceBytes(const std::string& path, const std::string& bytes);

 private:
  // Gives back what was read ahead, so the file pointer stands where the
  // reader does before a write.
  bool DropReadAhead();

  HANDLE m_handle = INVALID_HANDLE_VALUE;
  std::string m_buffer;
  size_t m_pos = 0;
  bool m_eof = false;
};

}  // namespace kvx

// A script a program runs (--script of kalvex-host and harlen): read as a
// file, whole and at once, before anything of it runs. Only a regular file
// is read (the null device reads as an empty script): a FIFO, any other
// device, a socket or a folder is refused and named, never waited for or
// read without end, and so is a file larger than kMostScriptBytes or with a
// line longer than kMostScriptLineBytes. The way to it is walked as a save's
// is (win/safesave.h): a link is followed only where the process's user or
// root made it, or no other user may write its folder, so that a run of
// root's never reads what another user's link names. The run's own
// standard input named as the script by its own name ("-", `/dev/stdin`,
// `/dev/fd/0`, `/proc/self/fd/0`: a pipe or terminal whoever started the run
// handed it) is read as it comes instead, as a terminal's lines are, or
// whole where it is a file; a link to it is a link as any other. A program
// opens it once it has settled whom it acts as (win/runas/identity.h): run
// by root for a user's root, it is read with that user's rights, and a file
// the user may not read is refused naming them; before that, no way to a
// file is walked (win/readfile.h).
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>

#include "win/base.h"

namespace kvx {

// Far more than the longest script any run of the system is given, and far
// less than a file that runs past any limit (a sparse file of gigabytes).
constexpr size_t kMostScriptBytes = size_t{64} << 20;
// A line is one answer or command as a user types it: a path, a text
// (tests type texts of a hundred kilobytes into fields that refuse them).
constexpr size_t kMostScriptLineBytes = size_t{1} << 20;

class KVX_PLATFORM_API ScriptFile {
 public:
  ScriptFile();
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // Reads the script: false with *why, which follows the script's name in a
  // message ("it is a FIFO, not a file that can be read", "line 3 holds
  // more than 65536 bytes", ...), and errno set.
  bool Open(const std::string& path, std::string* why);
  // Its lines, as read (standard input's as they come).
  std::istream& Stream();

 private:
  struct Text;
  std::unique_ptr<Text> m_text;
  bool m_standardInput = false;
};

}  // namespace kvx

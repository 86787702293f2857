// The files a run of the host program reads and writes, as its options name
// them, and what keeps an output from replacing another or what the run
// reads. Files are compared as files, not as spellings.
#pragma once

#include <string>
#include <vector>

namespace kvx {
namespace host {

struct RunFile {
  const char* option;  // "--open", "--script", "--save", "--svg", "--graphics"
  std::string path;
  bool output;  // written at the end of the run
};

class RunFiles {
 public:
  explicit RunFiles(std::vector<RunFile> files) : m_files(std::move(files)) {}

  // Before the run: every output can be written as a save would write it
  // (kvx::CheckSaveTarget: another user's link where others may write is
  // refused with the rest), and names no other file of the run. Only --save
  // may name the drawing of --open: replacing it is what a save is for.
  // False with one line that names the option.
  bool Check(std::string& error) const;

  // Whether a file written at `path` would be one of the run's files, which
  // a file the run names itself (the fall-back of a failed save, a dialog's
  // picture) must pass over; `which` gets its option.
  bool Names(const std::string& path, std::string* which = nullptr) const;

 private:
  std::vector<RunFile> m_files;
};

}  // namespace host
}  // namespace kvx

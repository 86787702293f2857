// The run's files, told apart as files. See runfiles.h.
#include "runfiles.h"

#include <sys/stat.h>

#include <cstring>

#include "framework/quoting.h"
#include "win/safesave.h"

namespace kvx {
namespace host {

namespace {

// What names a file: an output by where a save of it lands, the folder (by
// its device and inode) and the name there, whether a file is there yet or
// not, so that a spelling through "..", a link, dangling or not, or a bind
// mount names the same place; a file there, and an input, by its device and
// inode, so that a second hard link is the same file.
struct Identity {
  bool placed = false;
  kvx::SaveTargetPlace place;
};

Identity IdentityOf(const RunFile& file) {
  Identity id;
  if (file.output) {
    id.placed = static_cast<bool>(kvx::LocateSaveTarget(file.path, id.place));
    return id;
  }
  struct stat st;
  if (stat(file.path.c_str(), &st) == 0) {
    id.place.exists = true;
    id.place.device = st.st_dev;
    id.place.inode = st.st_ino;
  }
  return id;
}

bool Same(const Identity& a, const Identity& b) {
  const kvx::SaveTargetPlace &p = a.place, &q = b.place;
  if (p.exists && q.exists && p.device == q.device && p.inode == q.inode) return true;
  return a.placed && b.placed && p.folderDevice == q.folderDevice && p.folderInode == q.folderInode &&
         p.name == q.name;
}

}  // namespace

bool RunFiles::Check(std::string& error) const {
  // A run whose outputs could not be written would be for nothing.
  for (const RunFile& file : m_files) {
    if (!file.output) continue;
    const kvx::SafeSaveResult writable = kvx::CheckSaveTarget(file.path);
    if (!writable) {
      error = std::string(file.option) + ": " + writable.message;
      return false;
    }
  }
  std::vector<Identity> ids;
  for (const RunFile& file : m_files) ids.push_back(IdentityOf(file));
  // The drawing is saved first, and a picture written after it would
  // replace it: that is the picture's fault, told under its option.
  const auto isSave = [](const RunFile& file) { return std::strcmp(file.option, "--save") == 0; };
  for (size_t i = 0; i < m_files.size(); ++i) {
    const RunFile& output = m_files[i];
    if (!output.output) continue;
    for (size_t j = 0; j < m_files.size(); ++j) {
      const RunFile& other = m_files[j];
      const bool allowed = isSave(output) && (other.output || std::strcmp(other.option, "--open") == 0);
      if (j == i || allowed || !Same(ids[i], ids[j])) continue;
      error = std::string(output.option) + ": " + QuotedValue(output.path) + " names the file of " + other.option +
              (other.output && !isSave(other) ? "; the two outputs would replace each other."
                                              : "; the output would replace it.");
      return false;
    }
  }
  return true;
}

bool RunFiles::Names(const std::string& path, std::string* which) const {
  const Identity id = IdentityOf(RunFile{"", path, true});
  for (const RunFile& file : m_files) {
    if (!Same(id, IdentityOf(file))) continue;
    if (which != nullptr) *which = file.option;
    return true;
  }
  return false;
}

}  // namespace host
}  // namespace kvx

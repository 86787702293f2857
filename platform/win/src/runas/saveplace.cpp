// Where a save lands, links checked before they are followed. See saveplace.h.
#include "saveplace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>

#include "framework/quoting.h"
#include "fsutil.h"
#include "handover.h"

namespace kvx::win {

namespace {

// More links in a row than this is a loop, as the kernel counts.
constexpr int kMostLinks = 40;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : m_fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }
  int Get() const { return m_fd; }
  int Release() { return std::exchange(m_fd, -1); }
  void Reset(int fd = -1) {
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd;
};

// The user whose rights the kernel checks when this process uses files.
uid_t FileSystemUser() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }

// Whether a link may be followed: the user or root made it (root may do
// anything anyway: links such as /proc/self or /var/run are root's), or no
// one else may write its folder, which is then the user's or root's and
// neither its group nor everyone may write it.
bool MayFollow(const struct stat& link, const struct stat& folder, uid_t user) {
  if (link.st_uid == user || link.st_uid == 0) return true;
  return (folder.st_uid == user || folder.st_uid == 0) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Puts the parts of `path` in front of `parts`; the empty ones (of "//")
// name nothing.
void PutPartsInFront(const std::string& path, std::deque<std::string>& parts) {
  std::deque<std::string> added;
  for (size_t at = 0; at < path.size();) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) added.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  parts.insert(parts.begin(), added.begin(), added.end());
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The text of the link open as `link` (O_PATH), of `size` bytes as it said.
bool ReadLink(int link, off_t size, std::string& text) {
  text.assign(static_cast<size_t>(size > 0 ? size : PATH_MAX) + 1, '\0');
  for (;;) {
    ssize_t n = readlinkat(link, "", &text[0], text.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < text.size()) {
      text.resize(static_cast<size_t>(n));
      return true;
    }
    text.resize(text.size() * 2);  // it grew meanwhile
  }
}

}  // namespace

std::string CannotSave(const std::string& path, int error) {
  return "Cannot save " + QuotedValue(path) + ": " + std::strerror(error) + ".";
}

bool FindSavePlace(const std::string& target, bool followLastLink, SavePlace& place) {
  place = SavePlace();
  place.path = target;
  const auto fail = [&](int error, const std::string& reason) {
    place.error = error != 0 ? error : EIO;
    place.reason = reason;
    place.message = "Cannot save " + QuotedValue(place.path) + ": " + reason + ".";
    return false;
  };
  const auto failed = [&](int error) { return fail(error, std::strerror(error != 0 ? error : EIO)); };
  const auto noFolder = [&](int error) {
    return fail(error, "its folder " + QuotedValue(ParentFolder(place.path)) +
                           (error == ENOENT ? " does not exist" : " is no folder"));
  };
  if (target.empty()) {
    fail(EINVAL, "it has no name");
    place.message = "Cannot save a file without a name.";
    return false;
  }
  // Root's run may yet become a user's, who is to read and write what was
  // named to it with their rights: the way is not walked with root's.
  if (RootsRunUnsettled())
    return fail(EPERM, "it is not reached before the run has settled whom it acts as (a run of root's reaches the "
                       "files named to it as the user whose root it works on)");
  const uid_t user = FileSystemUser();
  std::deque<std::string> parts;
  PutPartsInFront(target, parts);
  bool endsAsFolder = target.back() == '/';
  std::string spelled = target[0] == '/' ? "/" : "";  // the folder reached, as the path and its links spell it
  Descriptor folder(open(target[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) return failed(errno);
  bool followedLast = false;  // a link at the end was followed: the path names another file now
  for (int links = 0;;) {
    if (parts.empty() || (parts.size() == 1 && (endsAsFolder || parts.front() == "." || parts.front() == "..")))
      return failed(EISDIR);
    const std::string part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    // Opened as what is there, a link itself included: what is checked below
    // is what is followed or written.
    Descriptor entry(openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (entry.Get() < 0 || fstat(entry.Get(), &st) != 0) {
      const int error = errno;
      if (last && error == ENOENT) {
        place.name = part;
        break;
      }
      if (error == ENOENT || error == ENOTDIR) return noFolder(error);
      return failed(error);
    }
    if (S_ISLNK(st.st_mode) && (!last || followLastLink)) {
      struct stat where;
      if (fstat(folder.Get(), &where) != 0) return failed(errno);
      if (!MayFollow(st, where, user))
        return fail(EACCES, (last && !followedLast ? std::string("it") : QuotedValue(Join(spelled, part))) +
                                " is another user's link in a folder others may write; it was not followed");
      if (++links > kMostLinks) return failed(ELOOP);
      std::string text;
      if (!ReadLink(entry.Get(), st.st_size, text)) return failed(errno);
      if (text.empty()) return failed(ENOENT);
      if (last) {
        followedLast = true;
        place.path = text[0] == '/' ? text : ParentFolder(place.path) + "/" + text;
        endsAsFolder = text.back() == '/';
      }
      if (text[0] == '/') {
        folder.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.Get() < 0) return failed(errno);
        spelled = "/";
      }
      PutPartsInFront(text, parts);
      continue;
    }
    if (last) {
      place.name = part;
      place.exists = true;
      place.entry = st;
      break;
    }
    if (!S_ISDIR(st.st_mode)) return noFolder(ENOTDIR);
    folder.Reset(entry.Release());
    spelled = Join(spelled, part);
  }
  place.folder = openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (place.folder < 0) return failed(errno);
  return true;
}

}  // namespace kvx::win

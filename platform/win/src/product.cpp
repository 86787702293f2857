// The product folder (win/product.h).
#include "win/product.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace kvx {

// The files, relative to a product folder, whose presence MissingFromProduct checks and whose path
// folders FolderBarringProduct searches; the list is built once, on the first call.
const std::vector<std::string>& ProductFiles() {
  // The setup program, the two modules it puts on the host's autoload list,
  // and the databases and the template it copies.
  static const std::vector<std::string> files = {"bin/harlen",       "lib/libbelvik.so", "lib/libquorin.so",
                                                 "DataRO/gbases.db", "DataRO/arm.db",    "DataRO/user.db",
                                                 "DrawSpace/Template/kvxspds.dwt"};
  return files;
}

namespace {

bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Names each product file that is absent or not a regular file below the folder, trailing slashes
// trimmed; a relative folder is taken from the current directory.
std::vector<std::string> MissingFromProduct(const std::string& folder) {
  std::vector<std::string> missing;
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  for (const std::string& file : ProductFiles())
    if (!IsFile(base + "/" + file)) missing.push_back(file);
  return missing;
}

// Answers the first folder on the way to a product file that the effective user may not search,
// after making the folder absolute from the current directory, or an empty string when none is
// barred or the current directory cannot be read.
std::string FolderBarringProduct(const std::string& folder) {
  std::string base = folder;
  if (base.empty() || base[0] != '/') {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return std::string();
    base = std::string(here) + "/" + base;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  for (const std::string& file : ProductFiles()) {
    const std::string path = base + "/" + file;
    // Each folder on the way, "/" first, up to the file's own.
    for (size_t slash = 0; (slash = path.find('/', slash + 1)) != std::string::npos;) {
      const std::string way = path.substr(0, slash);
      if (way.empty() || way.back() == '/') continue;
      if (faccessat(AT_FDCWD, way.c_str(), X_OK, AT_EACCESS) == 0) continue;
      if (errno == EACCES) return way;
      break;  // missing, or no folder: not barred
    }
  }
  return std::string();
}

// Takes the folder above the program's own: for /opt/kx/bin/harlen the product is /opt/kx, for
// /bin/harlen it is "/"; it counts only when that bin folder holds harlen and kalvex-host and the
// product holds DataRO, else the answer is empty.
std::string ProductOfThisProgram() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::string();
  const std::string program(self, static_cast<size_t>(length));
  const std::string bin = program.substr(0, program.rfind('/'));
  const size_t slash = bin.rfind('/');
  if (bin.empty() || slash == std::string::npos) return std::string();
  const std::string product = slash == 0 ? "/" : bin.substr(0, slash);
  const bool inProduct = IsFile(bin + "/harlen") && IsFile(bin + "/kalvex-host") &&
                         IsFolder(product + (product == "/" ? "" : "/") + "DataRO");
  return inProduct ? product : std::string();
}

// Returns the path bare when every character is in the listed set, else wrapped in single quotes
// with each quote written as '\''; a b'c becomes 'a b'\''c', and an empty path becomes ''.
std::string ShellWord(const std::string& path) {
  if (!path.empty() && path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%") ==
                           std::string::npos)
    return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

namespace {

// The host program of this program's product folder, as a shell takes it.
std::string HostProgram(const std::string& product) {
  return product.empty() ? "kalvex-host" : ShellWord(product + "/bin/kalvex-host");
}

}  // namespace

std::string HostFirstRunCommand(const std::string& root) {
  return HostProgram(ProductOfThisProgram()) + (root.empty() ? std::string() : " --root " + ShellWord(root)) +
         " --script /dev/null";
}

// Without a product folder the host is named bare, and the literal word PRODUCT is printed where
// the folder would go.
std::string StagingCommand(const std::string& root) {
  const std::string product = ProductOfThisProgram();
  const std::string host = HostProgram(product);
  return host + " --root " + ShellWord(root) + " --stage-install " +
         (product.empty() ? std::string("PRODUCT") : ShellWord(product));
}

}  // namespace kvx

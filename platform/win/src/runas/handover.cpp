// The run root hands to a user, started anew as the user's (handover.h).
#include "handover.h"

#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <linux/capability.h>
#include <linux/keyctl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "loginenv.h"
#include "ownsession.h"
#include "rootsprocess.h"
#include "win/readfile.h"
#include "win/runas/identity.h"
#include "win/runas/trusted.h"
#include "win/scriptfile.h"

namespace kvx {

namespace {

// The arguments root's process puts before the program's own: this word,
// then "<uid> <device> <inode> <script descriptor>", then the root. A user
// who gives them to a program of their own gains nothing: the run is theirs
// (StartRun takes no other identity than the process has), on the root they
// name, with a script of their own descriptor.
const char kHandedOver[] = "--kvx-run-handed-over";
constexpr int kHandedOverArguments = 3;

struct Program {
  bool started = false;  // StartRun was called
  int argc = 0;
  char** argv = nullptr;  // the program's own arguments
};
Program g_program;

std::optional<HandedRoot> g_handed;
int g_handedScript = -1;

// Root's run notes the script it read while its identity is not settled.
bool g_settled = false;
std::optional<std::string> g_script;

bool Failed(const std::string& step, std::string* error) {
  *error = step + ": " + std::strerror(errno);
  return false;
}

int FirstObject(dl_phdr_info* info, size_t, void* data) {
  *static_cast<uintptr_t*>(data) = reinterpret_cast<uintptr_t>(info->dlpi_phdr);
  return 1;
}

// Whether `exe` (/proc/self/exe) is the file this program was mapped from:
// the device and inode of the mapping that holds its program headers.
// Started through the dynamic loader (ld.so PROGRAM), the link names the
// loader, and the program is no file of its own to run again.
bool StartedAsItself(int exe) {
  uintptr_t headers = 0;
  dl_iterate_phdr(FirstObject, &headers);
  struct stat file;
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (headers == 0 || maps == nullptr || fstat(exe, &file) != 0) {
    if (maps != nullptr) std::fclose(maps);
    return false;
  }
  bool same = false;
  char line[4096];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    uintptr_t begin = 0, end = 0;
    unsigned int devMajor = 0, devMinor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %x:%x %llu", &begin, &end, &devMajor, &devMinor, &inode) != 5)
      continue;
    if (headers < begin || headers >= end) continue;
    same = inode != 0 && inode == file.st_ino && devMajor == major(file.st_dev) && devMinor == minor(file.st_dev);
    break;
  }
  std::fclose(maps);
  return same;
}

// The script, in a file of memory that can no longer change, for the new
// run to read: -1 with *error.
int ScriptInMemory(const std::string& bytes, std::string* error) {
  const int fd = memfd_create("kalvex-script", MFD_ALLOW_SEALING);
  if (fd < 0) {
    Failed("memfd_create", error);
    return -1;
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  if (written != bytes.size() || lseek(fd, 0, SEEK_SET) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    Failed("the script handed on", error);
    close(fd);
    return -1;
  }
  return fd;
}

// A group that gives no rights: "nogroup", else the kernel's overflow group.
gid_t UnprivilegedGroup() {
  if (const group* nobody = getgrnam("nogroup")) return nobody->gr_gid;
  unsigned long gid = 65534;
  if (FILE* overflow = std::fopen("/proc/sys/kernel/overflowgid", "re")) {
    if (std::fscanf(overflow, "%lu", &gid) != 1) gid = 65534;
    std::fclose(overflow);
  }
  return static_cast<gid_t>(gid);
}

// Whether the process holds no capability at all, in any set but the
// bounding set (which only limits what it could get).
bool NoCapabilities() {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const auto& set : data)
    if (set.effective != 0 || set.permitted != 0 || set.inheritable != 0) return false;
  return prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, CAP_SETUID, 0, 0) <= 0;
}

// Takes the user's identity for good: their groups where the system knows
// them, else an unprivileged group alone, never root's; no capability, not
// even an inheritable one, which a file's own could turn into a right.
bool TakeIdentity(uid_t uid, std::string* error) {
  const passwd* account = getpwuid(uid);
  gid_t gid = account != nullptr ? account->pw_gid : UnprivilegedGroup();
  const bool grouped = account != nullptr && initgroups(account->pw_name, gid) == 0;
  if (!grouped && setgroups(1, &gid) != 0) return Failed("setgroups", error);
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  if (setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) return Failed("setresuid", error);
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  syscall(SYS_capset, &header, none);
  // Never back: a process that could become root again is no user's.
  if (setuid(0) == 0 || !NoCapabilities()) {
    *error = "the rights of the administrator could be taken back";
    return false;
  }
  return true;
}

bool ParseHandedOver(const char* numbers, const char* root, uid_t* uid, HandedRoot* handed, int* script) {
  unsigned long user = 0;
  uintmax_t device = 0, inode = 0;
  int fd = -1, end = 0;
  if (std::sscanf(numbers, "%lu %ju %ju %d%n", &user, &device, &inode, &fd, &end) != 4 || numbers[end] != '\0')
    return false;
  *uid = static_cast<uid_t>(user);
  handed->path = root;
  handed->device = static_cast<dev_t>(device);
  handed->inode = static_cast<ino_t>(inode);
  *script = fd;
  return static_cast<unsigned long>(*uid) == user;
}

}  // namespace

bool StartRun(int* argc, char*** argv, std::string* error) {
  g_program.started = true;
  char** args = *argv;
  if (*argc > kHandedOverArguments && std::strcmp(args[1], kHandedOver) == 0) {
    uid_t uid = 0;
    HandedRoot handed;
    int script = -1;
    if (!ParseHandedOver(args[2], args[3], &uid, &handed, &script)) {
      *error = "the arguments of a run handed over are not understood";
      return false;
    }
    // Root's run is handed to a user other than root, never to root itself:
    // root's own runs are decided where they run.
    if (uid == 0) {
      *error = "a run is handed over to a user, not to root";
      return false;
    }
    if (geteuid() == 0) {
      if (!TakeIdentity(uid, error)) {
        *error = "cannot act as " + win::UserName(uid) + ", whose root it is: " + *error;
        return false;
      }
    } else if (getuid() != uid || geteuid() != uid) {
      *error = "this run was handed over to user " + win::UserName(uid) + ", not to this one";
      return false;
    }
    // A session keyring of the user's own, as a login's: the one root's
    // process joined was made by root.
    if (syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 && errno != ENOSYS)
      return Failed("keyctl(KEYCTL_JOIN_SESSION_KEYRING)", error);
    g_handed = handed;
    g_handedScript = script;
    args[kHandedOverArguments] = args[0];
    *argv = args + kHandedOverArguments;
    *argc -= kHandedOverArguments;
  }
  g_program.argc = *argc;
  g_program.argv = *argv;
  return true;
}

const HandedRoot* HandedOverRoot() { return g_handed ? &*g_handed : nullptr; }

void NoteRunSettled() {
  g_settled = true;
  g_script.reset();
}

void HandOnScript(const std::string& bytes) {
  if (!g_settled && geteuid() == 0) g_script = bytes;
}

bool TakeHandedOnScript(std::string* bytes) {
  const int fd = std::exchange(g_handedScript, -1);
  if (fd < 0) return false;
  struct stat info;
  std::string problem;
  const bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    ReadOpenFile(fd, info, kMostScriptBytes, "the script handed over", *bytes, &problem);
  close(fd);
  return read;
}

bool HandOver(uid_t uid, const HandedRoot& root, std::string* error) {
  if (!g_program.started || g_program.argv == nullptr) {
    *error = "the program cannot start anew as another user (it does not call kvx::StartRun)";
    return false;
  }
  // The file this process was started from, whatever its name leads to
  // now; run through the descriptor, it needs no way the user could walk.
  const int program = open("/proc/self/exe", O_PATH | O_CLOEXEC);
  if (program < 0) return Failed("/proc/self/exe", error);
  if (!StartedAsItself(program)) {
    close(program);
    *error = "the program was started through the dynamic loader, not as itself, and cannot start anew; run it as "
             "itself";
    return false;
  }
  if (!LeaveRootsTerminal(error)) {
    close(program);
    return false;
  }
  std::vector<int> kept = {program};
  int script = -1;
  if (g_script) {
    script = ScriptInMemory(*g_script, error);
    if (script < 0) return false;
    kept.push_back(script);
  }
  std::vector<std::string> arguments = {g_program.argv[0], kHandedOver,
                                        std::to_string(uid) + " " + std::to_string(static_cast<uintmax_t>(root.device)) +
                                            " " + std::to_string(static_cast<uintmax_t>(root.inode)) + " " +
                                            std::to_string(script),
                                        root.path};
  for (int i = 1; i < g_program.argc; ++i) arguments.emplace_back(g_program.argv[i]);
  const std::vector<std::string> environment = LoginEnvironment(uid, root.path);
  std::vector<char*> argv, envp;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  // Nothing written before is lost, or written twice.
  std::fflush(nullptr);
  if (!LeaveRootsProcess(kept, error)) return false;
  ResetSignals();
  execveat(program, "", argv.data(), envp.data(), AT_EMPTY_PATH);
  return Failed("execveat", error);
}

}  // namespace kvx

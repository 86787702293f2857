// The run root hands to a user, started anew as the user's (handover.h).
#include "handover.h"

#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <linux/capability.h>
#include <linux/keyctl.h>
#include <linux/securebits.h>
#include <pwd.h>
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
#include <vector>

#include "handovertoken.h"
#include "loginenv.h"
#include "ownsession.h"
#include "productfolders.h"
#include "rootsprocess.h"
#include "win/runas/identity.h"
#include "win/runas/trusted.h"

namespace kvx {

namespace {

// The arguments root's process puts before the program's own: this word,
// then the descriptor of the run's token (handovertoken.h), which holds the
// user and the root decided on. Given by hand, in any
// process, they are refused: no one but root's hand-over holds the token.
const char kHandedOver[] = "--kvx-run-handed-over";
constexpr int kHandedOverArguments = 2;

struct Program {
  bool started = false;  // StartRun was called
  int argc = 0;
  char** argv = nullptr;  // the program's own arguments
};
Program g_program;

std::optional<HandedRoot> g_handed;

bool g_settled = false;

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
  // Never back: a process that could become root again is no user's; nor
  // one whose securebits keep a set-uid program's capabilities when it
  // gives up root (root's process clears them before the exec).
  const int securebits = prctl(PR_GET_SECUREBITS);
  if (setuid(0) == 0 || !NoCapabilities() || securebits < 0 ||
      (securebits & (SECBIT_NO_SETUID_FIXUP | SECBIT_KEEP_CAPS)) != 0) {
    *error = "the rights of the administrator could be taken back";
    return false;
  }
  return true;
}

// A standard descriptor that is closed (a service may start its children
// so) is opened on /dev/null: what the program opens next would take its
// number, to be written as its output, and the token of a run root hands
// over would take it, which the new image must refuse as no token of root's.
void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

bool StartedThroughLoader() {
  const int exe = open("/proc/self/exe", O_PATH | O_CLOEXEC);
  if (exe < 0) return false;
  const bool itself = StartedAsItself(exe);
  close(exe);
  return !itself;
}

bool StartRun(int* argc, char*** argv, std::string* error, void (*startAgain)(char** argv)) {
  OpenClosedStandardDescriptors();
  g_program.started = true;
  char** args = *argv;
  const bool handedOver = *argc > 1 && std::strcmp(args[1], kHandedOver) == 0;
  // Root's own run warns of the product's folders first, and then does not
  // load them again; a run handed over starts again while it is still
  // root's, which may run the program's file where only root may reach it.
  const bool warned = !handedOver && geteuid() == 0 && WarnOfProductFolders();
  if (startAgain != nullptr && !warned) startAgain(args);
  if (handedOver) {
    HandOverToken token;
    if (*argc <= kHandedOverArguments || !TakeHandOverToken(args[2], &token)) {
      // Root's process was never handed over: a user may have named
      // entries of a folder so that a glob of root's puts these words first.
      *error = geteuid() == 0 ? std::string("the arguments look like those of a run handed over to a user (") +
                                    kHandedOver + "), but no run was handed over: nothing is run"
                              : std::string("the arguments begin with ") + kHandedOver +
                                    ", which only a run root hands over to a user is started with: this run was not";
      return false;
    }
    // Root's run is handed to a user other than root, never to root itself:
    // root's own runs are decided where they run.
    if (token.uid == 0) {
      *error = "a run is handed over to a user, not to root";
      return false;
    }
    if (geteuid() == 0) {
      if (!TakeIdentity(token.uid, error)) {
        *error = "cannot act as " + win::UserName(token.uid) + ", whose root it is: " + *error;
        return false;
      }
    } else if (getuid() != token.uid || geteuid() != token.uid) {
      *error = "this run was handed over to user " + win::UserName(token.uid) + ", not to this one";
      return false;
    }
    // A session keyring of the user's own, as a login's: the one root's
    // process joined was made by root.
    if (syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 && errno != ENOSYS)
      return Failed("keyctl(KEYCTL_JOIN_SESSION_KEYRING)", error);
    g_handed = token.root;
    args[kHandedOverArguments] = args[0];
    *argv = args + kHandedOverArguments;
    *argc -= kHandedOverArguments;
  }
  g_program.argc = *argc;
  g_program.argv = *argv;
  return true;
}

const HandedRoot* HandedOverRoot() { return g_handed ? &*g_handed : nullptr; }

void NoteRunSettled() { g_settled = true; }

bool RootsRunUnsettled() { return g_program.started && !g_settled && geteuid() == 0; }

bool HandOver(uid_t uid, const HandedRoot& root, const std::string& told, std::string* error) {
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
  // What the new image maps runs as root before it can look.
  if (const std::string open = ProductFoldersOpenToOthers(); !open.empty()) {
    close(program);
    *error = open + ": no run is handed to a user from it";
    return false;
  }
  if (!told.empty()) std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, told.c_str());
  if (!LeaveRootsTerminal(error)) {
    close(program);
    return false;
  }
  std::vector<int> kept = {program};
  HandOverToken handed;
  handed.uid = uid;
  handed.root = root;
  const int token = MakeHandOverToken(handed, error);
  if (token < 0) return false;
  kept.push_back(token);
  std::vector<std::string> arguments = {g_program.argv[0], kHandedOver, std::to_string(token)};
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

// Helpers shared by the tests of the files the system saves through
// SaveFileSafely (drawings, registry hives, text files) and copies: leftovers of killed saves, saves
// killed in the middle of their write, and work done under another user.
#pragma once

#include <dirent.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace kvx::test {

inline std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// The temporary files that saves of `path` left beside it.
inline std::vector<std::string> Leftovers(const std::string& path) {
  const std::string prefix = "." + path.substr(path.find_last_of('/') + 1) + ".kvxtmp.";
  std::vector<std::string> found;
  if (DIR* folder = opendir(FolderOf(path).c_str())) {
    while (dirent* entry = readdir(folder))
      if (std::string(entry->d_name).rfind(prefix, 0) == 0) found.push_back(entry->d_name);
    closedir(folder);
  }
  return found;
}

// Runs `save` in a child process that the kernel kills (SIGXFSZ) as soon as
// it writes past `limit` bytes into a file: a save killed in the middle of
// writing its temporary file. True when the child died so.
inline bool SaveKilledMidWrite(const std::function<void()>& save, rlim_t limit = 1024) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    struct rlimit noCore = {0, 0}, size = {limit, limit};
    setrlimit(RLIMIT_CORE, &noCore);
    setrlimit(RLIMIT_FSIZE, &size);
    save();
    _exit(0);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// What a program run under a file-size limit did: its exit status (-1 when a
// signal ended it, `signal` then says which) and what it wrote on standard
// output and error.
struct LimitedRun {
  int status = -1;
  int signal = 0;
  std::string output;
};

// Runs a program (its path first) in a child process that `prepare` sets
// up first (false: the child ends with status 127 and the program does not
// run). What it writes on standard output and error comes through a pipe,
// which no limit of the child's files cuts.
inline LimitedRun RunPrepared(const std::vector<std::string>& args, const std::function<bool()>& prepare) {
  LimitedRun run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    dup2(pipeEnds[1], 1);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    if (!prepare()) _exit(127);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) run.output.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  }
  close(pipeEnds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  return run;
}

// Runs a program (its path first) in a child process whose files may grow to
// `limit` bytes at most (RLIMIT_FSIZE, as ulimit -f sets it).
inline LimitedRun RunWithFileSizeLimit(const std::vector<std::string>& args, rlim_t limit) {
  return RunPrepared(args, [limit] {
    struct rlimit size = {limit, limit};
    return setrlimit(RLIMIT_FSIZE, &size) == 0;
  });
}

// Runs the host program twice on `root` with `script`, as a road test does
// before it runs under a file-size limit: the first run records the catalog
// module's menu, the second its mark that the menu is in (at the module's
// load, outside every command); later runs store nothing at load, which
// would fail under the limit. True when both ended with status 0. (For the
// test targets that run the host program: they define KVX_HOST_PROGRAM.)
#ifdef KVX_HOST_PROGRAM
inline bool SettledForAFileSizeLimit(const std::string& root, const std::string& script,
                                     const std::string& program = KVX_HOST_PROGRAM) {
  for (int settling = 0; settling < 2; ++settling)
    if (RunWithFileSizeLimit({program, "--root", root, "--script", script}, 1 << 20).status != 0)
      return false;
  return true;
}

// The catalog module's command log grows by its header at every run, and a
// log that cannot be written fails its run: a run under a file-size limit
// starts from an empty one, so that what one run logs stays below the limit.
inline bool EmptyCommandLog(const std::string& root) {
  const std::string log = root + "/Documents/Kalvex DIVO/DOLOG.txt";
  return access(log.c_str(), F_OK) != 0 || truncate(log.c_str(), 0) == 0;
}

// The host program on `root` with `script` under the limit, its log emptied.
inline LimitedRun RunHostWithFileSizeLimit(const std::string& root, const std::string& script, rlim_t limit) {
  if (!EmptyCommandLog(root)) return LimitedRun();
  return RunWithFileSizeLimit({KVX_HOST_PROGRAM, "--root", root, "--script", script}, limit);
}
#endif

// Runs `body` in a child process under another user and group; true when it
// answered true.
inline bool AsUser(uid_t uid, gid_t gid, const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A process id that no process has any more.
inline pid_t GonePid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

inline struct stat StatOf(const std::string& path) {
  struct stat st = {};
  lstat(path.c_str(), &st);
  return st;
}

}  // namespace kvx::test

// The ways a store of a run of the host program can fail, made for the
// road tests that try every store the dialogs make under each: a run whose
// store failed ends with status 1 whatever path the store took, and the
// file keeps what it held. The test target defines KVX_HOST_PROGRAM.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "piped_host.h"
#include "save_checks.h"

namespace kvx::test {

enum class StoreFault {
  kFileSizeLimit,   // no file of the run may grow past 1 KiB (ulimit -f)
  kReadOnlyFile,    // the file of mode 0444 (root without its override of file permissions)
  kReadOnlyFolder,  // its folder of mode 0555, so no journal or new file can be made there
  kReadOnlyMount,   // its folder mounted read-only over itself (needs root)
  kFullDisk,        // its folder a full file system holding copies of its files (needs root)
  kHeldBase,        // another program holds the base (BEGIN EXCLUSIVE) once the dialog is open
  kDeletedBase,     // the base deleted once the dialog is open
  kRenamedBase,     // the base renamed in its folder once the dialog is open
};

inline constexpr StoreFault kStoreFaults[] = {StoreFault::kFileSizeLimit, StoreFault::kReadOnlyFile,
                                              StoreFault::kReadOnlyFolder, StoreFault::kReadOnlyMount,
                                              StoreFault::kFullDisk,      StoreFault::kHeldBase,
                                              StoreFault::kDeletedBase,   StoreFault::kRenamedBase};

inline const char* FaultName(StoreFault fault) {
  switch (fault) {
    case StoreFault::kFileSizeLimit:
      return "a file-size limit";
    case StoreFault::kReadOnlyFile:
      return "a read-only file";
    case StoreFault::kReadOnlyFolder:
      return "a read-only folder";
    case StoreFault::kReadOnlyMount:
      return "a read-only mount";
    case StoreFault::kFullDisk:
      return "a full disk";
    case StoreFault::kHeldBase:
      return "a base another program holds";
    case StoreFault::kDeletedBase:
      return "the base deleted while the dialog is open";
    case StoreFault::kRenamedBase:
      return "the base renamed while the dialog is open";
  }
  return "?";
}

// What a run under a fault did; `made` false when this system cannot make
// the fault (not root, or a hive for the held base), and the run was left out.
struct FaultedRun {
  bool made = false;
  int status = -1;
  std::string output;
  // A base taken away while the dialog was open: its name held a file again
  // when the run ended (a new base made in its place).
  bool remade = false;
};

namespace store_faults {

// A root keeps its override of file permissions through exec unless its
// bounding set drops it.
inline bool WithoutPermissionOverride() {
  return geteuid() != 0 || (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
                            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0);
}

inline bool OwnMounts() {
  return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A file system of the folder's files plus a few pages, over the folder,
// filled to the last byte.
inline bool FullOver(const std::string& folder, const std::string& copies) {
  uintmax_t size = 64 * 1024;
  for (const auto& entry : std::filesystem::directory_iterator(copies)) size += entry.file_size();
  const std::string options = "size=" + std::to_string(size) + ",mode=0755";
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(copies))
    std::filesystem::copy_file(entry.path(), folder + "/" + entry.path().filename().string(), error);
  if (error) return false;
  std::ofstream filler(folder + "/.filler", std::ios::binary);
  const std::string page(4096, '\0');
  while (filler.write(page.data(), static_cast<std::streamsize>(page.size()))) {
  }
  std::ofstream tail(folder + "/.filler-tail", std::ios::binary);
  while (tail.put('\0')) {
  }
  return true;
}

}  // namespace store_faults

// Runs the host program on `root` (with further `options`): `open` opens
// the dialog, `store` makes the store (or leaves without one), `after` goes
// on as the user does (the object placed) and ends the run. `file` is the
// file the store writes: the fault is made on it or its folder, for the
// whole run or, for a held, deleted or renamed base, once `open` is done
// (the base is given back as it was once the run ended). The
// run's script goes to `scratch` (a folder outside the root). `program` is
// the host program run, the build's unless a product's is named.
inline FaultedRun RunUnderStoreFault(StoreFault fault, const std::string& root, const std::string& file,
                                     const std::string& open, const std::string& store, const std::string& scratch,
                                     const std::vector<std::string>& options = {},
                                     const std::string& program = KVX_HOST_PROGRAM,
                                     const std::string& after = std::string()) {
  namespace fs = std::filesystem;
  FaultedRun run;
  const std::string folder = fs::path(file).parent_path().string();
  if (fault == StoreFault::kDeletedBase || fault == StoreFault::kRenamedBase) {
    if (fs::path(file).extension() != ".db") return run;
    run.made = true;
    const std::string output = scratch + "/taken.txt";
    // Deleted: its name unlinked, the file kept under a link of the test's
    // own outside the root; renamed: another name in its folder.
    const std::string away =
        fault == StoreFault::kDeletedBase ? scratch + "/deleted.db" : file + ".renamed";
    fs::remove(away);
    PipedHost host(root, output, options, program);
    const bool opened = host.Feed(open);
    bool taken = false;
    if (opened) {
      if (fault == StoreFault::kDeletedBase) {
        taken = link(file.c_str(), away.c_str()) == 0 && unlink(file.c_str()) == 0;
      } else {
        taken = rename(file.c_str(), away.c_str()) == 0;
      }
    }
    if (opened && taken) host.Feed(store + after);
    run.status = opened && taken ? host.Finish() : -2;
    std::error_code error;
    run.remade = fs::exists(file, error);
    if (!run.remade) fs::rename(away, file, error);
    std::ifstream in(output);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
  }
  if (fault == StoreFault::kHeldBase) {
    if (fs::path(file).extension() != ".db") return run;
    run.made = true;
    const std::string output = scratch + "/held.txt";
    PipedHost host(root, output, options, program);
    sqlite3* holder = nullptr;
    const bool opened = host.Feed(open);
    const bool held = sqlite3_open_v2(file.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                      sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (opened && held) host.Feed(store + after);
    run.status = opened && held ? host.Finish() : -2;
    sqlite3_close(holder);
    std::ifstream in(output);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
  }
  const bool needsRoot = fault == StoreFault::kReadOnlyMount || fault == StoreFault::kFullDisk;
  if (needsRoot && geteuid() != 0) return run;
  const std::string script = scratch + "/faulted.scr";
  std::ofstream(script) << open << store << after;
  const std::string copies = scratch + "/copies";
  if (fault == StoreFault::kFullDisk) {
    fs::remove_all(copies);
    fs::create_directories(copies);
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), copies + "/" + entry.path().filename().string());
  }
  const std::string changed = fault == StoreFault::kReadOnlyFile ? file : folder;
  struct stat before = {};
  if (stat(changed.c_str(), &before) != 0) return run;
  if (fault == StoreFault::kReadOnlyFile || fault == StoreFault::kReadOnlyFolder)
    chmod(changed.c_str(), fault == StoreFault::kReadOnlyFile ? 0444 : 0555);
  if (fault == StoreFault::kFileSizeLimit && !EmptyCommandLog(root)) return run;
  std::vector<std::string> args = {program, "--root", root, "--script", script};
  args.insert(args.end(), options.begin(), options.end());
  const LimitedRun limited = RunPrepared(args, [&] {
    switch (fault) {
      case StoreFault::kFileSizeLimit: {
        struct rlimit size = {1024, 1024};
        return setrlimit(RLIMIT_FSIZE, &size) == 0;
      }
      case StoreFault::kReadOnlyFile:
      case StoreFault::kReadOnlyFolder:
        return store_faults::WithoutPermissionOverride();
      case StoreFault::kReadOnlyMount:
        return store_faults::OwnMounts() && mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
      case StoreFault::kFullDisk:
        return store_faults::OwnMounts() && store_faults::FullOver(folder, copies);
      case StoreFault::kHeldBase:
      case StoreFault::kDeletedBase:
      case StoreFault::kRenamedBase:
        break;
    }
    return false;
  });
  chmod(changed.c_str(), before.st_mode & 07777);
  // A system that lets no mount be made leaves the fault out.
  if (needsRoot && limited.status == 127) return run;
  run.made = true;
  run.status = limited.signal != 0 ? -1 : limited.status;
  run.output = limited.output;
  return run;
}

// One road through a dialog: `open` shows it, `store` makes the store (or
// leaves without one: `stores` false), `after` goes on as the user does (the
// command places the object and regenerates) and ends the run; `file` is the
// file the store writes.
struct StoreRoad {
  const char* what;
  std::string open, store;
  std::string file;
  bool stores;
  std::string after = std::string();
};

// Runs every road under every fault (on a root settled for a file-size
// limit first) and expects what a failed store does: the file keeps what it
// held, and no file takes the place of a base taken away; a road that stores ends with status 1 after a box, and `told` finds
// in the run's output the words that name its failure; a road that stores
// nothing ends well. A road on `hive` (the host records its profile there
// at every start, so a hive that cannot be written fails every run) ends
// well only under the file-size limit, which the settled root passes.
inline void ExpectEveryStoreToFailItsRun(const std::string& root, const std::string& scratch,
                                         const std::vector<StoreRoad>& roads,
                                         const std::function<bool(const StoreRoad&, const std::string&)>& told,
                                         const std::string& hive = "", const std::vector<std::string>& options = {},
                                         const std::string& program = KVX_HOST_PROGRAM) {
  std::ofstream(scratch + "/settle.scr") << "";
  ASSERT_TRUE(SettledForAFileSizeLimit(root, scratch + "/settle.scr", program));
  for (StoreFault fault : kStoreFaults) {
    for (const StoreRoad& road : roads) {
      SCOPED_TRACE(std::string(road.what) + " / " + FaultName(fault));
      std::ifstream in(road.file, std::ios::binary);
      const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const FaultedRun run =
          RunUnderStoreFault(fault, root, road.file, road.open, road.store, scratch, options, program, road.after);
      if (!run.made) continue;
      EXPECT_FALSE(run.remade) << "a base was made in the place of the one taken away\n" << run.output;
      std::ifstream again(road.file, std::ios::binary);
      EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()) == before)
          << run.output;
      if (!road.stores) {
        if (road.file != hive || fault == StoreFault::kFileSizeLimit) {
          EXPECT_EQ(run.status, 0) << run.output;
        }
        continue;
      }
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find("** "), std::string::npos) << run.output;
      EXPECT_TRUE(told(road, run.output)) << run.output;
    }
  }
}

}  // namespace kvx::test

// The run root hands to a user is a new process image (win/runas/identity.h):
// root's process runs the program's own file again, which takes the user's
// identity first thing (StartRun) and goes on where the run was.
#pragma once

#include <sys/types.h>

#include <string>

namespace kvx {

// The configuration root the run was decided on: its canonical spelling
// ("" without one), and the device and inode of the folder the decision
// looked at (both 0 for a root that does not exist yet: the user's run
// makes it).
struct HandedRoot {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// In root's process, once the run was decided to be uid's: leaves root's
// terminal (ownsession.h), then everything else of root's process
// (rootsprocess.h) and runs the program's own file with the arguments
// StartRun noted, a login's environment (loginenv.h), and before them what
// the new run needs: the user and the root. `told`, when
// not empty, is said to root on standard error once the run is to be handed
// over. Returns only when that could not be done: false with *error.
bool HandOver(uid_t uid, const HandedRoot& root, const std::string& told, std::string* error);

// In the run so started, the root it works on; null in any other run.
const HandedRoot* HandedOverRoot();

// Whom the run acts as is settled (SettleRunIdentity).
void NoteRunSettled();

// Whether this is a process of root's, of a program that calls StartRun,
// that has not yet settled whom it acts as: it may still become a user's
// run, which reads and writes the files named to it as that user, so it
// reaches none of them itself (saveplace.h).
bool RootsRunUnsettled();

}  // namespace kvx

// The environment a run that becomes a user's starts from: a login's, with
// nothing of root's the run does not need.
#pragma once

#include <sys/types.h>

namespace kvx {

// Replaces the process's environment: HOME, USER, LOGNAME and SHELL of the
// user (for a user the system does not know: "/", the number, /bin/sh), a
// PATH of the system's folders alone, and of the environment before only
// TERM, the locale (LANG, LANGUAGE, LC_*) and the system's own variables
// (KALVEX_*, KVX_*). Without a configuration root (KALVEX_ROOT), the run's
// configuration stays where the environment before named it, the folders
// the run was decided on: XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_DOCUMENTS_DIR then name them.
void SetLoginEnvironment(uid_t uid);

}  // namespace kvx

// The environment a run that becomes a user's starts from: a login's, with
// nothing of root's the run does not need.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvx {

// The environment of the run handed to the user, each entry "NAME=value":
// HOME, USER, LOGNAME and SHELL of the user (for a user the system does not
// know: "/", the number, /bin/sh), a PATH of the system's folders alone,
// and of the process's environment only TERM, the locale (LANG, LANGUAGE,
// LC_*) and the system's own variables (KALVEX_*, KVX_*). KALVEX_ROOT is
// `root` (the canonical spelling of the root the run was decided on) when
// given. Without a configuration root, the run's configuration stays where
// the environment named it, the folders the run was decided on:
// XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_DOCUMENTS_DIR then name them.
std::vector<std::string> LoginEnvironment(uid_t uid, const std::string& root);

}  // namespace kvx

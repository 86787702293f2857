// Value types that several Windows stand-ins share.
#pragma once

#include "framework/types.h"

// The longest path an ANSI call takes, with its terminator.
#define MAX_PATH 260

// A point in time: 100-nanosecond intervals since 1 January 1601 (UTC).
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

/*
 * Limits malloc to one arena when getrlimit reports a finite address-space limit.
 */
#include "arenas.h"

#include <malloc.h>
#include <sys/resource.h>

namespace kvx {
namespace host {

void OneArenaUnderAnAddressSpaceLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
}

}  // namespace host
}  // namespace kvx

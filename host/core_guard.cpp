// No core file of the host: undumpable (no core, no ptrace attach by other users) and a core
// limit of 0 that children inherit too.
#include "host/core_guard.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace host {

bool ForbidCoreDumps() {
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

}  // namespace host

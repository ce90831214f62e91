#include "process_guard.h"

#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace kelvara {

void keepMemoryPrivate() {
#ifndef NDEBUG
    if (const char* allow = std::getenv("KELVARA_ALLOW_CORE_DUMPS");
        allow != nullptr && std::strcmp(allow, "1") == 0)
        return;
#endif
    // Both limits: the program never raises them again, and nothing it starts inherits more.
    const rlimit none{0, 0};
    (void)::setrlimit(RLIMIT_CORE, &none);
    // Not dumpable: also makes /proc/PID/mem and ptrace refuse processes of the same user. The
    // answers are not checked: a system that refuses leaves nothing better to do.
    (void)::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace kelvara

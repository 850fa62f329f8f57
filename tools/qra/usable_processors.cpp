#include "tools/qra/usable_processors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

unsigned UsableProcessors() {
    unsigned count = 0;
#ifdef _WIN32
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        for (; process != 0; process &= process - 1) ++count;
    }
#else
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return count == 0 ? 1 : count;
}

#include "../Clock.h"

#include <chrono>
#include <thread>

#include <sched.h>

namespace platform {

int64_t QueryPerformanceCounter()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

int64_t QueryPerformanceFrequency()
{
    using period = std::chrono::steady_clock::period;
    return period::den / period::num;
}

unsigned ProcessorCount()
{
    // The processors this process may run on: more threads than those only take turns.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

} // namespace platform

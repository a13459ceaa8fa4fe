#include "../Clock.h"

#include <chrono>
#include <thread>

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
    unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

} // namespace platform

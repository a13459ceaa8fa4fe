/*
 * Gives the Windows performance counter, its frequency and the processor count; a counter
 * difference divided by the frequency is a time in seconds.
 */
#include "../Clock.h"

#include <windows.h>

namespace platform {

int64_t QueryPerformanceCounter()
{
    LARGE_INTEGER value;
    ::QueryPerformanceCounter(&value);
    return value.QuadPart;
}

int64_t QueryPerformanceFrequency()
{
    LARGE_INTEGER value;
    ::QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

unsigned ProcessorCount()
{
    // Counts across groups, since one group holds at most 64 processors. A failed call gives 0,
    // taken as 1.
    const DWORD n = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n ? n : 1;
}

} // namespace platform

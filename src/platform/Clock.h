#pragma once
// The performance counter and the processor count.
#include <cstdint>

namespace platform {

int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
// Logical processors as the system reports them; at least 1.
unsigned ProcessorCount();

} // namespace platform

#include "platform/MemoryModule.h"

namespace platform {

// The Windows news panel is the system's own browser control: no module travels inside the
// launcher, so there is nothing to make loadable.
std::string MemoryModulePath(const unsigned char*, size_t, const char*)
{
    return {};
}

} // namespace platform

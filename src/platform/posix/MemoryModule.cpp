#include "platform/MemoryModule.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

std::string MemoryModulePath(const unsigned char* bytes, size_t size, const char* name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return {};
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n <= 0) {
            close(fd);
            return {};
        }
        done += size_t(n);
    }
    // The descriptor stays open: the loader maps the file after this returns, and a module may be
    // loaded again later.
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace platform

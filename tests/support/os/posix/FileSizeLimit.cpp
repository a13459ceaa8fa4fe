#include "support/os/FileSizeLimit.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace os {

bool LimitFileSize(uint64_t bytes)
{
    // Without this the system ends the process with SIGXFSZ at the first write past the limit.
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
        return false;
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    limit.rlim_max = static_cast<rlim_t>(bytes);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

int FileTooLargeError()
{
    return EFBIG;
}

} // namespace os

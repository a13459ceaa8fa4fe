#include "support/os/FileSizeLimit.h"

#include <windows.h>

namespace os {

// Windows has no per-process cap on file sizes; the fault tests that need one are Linux-only.
bool LimitFileSize(uint64_t)
{
    return false;
}

int FileTooLargeError()
{
    return ERROR_DISK_FULL;
}

} // namespace os

/*
 * Ends the process and tells its id and the path of its executable, using POSIX calls and /proc.
 */
#include "../Process.h"

#include "../Native.h"
#include "../Text.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

void ExitProcess(int status)
{
    // _exit skips exit handlers, static destructors and the flushing of stdio, so buffered output
    // is written out here.
    std::fflush(nullptr);
    _exit(status);
}

uint32_t CurrentProcessId()
{
    return static_cast<uint32_t>(getpid());
}

std::u16string native::RunningExecutablePath()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminator; n is the only mark of the end.
    if (n <= 0)
        return {};
    return FromUtf8(std::string_view(buffer, static_cast<size_t>(n)));
}

std::u16string native::FolderOf(const std::u16string& path)
{
    // Keeps the slash: "/a/b" gives "/a/". Without a slash, npos + 1 wraps to 0 and the result is
    // empty.
    return path.substr(0, path.find_last_of(u'/') + 1);
}

} // namespace platform

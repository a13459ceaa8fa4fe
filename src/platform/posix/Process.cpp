#include "../Process.h"

#include "../Text.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace platform {
namespace {
std::mutex mutex;
std::u16string overridden;
std::function<void()> terminateHandler;
std::atomic<bool> terminateRequested{false};
} // namespace

void ExitProcess(int status)
{
    std::fflush(nullptr);
    _exit(status);
}

std::u16string ExecutablePath()
{
    {
        std::lock_guard lock(mutex);
        if (!overridden.empty())
            return overridden;
    }
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return FromUtf8(std::string_view(buffer, static_cast<size_t>(n)));
}

std::u16string ExecutableFolder()
{
    std::u16string path = ExecutablePath();
    return path.substr(0, path.find_last_of(u'/') + 1);
}

void OverrideExecutablePath(const std::u16string& path)
{
    std::lock_guard lock(mutex);
    overridden = path;
}

uint32_t CurrentProcessId()
{
    return static_cast<uint32_t>(getpid());
}

void SetTerminateHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex);
    terminateHandler = std::move(handler);
}

void RequestTerminate()
{
    terminateRequested = true;
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex);
        handler = terminateHandler;
    }
    if (handler)
        handler();
}

bool TerminateRequested()
{
    return terminateRequested;
}

} // namespace platform

/*
 * Tells where the running executable lies and relays the terminate request. One mutex guards the
 * overriding path and the handler; the request itself is an atomic flag, polled without the lock.
 */
#include "Process.h"

#include "Native.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

std::mutex mutex;
std::u16string overridden;
std::function<void()> terminateHandler;
std::atomic<bool> terminateRequested{false};

} // namespace

std::u16string ExecutablePath()
{
    {
        std::lock_guard lock(mutex);
        if (!overridden.empty())
            return overridden;
    }
    return native::RunningExecutablePath();
}

std::u16string ExecutableFolder()
{
    return native::FolderOf(ExecutablePath());
}

void OverrideExecutablePath(const std::u16string& path)
{
    std::lock_guard lock(mutex);
    overridden = path;
}

void SetTerminateHandler(std::function<void()> handler)
{
    std::lock_guard lock(mutex);
    terminateHandler = std::move(handler);
}

void RequestTerminate()
{
    terminateRequested = true;
    // The handler is copied under the lock and called outside it, so it may itself call
    // SetTerminateHandler without deadlocking.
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

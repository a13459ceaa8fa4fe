/*
 * Passes a script start to the installed override or, without one, to the native start.
 */
#include "ScriptRunner.h"

#include "Native.h"

#include <mutex>

namespace platform {
namespace {

std::mutex mutex;
ScriptStarter overridden;

} // namespace

bool StartDetachedScript(const std::u16string& scriptPath, const std::u16string& workingDirectory,
                         std::u16string& error)
{
    // Copied under the lock and called outside it, so a starter may replace the override without
    // deadlocking.
    ScriptStarter starter;
    {
        std::lock_guard lock(mutex);
        starter = overridden;
    }
    if (starter)
        return starter(scriptPath, workingDirectory, error);
    return native::StartScript(scriptPath, workingDirectory, error);
}

void OverrideScriptStart(ScriptStarter starter)
{
    std::lock_guard lock(mutex);
    overridden = std::move(starter);
}

} // namespace platform

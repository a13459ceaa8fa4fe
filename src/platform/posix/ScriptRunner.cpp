#include "../ScriptRunner.h"

#include "../ChildProcess.h"
#include "../Files.h"
#include "../Text.h"

#include <mutex>

namespace platform {
namespace {
std::mutex mutex;
ScriptStarter overridden;
} // namespace

ScriptForm NativeScriptForm()
{
    return ScriptForm::PosixShell;
}

bool StartDetachedScript(const std::u16string& scriptPath, const std::u16string& workingDirectory,
                         std::u16string& error)
{
    ScriptStarter starter;
    {
        std::lock_guard lock(mutex);
        starter = overridden;
    }
    if (starter)
        return starter(scriptPath, workingDirectory, error);

    // The script runs by the shell's absolute path, so neither PATH nor the script's run bit
    // matters; it sees its own path in $0.
    ChildOptions options;
    options.workingDirectory = NativePath(workingDirectory);
    std::string message;
    if (StartDetached({"/bin/sh", NativePath(scriptPath)}, options, message))
        return true;
    error = FromUtf8(message);
    return false;
}

void OverrideScriptStart(ScriptStarter starter)
{
    std::lock_guard lock(mutex);
    overridden = std::move(starter);
}

} // namespace platform

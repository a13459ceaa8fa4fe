#include "../ScriptRunner.h"

#include "../ChildProcess.h"
#include "../Files.h"
#include "../Native.h"
#include "../Text.h"

namespace platform {

ScriptForm NativeScriptForm()
{
    return ScriptForm::PosixShell;
}

bool native::StartScript(const std::u16string& scriptPath, const std::u16string& workingDirectory,
                         std::u16string& error)
{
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

} // namespace platform

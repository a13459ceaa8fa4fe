#pragma once
// Running the script that replaces the launcher after it has ended: which script form the
// system's command interpreter takes, and starting a script detached so that it outlives us.
// Called on the update thread by the self-replacement step.
#include <functional>
#include <string>

namespace platform {

enum class ScriptForm
{
    PosixShell,   // update.sh, run by /bin/sh
    WindowsBatch, // update.bat, run by the command interpreter
};

ScriptForm NativeScriptForm();

// Starts the script at scriptPath in a session of its own with workingDirectory as its current
// folder (empty: ours); it is not waited for and survives our exit. False with a readable error
// otherwise.
bool StartDetachedScript(const std::u16string& scriptPath, const std::u16string& workingDirectory,
                         std::u16string& error);

// Tests put a recorder in place of the real start (a started script would end the test
// process); an empty function restores it.
using ScriptStarter = std::function<bool(const std::u16string& scriptPath, const std::u16string& workingDirectory,
                                         std::u16string& error)>;
void OverrideScriptStart(ScriptStarter starter);

} // namespace platform

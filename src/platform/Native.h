#pragma once
// What each OS folder (posix/, win32/) provides beneath the OS-neutral parts of Process.h and
// ScriptRunner.h. Not for use outside the platform library.
#include <string>

namespace platform::native {

// The running executable as the system names it, with the system's separators; empty on failure.
std::u16string RunningExecutablePath();
// The folder part of such a path, ending with a separator.
std::u16string FolderOf(const std::u16string& executablePath);
// Starts the replacement script detached in the system's command interpreter.
bool StartScript(const std::u16string& scriptPath, const std::u16string& workingDirectory, std::u16string& error);

} // namespace platform::native

#include "../ScriptRunner.h"

#include "../ErrorText.h"
#include "../Native.h"
#include "Wide.h"

#include <windows.h>

namespace platform {

ScriptForm NativeScriptForm()
{
    return ScriptForm::WindowsBatch;
}

bool native::StartScript(const std::u16string& scriptPath, const std::u16string& workingDirectory,
                         std::u16string& error)
{
    // The command interpreter by its full path, AutoRun commands off; the outer quotes are the
    // ones "/c" strips, so a path with blanks stays one. No window, and it outlives us.
    std::wstring interpreter(MAX_PATH, L'\0');
    const UINT n = ::GetSystemDirectoryW(interpreter.data(), MAX_PATH);
    interpreter = n && n < MAX_PATH ? interpreter.substr(0, n) + L"\\cmd.exe" : L"cmd.exe";
    std::wstring commandLine = L"\"" + interpreter + L"\" /d /c \"\"" + win32::WidePath(scriptPath) + L"\"\"";
    const std::wstring folder = win32::WidePath(workingDirectory);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT | CREATE_BREAKAWAY_FROM_JOB;
    BOOL ok = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                               folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    // A job we run in may forbid leaving it; then the script stays in it.
    if (!ok && ::GetLastError() == ERROR_ACCESS_DENIED)
        ok = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags & ~CREATE_BREAKAWAY_FROM_JOB,
                              nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    if (!ok) {
        error = u"cannot start " + scriptPath + u": " + ErrorText(static_cast<int>(::GetLastError()));
        return false;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}

} // namespace platform

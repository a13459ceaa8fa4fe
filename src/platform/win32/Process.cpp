/*
 * Ends the process, gives its id, and finds the running executable's path and the folder part of a
 * path.
 */
#include "../Process.h"

#include "../Native.h"
#include "Wide.h"

#include <cstdio>
#include <windows.h>

namespace platform {

void ExitProcess(int status)
{
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(status));
}

uint32_t CurrentProcessId()
{
    return ::GetCurrentProcessId();
}

std::u16string native::RunningExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A full buffer means the path was cut, so the size doubles (260, 520, ...) and the call
        // is repeated.
        if (n < buffer.size())
            return win32::FromWide(buffer.data(), n);
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string native::FolderOf(const std::u16string& path)
{
    // Keeps the trailing separator; without one, npos + 1 wraps to 0 and the result is empty.
    return path.substr(0, path.find_last_of(u"\\/") + 1);
}

} // namespace platform

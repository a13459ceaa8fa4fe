/*
 * Tells whether standard output and standard error go to a console.
 */
#include "../Terminal.h"

#include <windows.h>

namespace platform {
namespace {

bool IsConsole(DWORD stream)
{
    DWORD mode = 0;
    const HANDLE handle = ::GetStdHandle(stream);
    // The null device is a character device too; GetConsoleMode fails for it.
    return handle && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_CHAR &&
           ::GetConsoleMode(handle, &mode);
}

} // namespace

bool StandardErrorIsTerminal()
{
    return IsConsole(STD_ERROR_HANDLE);
}

bool StandardOutputIsTerminal()
{
    return IsConsole(STD_OUTPUT_HANDLE);
}

} // namespace platform

#include "../Desktop.h"

#include "../Files.h"
#include "Wide.h"

#include <windows.h>

#include <shlobj.h>

namespace platform {

std::u16string DesktopDirectory()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_DESKTOPDIRECTORY, FALSE))
        return {};
    std::u16string path = win32::FromWide(buffer, wcslen(buffer));
    while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/'))
        path.pop_back();
    return path;
}

// Windows runs any file whose name says it is a program; there is no mark to set.
bool MarkExecutable(const std::u16string& path)
{
    return FileExists(path);
}

bool RunningAsAdministrator()
{
    return ::IsUserAnAdmin();
}

} // namespace platform

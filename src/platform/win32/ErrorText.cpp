#include "../ErrorText.h"

#include "Wide.h"

#include <windows.h>

namespace platform {

std::u16string ErrorText(int code)
{
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                     nullptr);
    std::u16string text = n ? win32::FromWide(buffer, n) : u"Error " + FromUtf8(std::to_string(code));
    ::LocalFree(buffer);
    // The system's texts end with a full stop and a line break; the callers add their own.
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' ' || text.back() == u'.'))
        text.pop_back();
    return text;
}

} // namespace platform

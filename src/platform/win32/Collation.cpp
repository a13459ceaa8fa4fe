#include "platform/Collation.h"

#include "../Text.h"
#include "Wide.h"

#include <windows.h>

namespace platform {

int CompareIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    const int result = ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE,
                                         reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                                         reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()),
                                         nullptr, nullptr, 0);
    // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER are 1, 2, 3; 0 is a failure, taken as "equal".
    return result == 0 ? 0 : result - CSTR_EQUAL;
}

std::string CaseFolded(std::string_view text)
{
    const std::u16string wide = FromUtf8(text);
    if (wide.empty())
        return {};
    const auto* in = reinterpret_cast<const wchar_t*>(wide.data());
    const int size = static_cast<int>(wide.size());
    const int needed = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, size, nullptr, 0, nullptr,
                                       nullptr, 0);
    if (needed <= 0)
        return std::string(text);
    std::wstring out(static_cast<size_t>(needed), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, size, out.data(), needed, nullptr, nullptr, 0);
    return ToUtf8(win32::FromWide(out));
}

} // namespace platform

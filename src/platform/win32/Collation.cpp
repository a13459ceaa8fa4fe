/*
 * Compares, keys and lowercases text under the invariant locale. CompareIgnoringCase judges two
 * names directly, while SortKey turns one into bytes whose plain comparison gives the order, so
 * that a name can be prepared once and compared often. SortKey and CaseFolded call LCMapStringEx
 * twice, first for the size and then for the result, and fall back to the text as UTF-8 if no size
 * comes back.
 */
#include "platform/Collation.h"

#include "../Text.h"
#include "Wide.h"

#include <windows.h>

namespace platform {

// Gives -1, 0 or 1. The lengths are passed along, so the views need no terminator.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // The invariant locale: every player's launcher orders names and finds them equal alike,
    // whatever the language of their system.
    const int result = ::CompareStringEx(
        LOCALE_NAME_INVARIANT, NORM_IGNORECASE, reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
        reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()), nullptr, nullptr, 0);
    // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER are 1, 2, 3; 0 is a failure, taken as "equal".
    return result == 0 ? 0 : result - CSTR_EQUAL;
}

std::string SortKey(std::u16string_view path)
{
    // LCMapStringEx refuses a length of 0, so empty text is answered here.
    if (path.empty())
        return {};
    const auto* in = reinterpret_cast<const wchar_t*>(path.data());
    const int size = static_cast<int>(path.size());
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    // With LCMAP_SORTKEY the size is in bytes, although the parameter is a wide string; hence the
    // std::string below.
    const int needed = ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, in, size, nullptr, 0, nullptr, nullptr, 0);
    if (needed <= 0)
        return ToUtf8(path);
    std::string key(static_cast<size_t>(needed), '\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, flags, in, size, reinterpret_cast<wchar_t*>(key.data()), needed, nullptr,
                    nullptr, 0);
    // Windows ends a sort key with a zero byte, which carries no order.
    if (!key.empty() && key.back() == '\0')
        key.pop_back();
    return key;
}

std::string CaseFolded(std::string_view text)
{
    const std::u16string wide = FromUtf8(text);
    if (wide.empty())
        return {};
    const auto* in = reinterpret_cast<const wchar_t*>(wide.data());
    const int size = static_cast<int>(wide.size());
    // Counted in wide characters here, without a terminator because the source length is explicit.
    const int needed = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, size, nullptr, 0, nullptr,
                                       nullptr, 0);
    if (needed <= 0)
        return std::string(text);
    std::wstring out(static_cast<size_t>(needed), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, size, out.data(), needed, nullptr, nullptr, 0);
    return ToUtf8(win32::FromWide(out));
}

} // namespace platform

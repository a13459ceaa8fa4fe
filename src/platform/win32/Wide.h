#pragma once
// UTF-16 strings as the wide-character calls take them: char16_t and wchar_t are both 16 bits on
// Windows, so the engine's strings pass through unchanged.
#include "../Files.h"
#include "../Text.h"

#include <string>

namespace platform::win32 {

inline const wchar_t* W(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::wstring Wide(const std::u16string& text)
{
    return std::wstring(text.begin(), text.end());
}

inline std::wstring WideFromUtf8(std::string_view text)
{
    return Wide(FromUtf8(text));
}

inline std::u16string FromWide(const wchar_t* text, size_t size)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text), size);
}

inline std::u16string FromWide(const std::wstring& text)
{
    return FromWide(text.data(), text.size());
}

// A path as the wide-character file calls take it: "/" becomes "\".
inline std::wstring WidePath(const std::u16string& path)
{
    std::wstring out = Wide(path);
    for (wchar_t& c : out)
        if (c == L'/')
            c = L'\\';
    return out;
}

} // namespace platform::win32

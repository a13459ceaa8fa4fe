/*
 * Joins arguments with spaces and quotes those that need it. Backslashes are held back as a count
 * until the next character, or the end, shows whether they must be doubled.
 */
#include "CommandLine.h"

namespace platform::win32 {

std::wstring QuoteArgument(const std::wstring& argument)
{
    // An empty argument must be quoted, or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    // One backslash before a quote comes out as 1 * 2 + 1 = 3 backslashes and the quote; before a
    // letter it stays one.
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: doubled there, and the quote escaped.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // The closing quote follows, so trailing backslashes are doubled; otherwise the last one would
    // escape it.
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring CommandLine(const std::vector<std::wstring>& argv)
{
    std::wstring line;
    for (const auto& argument : argv) {
        if (!line.empty())
            line += L' ';
        line += QuoteArgument(argument);
    }
    return line;
}

} // namespace platform::win32

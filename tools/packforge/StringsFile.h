#pragma once
// The source form of the string tables (assets/strings.txt): UTF-8 lines of
//     ID <blanks> "TEXT"
// with \n, \t, \" and \\ as escapes inside the quotes; blank lines and lines starting with #
// are skipped. Quoting keeps the trailing blanks that some texts end with.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace packforge {

struct StringsFileEntry
{
    uint32_t id = 0;
    std::u16string text;
};

// Entries in file order. Throws platform::Exception "NAME:LINE: what" for a malformed line,
// an id outside 0..65535, an id given twice or an empty text (which would read as missing).
std::vector<StringsFileEntry> ParseStringsFile(std::string_view content, const std::string& name);

} // namespace packforge

/*
 * Turns the text of a strings file into a list of ids and UTF-16 texts. The content is a view that
 * is consumed from the front, line by line, and each line is consumed the same way: id, blanks,
 * quoted text, end. Escapes are resolved while the text is still UTF-8, and the conversion comes
 * last. The first malformed line throws with its number, so a caller gets either the whole list or
 * nothing.
 */
#include "StringsFile.h"

#include "platform/Exception.h"
#include "platform/Text.h"

#include <set>

namespace packforge {

std::vector<StringsFileEntry> ParseStringsFile(std::string_view content, const std::string& name)
{
    if (content.substr(0, 3) == "\xEF\xBB\xBF")
        content.remove_prefix(3);
    std::vector<StringsFileEntry> entries;
    std::set<uint32_t> seen;
    size_t lineNumber = 0;
    while (!content.empty()) {
        const size_t eol = content.find('\n');
        std::string_view line = content.substr(0, eol);
        // The last line may lack a line feed; the rest of the content is then consumed whole.
        content.remove_prefix(eol == std::string_view::npos ? content.size() : eol + 1);
        ++lineNumber;
        // Always throws, so the code after a call to it can rely on the condition having held.
        const auto fail = [&](const std::string& what) {
            throw platform::Exception(name + ":" + std::to_string(lineNumber) + ": " + what);
        };
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto skipBlanks = [&] {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
        };
        skipBlanks();
        if (line.empty() || line.front() == '#')
            continue;

        uint32_t id = 0;
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
            id = id * 10 + static_cast<uint32_t>(line[digits] - '0');
            // Tested at every digit, so id cannot overflow: "65536" fails at its fifth digit by
            // value, "000001" at its sixth by length.
            if (++digits > 5 || id > 0xFFFF)
                fail("the id must be a number from 0 to 65535");
        }
        if (digits == 0)
            fail("expected an id");
        line.remove_prefix(digits);
        // An unchanged size after skipping means that no blank stood between id and quote, so
        // 12"Text" is refused.
        const size_t before = line.size();
        skipBlanks();
        if (line.size() == before || line.empty() || line.front() != '"')
            fail("expected blanks and a quoted text after the id");
        line.remove_prefix(1);

        std::string text;
        bool closed = false;
        while (!line.empty()) {
            const char c = line.front();
            line.remove_prefix(1);
            if (c == '"') {
                closed = true;
                break;
            }
            if (c != '\\') {
                text.push_back(c);
                continue;
            }
            if (line.empty())
                fail("a \\ at the end of the line");
            const char e = line.front();
            line.remove_prefix(1);
            switch (e) {
            case 'n':
                text.push_back('\n');
                break;
            case 't':
                text.push_back('\t');
                break;
            case '"':
                text.push_back('"');
                break;
            case '\\':
                text.push_back('\\');
                break;
            default:
                fail(std::string("unknown escape \\") + e);
            }
        }
        if (!closed)
            fail("the text has no closing quote");
        skipBlanks();
        if (!line.empty())
            fail("unexpected text after the closing quote");
        if (text.empty())
            fail("an empty text reads as a missing string");
        // Detects invalid UTF-8 by a round trip: the text must come back byte for byte after
        // conversion to UTF-16 and back.
        std::u16string wide = platform::FromUtf8(text);
        if (platform::ToUtf8(wide) != text)
            fail("the text is not valid UTF-8");
        if (!seen.insert(id).second)
            fail("id " + std::to_string(id) + " given twice");
        entries.push_back({id, std::move(wide)});
    }
    return entries;
}

} // namespace packforge

/*
 * Turns hash text into 16 bytes, orders file records by path, and converts text between UTF-8 and
 * UTF-16 with a length limit. The hash functions share one pair decoder that tolerates bad digits;
 * the strict ones check the whole text before they call it. Both converters convert in full,
 * return short results unchanged, and otherwise warn and cut at a character boundary.
 */
#include "file_utils.h"

#include "platform/Collation.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

#include <string>

namespace {

constexpr size_t kBufferUnits = 4096;

int HexValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void ReadHashPairs(std::array<uint8_t, 16>& hash, std::string_view text)
{
    for (size_t i = 0; i < 16; ++i) {
        // Callers check the text first; a short or odd text leaves zero nibbles rather than reading past it.
        int hi = 2 * i < text.size() ? HexValue(text[2 * i]) : 0;
        int lo = 2 * i + 1 < text.size() ? HexValue(text[2 * i + 1]) : 0;
        // The first digit of a pair is the high half: "a3" gives 10 << 4 | 3, which is 0xA3.
        hash[i] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
}

void WarnTooLong(std::u16string_view text)
{
    platform::ShowMessage(u"Too long: \"" + std::u16string(text) + u"\"", u"Warning", platform::MsgIcon::Warning);
}

} // namespace

File::File(bool critical, bool once, std::u16string path, std::string_view hashText, int64_t size, double timestamp)
    : critical(critical), once(once), path(std::move(path)), size(size), timestamp(timestamp)
{
    ReadHashPairs(hash, hashText);
}

bool ReadHashText(std::string_view text, std::array<uint8_t, 16>& hash)
{
    // Everything is checked before the first write, so a failure leaves hash as it was.
    bool valid = text.size() == 32;
    for (char c : text)
        valid = valid && HexValue(c) >= 0;
    if (valid)
        ReadHashPairs(hash, text);
    return valid;
}

void ParseHash(File& file, std::string_view text)
{
    if (!ReadHashText(text, file.hash))
        throw platform::Exception("Invalid hash: " + std::string(text));
}

bool FilePathLess::operator()(const File& a, const File& b) const
{
    const auto& x = a.path;
    const auto& y = b.path;
    return platform::CompareIgnoringCase(x, y) < 0;
}

std::u16string Utf8ToWide(std::string_view text)
{
    std::u16string wide = platform::FromUtf8(text);
    if (wide.size() < kBufferUnits - 1)
        return wide;
    WarnTooLong(wide);
    size_t cut = kBufferUnits - 1;
    // Index 4094 is the last unit kept; a high surrogate there would lose its partner at 4095.
    if (wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF)
        --cut; // keep a surrogate pair whole
    wide.resize(cut);
    return wide;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string narrow = platform::ToUtf8(text);
    if (narrow.size() < kBufferUnits - 1)
        return narrow;
    WarnTooLong(text);
    // narrow[cut] is the first byte dropped: a three-byte character at 4093 to 4095 moves cut back
    // to 4093.
    size_t cut = kBufferUnits - 1;
    while (cut > 0 && (static_cast<unsigned char>(narrow[cut]) & 0xC0) == 0x80)
        --cut; // back to the first byte of the character that would be split
    narrow.resize(cut);
    return narrow;
}

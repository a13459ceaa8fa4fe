/*
 * Converts between UTF-8 and UTF-16 by way of whole code points. Decode walks the bytes with
 * DecodeUtf8 and hands each result to AppendUtf16; FromUtf8 and FromAnsi differ only in what
 * replaces an ill-formed byte. ToUtf8 goes the other way and joins surrogate pairs first.
 */
#include "Text.h"

namespace platform {
namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point or -1 when ill-formed, and the length.
long DecodeUtf8(std::string_view s, size_t i, size_t& len)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    int n;
    long cp;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        cp = b0 & 0x07;
    } else {
        // A stray continuation byte or an impossible lead. Failures report length 1, so that
        // decoding resumes at the very next byte.
        len = 1;
        return -1;
    }
    if (i + n > s.size()) {
        len = 1;
        return -1;
    }
    for (int k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            len = 1;
            return -1;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point for each sequence length, indexed by n. It refuses overlong forms: C0 80
    // decodes to 0, which is below 0x80.
    static const long minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        len = 1;
        return -1;
    }
    len = n;
    return cp;
}

void AppendUtf16(std::u16string& out, long cp)
{
    if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
        // give DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

std::u16string Decode(std::string_view text, bool latin1Fallback)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        long cp = DecodeUtf8(text, i, len);
        // A lone byte E9 becomes U+00E9 with the fallback and U+FFFD without it.
        if (cp < 0)
            cp = latin1Fallback ? static_cast<unsigned char>(text[i]) : 0xFFFD;
        AppendUtf16(out, cp);
        i += len;
    }
    return out;
}

} // namespace

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        long cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form, so the replacement character
            // stands in.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // U+00E9 splits into 3 and 0x29, giving C3 A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text)
{
    return Decode(text, false);
}

std::u16string FromAnsi(std::string_view bytes)
{
    return Decode(bytes, true);
}

std::string ToAnsi(std::u16string_view text)
{
    return ToUtf8(text);
}

} // namespace platform

/*
 * Turns a listed path into the address of its object or patch. FileAddress builds the shared part
 * for listed files, and the callers add the suffix; the launcher's own object takes a separate
 * route in ObjectAddress.
 */
#include "ObjectAddress.h"

#include "Request.h"
#include "file_utils.h"
#include "platform/Text.h"

namespace {

// The base and the path percent-encoded with its "/" kept.
std::string FileAddress(const std::u16string& baseAddress, const std::u16string& path)
{
    std::u16string name = path;
    for (char16_t& c : name)
        if (c == u'\\')
            c = u'/';
    const std::string encoded = PercentEncode(WideToUtf8(name));
    std::string address = platform::ToAnsi(baseAddress);
    for (size_t pos = 0; pos < encoded.size();) {
        // Encoding has turned each separator into "%2F"; this puts them back, so "a\b" becomes
        // "a/b" after the base.
        if (encoded.compare(pos, 3, "%2F") == 0) {
            address += '/';
            pos += 3;
        } else {
            address += encoded[pos++];
        }
    }
    return address;
}

} // namespace

std::string PatchSuffix(const std::array<uint8_t, 16>& from)
{
    static const char* hex = "0123456789abcdef";
    std::string suffix = ".";
    for (uint8_t b : from) {
        // High half first, so the byte 0xA7 gives "a7".
        suffix += hex[b >> 4];
        suffix += hex[b & 15];
    }
    return suffix + ".patch";
}

std::string PatchAddress(const std::u16string& baseAddress, const std::u16string& path,
                         const std::array<uint8_t, 16>& from)
{
    return FileAddress(baseAddress, path) + PatchSuffix(from);
}

std::string ObjectAddress(const std::u16string& baseAddress, const std::u16string& path, ObjectForm form, Codec codec)
{
    std::u16string name = path;
    for (char16_t& c : name)
        if (c == u'\\')
            c = u'/';
    // This form ignores codec, and encodes the name from its ANSI text, not UTF-8.
    if (form == ObjectForm::UpdaterObject)
        return platform::ToAnsi(baseAddress) + PercentEncode(platform::ToAnsi(name + u".bz2"));
    return FileAddress(baseAddress, path) + std::string(Describe(codec).suffix);
}

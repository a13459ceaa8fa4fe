/*
 * Registers in-memory fonts with GDI and remembers which family name each requested face stands
 * for. RegisterPrivateFont parses the font's name table through FontFamilyName and fills the map
 * that GdiFace reads. The map has no lock, so all calls belong on one thread.
 */
#include "PrivateFonts.h"

#include <windows.h>

#include <map>

namespace {

std::map<std::u16string, std::u16string>& Faces()
{
    static std::map<std::u16string, std::u16string> faces;
    return faces;
}

// Reads a big-endian number of up to four bytes: 01 02 gives 258. It checks no bounds, so callers
// must first make sure that the range lies inside data.
uint32_t Big(std::span<const uint8_t> data, size_t at, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = value << 8 | data[at + i];
    return value;
}

} // namespace

std::optional<std::u16string> FontFamilyName(std::span<const uint8_t> file)
{
    if (file.size() < 12)
        return std::nullopt;
    const uint32_t tables = Big(file, 4, 2);
    for (uint32_t t = 0; t < tables; ++t) {
        // Table records of 16 bytes follow a 12-byte header, so record 2 starts at 44.
        const size_t record = 12 + t * 16;
        if (record + 16 > file.size())
            return std::nullopt;
        if (Big(file, record, 4) != 0x6e616d65) // 'name'
            continue;
        const size_t table = Big(file, record + 8, 4);
        if (table + 6 > file.size())
            return std::nullopt;
        const uint32_t count = Big(file, table + 2, 2);
        const size_t strings = table + Big(file, table + 4, 2);
        std::optional<std::u16string> any;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t entry = table + 6 + i * 12;
            if (entry + 12 > file.size())
                break;
            const uint32_t platformId = Big(file, entry, 2);
            const uint32_t language = Big(file, entry + 4, 2);
            const uint32_t nameId = Big(file, entry + 6, 2);
            const size_t length = Big(file, entry + 8, 2);
            const size_t at = strings + Big(file, entry + 10, 2);
            // Platform 3 is Windows, whose names are big-endian UTF-16. An entry pointing past the
            // file's end is skipped and the search goes on.
            if (platformId != 3 || nameId != 1 || at + length > file.size())
                continue;
            std::u16string name;
            for (size_t c = 0; c + 1 < length; c += 2)
                name.push_back(static_cast<char16_t>(Big(file, at + c, 2)));
            // US English wins at once; otherwise the first family name found is returned after the
            // loop.
            if (language == 0x409)
                return name;
            if (!any)
                any = name;
        }
        return any;
    }
    return std::nullopt;
}

bool RegisterPrivateFont(std::span<const uint8_t> fontFile, const std::u16string& face)
{
    DWORD added = 0;
    // The handle is kept: the fonts stay until the process ends.
    const HANDLE handle = AddFontMemResourceEx(const_cast<uint8_t*>(fontFile.data()),
                                               static_cast<DWORD>(fontFile.size()), nullptr, &added);
    if (!handle || added == 0)
        return false;
    // A font without a readable family name still counts as registered; GdiFace then returns the
    // requested face unchanged.
    if (const auto family = FontFamilyName(fontFile))
        Faces()[face] = *family;
    return true;
}

std::u16string GdiFace(const std::u16string& face)
{
    const auto it = Faces().find(face);
    return it == Faces().end() ? face : it->second;
}

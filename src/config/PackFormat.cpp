/*
 * Turns a set of PNG images into one scrambled, self-checking block and back. BuildPack lays the
 * streams end to end, appends the table and hands the result to ScramblePack, which XORs it with
 * its own SHA-1 and puts that digest last. UnpackPack goes the other way: the digest at the end is
 * both the XOR key and the check, so it is split off first. PngStreamLength stands apart and
 * measures a stream by walking its chunks.
 */
#include "PackFormat.h"

#include "platform/Digest.h"
#include "platform/Exception.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace {

std::array<uint8_t, kPackDigestSize> Sha1(std::span<const uint8_t> data)
{
    static_assert(kPackDigestSize == std::tuple_size_v<platform::Sha1Bytes>);
    platform::Sha1Bytes digest{};
    if (!platform::Sha1(data, digest))
        throw platform::Exception("SHA-1 failed");
    return digest;
}

uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened before the shift: as a promoted int, a top byte of 0x80 or more would
    // reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t Be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

TEntry ReadEntry(const uint8_t* p)
{
    return {static_cast<int32_t>(Le32(p)), Le32(p + 4), static_cast<int32_t>(Le32(p + 8))};
}

void XorWithDigest(std::span<uint8_t> bytes, const uint8_t* digest)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= digest[i % kPackDigestSize];
}

} // namespace

bool UnpackPack(std::span<const uint8_t> stored, std::vector<uint8_t>& plain, std::vector<TEntry>& entries)
{
    plain.clear();
    entries.clear();
    if (stored.size() < kPackDigestSize + kPackEntrySize)
        return false;
    const size_t length = stored.size() - kPackDigestSize;
    const uint8_t* digest = stored.data() + length;
    plain.assign(stored.begin(), stored.begin() + static_cast<ptrdiff_t>(length));
    XorWithDigest(plain, digest);
    // The digest was taken over the plain bytes, so the XOR has to be undone before the hash can
    // match.
    const auto computed = Sha1(plain);
    if (!std::equal(computed.begin(), computed.end(), digest)) {
        plain.clear();
        return false;
    }

    // The table has no header: walk back from its end to the entry at offset 0, one step per
    // entry, and give up at the start of the buffer.
    size_t position = length - kPackEntrySize;
    for (;;) {
        entries.push_back(ReadEntry(plain.data() + position));
        if (entries.back().offset == 0)
            return true;
        // The position is unsigned, so this test comes before the subtraction: with 40 plain bytes
        // the walk reads at 28, 16 and 4, then stops.
        if (position < kPackEntrySize)
            break;
        position -= kPackEntrySize;
    }
    plain.clear();
    entries.clear();
    return false;
}

std::vector<uint8_t> ScramblePack(std::span<const uint8_t> plain)
{
    const auto digest = Sha1(plain);
    std::vector<uint8_t> stored(plain.begin(), plain.end());
    XorWithDigest(stored, digest.data());
    stored.insert(stored.end(), digest.begin(), digest.end());
    return stored;
}

std::vector<uint8_t> BuildPack(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& images)
{
    if (images.empty())
        throw platform::Exception("An image pack needs at least one image");
    std::vector<uint8_t> plain;
    std::vector<uint8_t> table;
    for (const auto& [id, png] : images) {
        if (png.empty())
            throw platform::Exception("Image " + std::to_string(id) + " is empty");
        Put32(table, static_cast<uint32_t>(id));
        Put32(table, 0);
        // The offset is the size before this image is appended: images of 100 and 50 bytes get 0
        // and 100, and the table then starts at 150.
        Put32(table, static_cast<uint32_t>(plain.size()));
        plain.insert(plain.end(), png.begin(), png.end());
        if (plain.size() + table.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            throw platform::Exception("The image pack would exceed 2 GiB");
    }
    plain.insert(plain.end(), table.begin(), table.end());
    return ScramblePack(plain);
}

size_t PngStreamLength(std::span<const uint8_t> data, size_t offset)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The offset is compared first, since the unsigned subtraction would wrap for one past the
    // end.
    if (offset > data.size() || data.size() - offset < sizeof kSignature ||
        std::memcmp(data.data() + offset, kSignature, sizeof kSignature) != 0)
        return 0;
    size_t position = offset + sizeof kSignature;
    while (data.size() - position >= 12) {
        // A chunk is length, type and CRC, 4 bytes each, plus its data. The sum is 64-bit so that
        // a length near 4 GiB cannot wrap to a small chunk.
        const uint64_t chunk = 12ull + Be32(data.data() + position);
        if (chunk > data.size() - position)
            return 0;
        const bool end = std::memcmp(data.data() + position + 4, "IEND", 4) == 0;
        position += static_cast<size_t>(chunk);
        if (end)
            return position - offset;
    }
    return 0;
}

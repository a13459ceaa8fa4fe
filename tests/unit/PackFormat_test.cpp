/*
 * Checks the image pack's builder and reader against each other and against tables laid out by
 * hand. BuildPack turns pairs of id and image into stored bytes, and UnpackPack gives back the
 * plain bytes and the entries, last one first. The plain form is the images end to end followed by
 * a table of 12-byte entries; the stored form adds a digest. The table carries no count, so the
 * reader walks back from the end until it meets an entry at offset zero. That is why several tests
 * write tables with PutEntry and seal them with ScramblePack.
 */
#include "config/PackFormat.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Images = std::vector<std::pair<int32_t, std::vector<uint8_t>>>;

// Not real PNG streams: the pack format does not look inside its images.
std::vector<uint8_t> Blob(uint8_t seed, size_t size)
{
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Appends one table entry of three 32-bit fields, each low byte first: id -1 becomes FF FF FF FF
// and offset 52 becomes 34 00 00 00.
void PutEntry(std::vector<uint8_t>& plain, int32_t id, uint32_t reserved, int32_t offset)
{
    for (uint32_t v : {static_cast<uint32_t>(id), reserved, static_cast<uint32_t>(offset)})
        for (int i = 0; i < 4; ++i)
            plain.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool Unpacks(const std::vector<uint8_t>& stored, std::vector<TEntry>* entries = nullptr)
{
    std::vector<uint8_t> plain;
    std::vector<TEntry> read;
    const bool ok = UnpackPack(stored, plain, read);
    if (entries)
        *entries = read;
    return ok;
}

// A minimal PNG stream: signature, IHDR, IEND.
std::vector<uint8_t> TinyPngStream()
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The chunk checksum here is just 1 2 3 4, so the length test passes only while
    // PngStreamLength does not verify checksums.
    const uint8_t ihdr[] = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 1, 2, 3, 4};
    const uint8_t iend[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    png.insert(png.end(), std::begin(ihdr), std::end(ihdr));
    png.insert(png.end(), std::begin(iend), std::end(iend));
    return png;
}

} // namespace

TEST(PackFormat, BuildsAPackTheReaderWalksFromItsLastEntry)
{
    const Images images = {{-1, Blob(1, 30)}, {50, Blob(2, 17)}, {50, Blob(3, 5)}, {150, Blob(4, 1)}};
    const auto stored = BuildPack(images);
    std::vector<uint8_t> plain;
    std::vector<TEntry> entries;
    ASSERT_TRUE(UnpackPack(stored, plain, entries));

    ASSERT_EQ(entries.size(), 4u);
    // The images take 30, 17, 5 and 1 bytes, so they start at 0, 30, 47 and 52, and the reader
    // lists them from the last back to the first. The id 50 is given twice and stays two entries.
    const int32_t expectedIds[] = {150, 50, 50, -1};
    const int32_t expectedOffsets[] = {52, 47, 30, 0};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].id, expectedIds[i]);
        EXPECT_EQ(entries[i].offset, expectedOffsets[i]);
    }
    EXPECT_EQ(stored.size(), 53 + 4 * kPackEntrySize + kPackDigestSize);
    EXPECT_TRUE(std::equal(images[1].second.begin(), images[1].second.end(), plain.begin() + 30));

    EXPECT_THROW(BuildPack({}), platform::Exception);
    EXPECT_THROW(BuildPack({{1, {}}}), platform::Exception);
}

TEST(PackFormat, AnySingleChangedByteFailsTheCheck)
{
    const auto stored = BuildPack({{-1, Blob(9, 40)}, {7, Blob(10, 25)}});
    ASSERT_TRUE(Unpacks(stored));
    for (size_t i = 0; i < stored.size(); ++i) {
        // Xor with a nonzero value is certain to change the byte, and the loop covers the digest's
        // own bytes as well as the content.
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            auto changed = stored;
            changed[i] ^= flip;
            EXPECT_FALSE(Unpacks(changed)) << "byte " << i << " xor " << int(flip);
        }
    }
}

TEST(PackFormat, PacksTooShortForOneEntryFail)
{
    for (size_t length = 0; length < kPackEntrySize; ++length) {
        const std::vector<uint8_t> plain(length, 0); // a digest that matches, so only the size is wrong
        EXPECT_FALSE(Unpacks(ScramblePack(plain))) << length;
    }
    // Stored sizes from 0 to 31 bytes, up to one short of the smallest pack: 12 for an entry and
    // 20 for the digest.
    for (size_t size = 0; size < kPackDigestSize + kPackEntrySize; ++size)
        EXPECT_FALSE(Unpacks(std::vector<uint8_t>(size, 0))) << size;

    // Exactly one entry and the digest: 32 bytes.
    std::vector<uint8_t> plain;
    PutEntry(plain, 3, 0, 0);
    std::vector<TEntry> entries;
    ASSERT_TRUE(Unpacks(ScramblePack(plain), &entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, 3);
}

TEST(PackFormat, TableWithoutAnEntryAtOffsetZeroFailsInsteadOfRunningOffTheStart)
{
    // No entry has offset zero, so the walk goes on into the padding: nothing, a part of an entry,
    // exactly one entry's length, and one byte more. The 0xEE filler cannot pass for a zero offset
    // either.
    for (size_t padding : {0u, 5u, 12u, 13u}) {
        std::vector<uint8_t> plain(padding, 0xEE);
        PutEntry(plain, 1, 0, 4);
        PutEntry(plain, 2, 0, 8);
        PutEntry(plain, 3, 0, -12);
        EXPECT_FALSE(Unpacks(ScramblePack(plain))) << padding;
    }
}

TEST(PackFormat, WalkStopsAtTheEntryAtOffsetZeroAndKeepsReservedUntouched)
{
    std::vector<uint8_t> plain(7, 0);
    PutEntry(plain, 99, 0, 5); // before the table's start: never read
    PutEntry(plain, -1, 0xDEADBEEF, 0);
    PutEntry(plain, 4, 0xFFFFFFFF, 3);
    std::vector<TEntry> entries;
    ASSERT_TRUE(Unpacks(ScramblePack(plain), &entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 4);
    EXPECT_EQ(entries[0].reserved, 0xFFFFFFFFu);
    EXPECT_EQ(entries[1].id, -1);
    EXPECT_EQ(entries[1].reserved, 0xDEADBEEFu);
}

TEST(PackFormat, PngStreamLengthEndsAtIend)
{
    std::vector<uint8_t> data = {1, 2, 3};
    const auto png = TinyPngStream();
    data.insert(data.end(), png.begin(), png.end());
    data.insert(data.end(), {9, 9, 9});
    EXPECT_EQ(PngStreamLength(data, 3), png.size());
    EXPECT_EQ(PngStreamLength(data, 0), 0u);
    EXPECT_EQ(PngStreamLength(data, data.size() + 5), 0u);
    // The span ends one byte before the end of IEND, so a stream cut there has no length at all.
    EXPECT_EQ(PngStreamLength(std::span(data).first(3 + png.size() - 1), 3), 0u);
}

// Splitting a bzip2 stream into its blocks as it arrives, and decoding each on its own.
#include "support/Bzip2Util.h"

#include "Bzip2Blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Bytes that never repeat their neighbour: the encoder's run-length step keeps their length, so
// the number of blocks follows from it.
std::string Noise(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(size, '\0');
    char previous = 0;
    for (char& c : s) {
        do
            c = static_cast<char>(random() % 5 == 0 ? random() : 'a' + random() % 4);
        while (c == previous);
        previous = c;
    }
    return s;
}

std::vector<Bzip2Piece> Split(const std::string& stream, size_t chunk, uint32_t& streamCrc, char& level)
{
    Bzip2Blocks blocks;
    std::vector<Bzip2Piece> pieces;
    Bzip2Piece piece;
    for (size_t pos = 0; pos < stream.size(); pos += chunk) {
        blocks.Add(stream.data() + pos, std::min(chunk, stream.size() - pos));
        while (blocks.Take(piece))
            pieces.push_back(piece);
    }
    EXPECT_TRUE(blocks.Finish());
    while (blocks.Take(piece))
        pieces.push_back(piece);
    streamCrc = blocks.StreamCrc();
    level = blocks.Level();
    return pieces;
}

struct Case
{
    const char* name;
    std::string content;
    int level;
    size_t blocks;      // the encoder's blocks
    bool chanceMarkers; // each block also holds the marker pattern
};

class Bzip2BlocksSplit : public ::testing::TestWithParam<std::tuple<Case, size_t>>
{
};

TEST_P(Bzip2BlocksSplit, GivesPiecesThatDecodeAloneOrJoinedToTheContent)
{
    const auto& [c, chunk] = GetParam();
    const std::string stream = Bzip2Compress(c.content, c.level);
    uint32_t streamCrc = 0;
    char level = 0;
    const std::vector<Bzip2Piece> pieces = Split(stream, chunk, streamCrc, level);
    EXPECT_EQ(level, static_cast<char>('0' + c.level));
    ASSERT_EQ(pieces.size(), c.chanceMarkers ? 2 * c.blocks : c.blocks);

    std::string whole;
    uint32_t combined = 0;
    for (size_t i = 0; i < pieces.size();) {
        std::string out;
        const bool alone = DecodeBzip2Stream(Bzip2PieceStream(level, {&pieces[i]}, pieces[i].crc), out);
        // A block cut at a pattern met by chance decodes only joined with the rest of it.
        EXPECT_EQ(alone, !c.chanceMarkers) << i;
        const size_t count = c.chanceMarkers ? 2 : 1;
        std::vector<const Bzip2Piece*> joined = {&pieces[i]};
        if (count == 2)
            joined.push_back(&pieces[i + 1]);
        ASSERT_TRUE(DecodeBzip2Stream(Bzip2PieceStream(level, joined, pieces[i].crc), out)) << i;
        whole += out;
        combined = CombineBzip2Crc(combined, pieces[i].crc);
        i += count;
    }
    EXPECT_EQ(whole, c.content);
    EXPECT_EQ(combined, streamCrc);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Bzip2BlocksSplit,
    ::testing::Combine(::testing::Values(Case{"OneBlock", Noise(50000, 1), 9, 1, false},
                                         Case{"FiveBlocks", Noise(450000, 2), 1, 5, false},
                                         Case{"ChanceMarkers", ChanceMarkerContent(250000, 3), 1, 3, true}),
                       // Chunks that end at every bit offset of markers and headers, and the whole.
                       ::testing::Values(size_t(1), size_t(3), size_t(4096), size_t(1) << 24)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    });

TEST(Bzip2Blocks, FindsTheEndOnlyWhereTheBytesEnd)
{
    const std::string stream = Bzip2Compress(Noise(1000, 4));
    for (const std::string& bytes : {stream + "x", stream.substr(0, stream.size() - 1)}) {
        Bzip2Blocks blocks;
        blocks.Add(bytes.data(), bytes.size());
        EXPECT_FALSE(blocks.Finish()) << bytes.size();
    }
}

} // namespace

// The system's MD5 and SHA-1 against the published test vectors, whole and fed in pieces.
#include "platform/Digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes each byte as two lower-case digits, high half first, so 0xd4 becomes "d4". The size is a
// template parameter because MD5 gives 16 bytes and SHA-1 gives 20.
template <size_t N>
std::string Hex(const std::array<uint8_t, N>& bytes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes)
        text += {kHex[b >> 4], kHex[b & 15]};
    return text;
}

// The input is a std::string so that its length travels with it; the digests are written as Hex
// returns them.
struct Vector
{
    std::string input;
    const char* md5;
    const char* sha1;
};

// The third input is 56 bytes long: with the padding byte and the 8-byte length it needs 65, one
// more than a 64-byte block, so the padding spills into a second block. The last one runs through
// thousands of blocks.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

} // namespace

TEST(Digest, MatchesTheTestVectorsWholeAndInPieces)
{
    for (const auto& v : kVectors) {
        platform::Md5Hash md5;
        platform::Md5Bytes whole{}, pieces{};
        ASSERT_TRUE(md5.Start());
        ASSERT_TRUE(md5.Add(v.input.data(), v.input.size()));
        ASSERT_TRUE(md5.Finish(whole));
        EXPECT_EQ(Hex(whole), v.md5) << v.input.size() << " bytes";

        // The same object again, fed 7 bytes at a time: Start drops nothing of the last digest.
        ASSERT_TRUE(md5.Start());
        // 7 does not divide the block size of 64, so pieces of the longest input straddle block
        // borders, and its last piece is a single byte. For the empty input the loop never runs,
        // and Finish directly follows Start.
        for (size_t at = 0; at < v.input.size(); at += 7)
            ASSERT_TRUE(md5.Add(v.input.data() + at, std::min<size_t>(7, v.input.size() - at)));
        ASSERT_TRUE(md5.Finish(pieces));
        EXPECT_EQ(Hex(pieces), v.md5) << v.input.size() << " bytes in pieces";

        platform::Sha1Bytes sha1{};
        ASSERT_TRUE(platform::Sha1({reinterpret_cast<const uint8_t*>(v.input.data()), v.input.size()}, sha1));
        EXPECT_EQ(Hex(sha1), v.sha1) << v.input.size() << " bytes";
    }
}

TEST(Digest, StartDropsADigestInProgress)
{
    platform::Md5Hash md5;
    platform::Md5Bytes digest{};
    ASSERT_TRUE(md5.Start());
    ASSERT_TRUE(md5.Add("left over", 9));
    // Starting again without Finish must discard the nine bytes already added, so the result is
    // the digest of "abc" alone.
    ASSERT_TRUE(md5.Start());
    ASSERT_TRUE(md5.Add("abc", 3));
    ASSERT_TRUE(md5.Finish(digest));
    EXPECT_EQ(Hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

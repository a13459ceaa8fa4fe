/*
 * Checks the File record, the ordering of paths in a FileSet, and the two converters between UTF-8
 * and UTF-16. The converters cut long text at 4,095 units or bytes and show a warning, which a
 * MessageRecorder catches. Their cases sit right at the limit, where a cut could fall inside a
 * character.
 */
#include "file_utils.h"
#include "platform/Text.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>

TEST(FileRecord, ReadsHashPairsInEitherCase)
{
    // Each pair of digits becomes one byte, so the 32 digits fill hash[0] to hash[15]; the second
    // pair, "ff" or "FF", is hash[1].
    File lower(false, false, u"a", "00ff10a0b1c2d3e4f5a6b7c8d9e0f1a2", 1, 0);
    File upper(false, false, u"a", "00FF10A0B1C2D3E4F5A6B7C8D9E0F1A2", 1, 0);
    EXPECT_EQ(lower.hash, upper.hash);
    EXPECT_EQ(lower.hash[0], 0x00);
    EXPECT_EQ(lower.hash[1], 0xFF);
    EXPECT_EQ(lower.hash[2], 0x10);
    EXPECT_EQ(lower.hash[15], 0xA2);
}

TEST(FileRecord, DefaultIsTheEndMarker)
{
    File f;
    EXPECT_TRUE(f.path.empty());
    EXPECT_EQ(f.size, 0);
    EXPECT_EQ(f.timestamp, 0.0);
    EXPECT_FALSE(f.critical || f.once);
}

TEST(PathOrder, IgnoresCaseButNotLetters)
{
    FilePathLess less;
    File a(false, false, u"Data\\Music.ogg", "", 1, 0);
    File b(false, false, u"data\\music.OGG", "", 1, 0);
    File c(false, false, u"data\\naive.txt", "", 1, 0);
    File d(false, false, u"data\\na\u00efve.txt", "", 1, 0);
    // Neither path being less than the other is how an ordered set recognises equal keys, so this
    // pair of checks is what makes a and b the same path.
    EXPECT_FALSE(less(a, b));
    EXPECT_FALSE(less(b, a));
    EXPECT_TRUE(less(a, c));
    // Which of the two comes first is left open; only their being different matters.
    EXPECT_TRUE(less(c, d) || less(d, c)) << "an accent makes another path";

    FileSet set{a, b, c, d};
    // Four records go in and three remain, because b is dropped as a duplicate of a.
    EXPECT_EQ(set.size(), 3u);
}

struct Conversion
{
    size_t repeat;       // how often the character is repeated
    std::u16string ch;   // the character
    size_t expectedSize; // UTF-16 units for Utf8ToWide, bytes for WideToUtf8
    bool warned;
};

std::u16string Repeat(const std::u16string& ch, size_t n)
{
    std::u16string s;
    for (size_t i = 0; i < n; ++i)
        s += ch;
    return s;
}

TEST(TextConverters, Utf8ToWideCutsAtTheLimitWithoutSplittingAPair)
{
    // The warning starts at exactly 4,095 units, although such a text still comes back whole.
    // 2,048 emoji make 4,096 units; a cut at 4,095 would keep half a pair, so the result ends at
    // 4,094.
    const Conversion cases[] = {
        {4094, u"a", 4094, false},
        {4095, u"a", 4095, true},
        {5000, u"a", 4095, true},
        {2047, u"\U0001F600", 4094, false},
        {2048, u"\U0001F600", 4094, true},
    };
    for (const auto& c : cases) {
        MessageRecorder recorder;
        // The long text goes through platform::ToUtf8 because WideToUtf8 would itself cut it and
        // add a warning of its own.
        std::u16string result = Utf8ToWide(WideToUtf8(u"") + platform::ToUtf8(Repeat(c.ch, c.repeat)));
        EXPECT_EQ(result.size(), c.expectedSize) << c.repeat;
        auto messages = recorder.Messages();
        EXPECT_EQ(messages.size(), c.warned ? 1u : 0u) << c.repeat;
        if (c.warned && !messages.empty()) {
            EXPECT_EQ(messages[0].caption, "Warning");
            EXPECT_EQ(messages[0].icon, platform::MsgIcon::Warning);
            EXPECT_EQ(messages[0].text.rfind("Too long: \"", 0), 0u);
            EXPECT_EQ(messages[0].text.back(), '"');
        }
    }
}

TEST(TextConverters, WideToUtf8CutsAtTheLimitWithoutSplittingACharacter)
{
    // The limit counts bytes, not characters: 1,400 characters of three bytes make 4,200 bytes, of
    // which 1,365 * 3 = 4,095 are kept.
    const Conversion cases[] = {
        {4094, u"a", 4094, false},
        {4095, u"a", 4095, true},
        {2047, u"\u00e9", 4094, false},
        {2048, u"\u00e9", 4094, true}, // 4,096 bytes: the 4,095th would split the last kept character
        {1400, u"\u20ac", 4095, true}, // three-byte characters: 1,365 of them fit exactly
    };
    for (const auto& c : cases) {
        // A new recorder for each case starts the message count at zero again.
        MessageRecorder recorder;
        std::string result = WideToUtf8(Repeat(c.ch, c.repeat));
        EXPECT_EQ(result.size(), c.expectedSize) << c.repeat;
        EXPECT_EQ(platform::ToUtf8(platform::FromUtf8(result)), result) << "cut inside a character";
        EXPECT_EQ(recorder.Messages().size(), c.warned ? 1u : 0u) << c.repeat;
    }
}

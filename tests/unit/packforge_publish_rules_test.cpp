// The rules `packforge publish` applies to names: patterns, publishable names, timestamps.
#include "PublishManifest.h"
#include "PublishObject.h"
#include "PublishTree.h"

#include <gtest/gtest.h>

namespace {

using packforge::GlobMatch;

TEST(PublishPattern, MatchesTheWholeRelativePathLikeFnmatch)
{
    // Each row is judged by itself, and the failure text prints pattern and path, so a failing row
    // can be told from the others.
    struct Case
    {
        const char* pattern;
        const char* path;
        bool match;
    };
    // In "data/[]].pak" the first "]" right after "[" is a member of the set and the second closes
    // it, so the set matches "]". The pair "a*b*c" needs the final "c" at the very end: "axxbyyc"
    // has it, "axxbyy" does not.
    const Case cases[] = {
        {"*.exe", "game.exe", true},
        {"*.exe", "bin/game.exe", true}, // "*" runs across folders
        {"*.exe", "bin/game.exe.bak", false},
        {"bin/*", "bin/sub/x", true},
        {"bin/*", "binary/x", false},
        {"bin\\*.dll", "bin/a.dll", true}, // "\" is read as "/"
        {"data/?.pak", "data/1.pak", true},
        {"data/?.pak", "data/10.pak", false},
        {"data/[0-9].pak", "data/7.pak", true},
        {"data/[!0-9].pak", "data/7.pak", false},
        {"data/[!0-9].pak", "data/x.pak", true},
        {"data/[]].pak", "data/].pak", true},
        {"data/[ab", "data/[ab", true},                                      // an unclosed set is plain text
        {"\xC3\xA9t\xC3\xA9/?.txt", "\xC3\xA9t\xC3\xA9/\xC3\xA0.txt", true}, // "?" is one character, not one byte
        {"Config.ini", "config.ini", false},
        {"*", "", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"config/settings.ini", "config/settings.ini", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobMatch(c.pattern, c.path), c.match) << c.pattern << " on " << c.path;
}

TEST(PublishNames, RefusesWhatTheManifestTheBatchListOrTheServerCannotCarry)
{
    // An empty reason means the name can be published; letters beyond ASCII and spaces are no
    // obstacle.
    EXPECT_EQ(packforge::UnpublishableReason("data/Ünïcödé name.dat"), "");
    // In the last name the byte C3 opens a two-byte character, but "(" cannot continue it, so the
    // name is not valid UTF-8.
    for (const char* path : {"a\\b", "a*b", "c:x", "tab\there", "bad\xC3(utf8"})
        EXPECT_NE(packforge::UnpublishableReason(path), "") << path;
    // These two lines pin the length limit from both sides: 4091 bytes are refused, 4090 pass.
    EXPECT_NE(packforge::UnpublishableReason(std::string(4091, 'a')), "");
    EXPECT_EQ(packforge::UnpublishableReason(std::string(4090, 'a')), "");
}

TEST(PublishNames, FoldsCaseBeyondAscii)
{
    EXPECT_EQ(packforge::CaseFolded("Data/ÄÖ.TXT"), packforge::CaseFolded("data/äö.txt"));
    // Guards against a folding that makes different names equal, which the line above would not
    // notice.
    EXPECT_NE(packforge::CaseFolded("data/a.txt"), packforge::CaseFolded("data/b.txt"));
}

TEST(PublishTimestamp, WritesTheBitPatternOfTheDoubleAndReadsItBack)
{
    // 1.0 has the biased exponent 3FF and an empty fraction, hence 3FF followed by thirteen zeros;
    // 0.5 is one exponent lower, 3FE.
    EXPECT_EQ(packforge::TimestampText(1.0), "3FF0000000000000");
    EXPECT_EQ(packforge::TimestampText(0.5), "3FE0000000000000");
    double t = 0;
    // Lower-case digits are read, while the text written back is upper-case.
    ASSERT_TRUE(packforge::ParseTimestampText("41dac880d3362738", t));
    EXPECT_EQ(packforge::TimestampText(t), "41DAC880D3362738");
    EXPECT_TRUE(packforge::ParseTimestampText("0", t));
    // t still held the time parsed above, so a zero here shows that the short text "0" was stored
    // and not just accepted.
    EXPECT_EQ(t, 0.0);
    // Not numbers, too long, or not a finite time (infinities and NaNs).
    for (const char* bad : {"", "xyz", "41DAC880D33627381", "7FF0000000000000", "fff0000000000000", "7FF8000000000000"})
        EXPECT_FALSE(packforge::ParseTimestampText(bad, t)) << bad;
}

TEST(PublishObject, NamesTheFileItCannotRead)
{
    packforge::Md5Digest digest{};
    std::string error;
    EXPECT_FALSE(packforge::HashFile("/nonexistent/game/file.bin", digest, error));
    // Searching backwards from position 0 is a prefix test. The reason after the colon is left
    // open, since its wording comes from the system.
    EXPECT_EQ(error.rfind("cannot read /nonexistent/game/file.bin: ", 0), 0u) << error;
}

} // namespace

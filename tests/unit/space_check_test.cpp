// What a run needs on disk before it writes, and how the box gives the figures.
#include "Notices.h"
#include "SpaceCheck.h"
#include "file_utils.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One row of the table: the files to fetch, the lengths already on disk, the disk's block size and
// the bytes expected from SpaceNeeded.
struct NeedCase
{
    const char* name;
    // The braces give target, length and the object's size in that order; the size stands in only
    // where the length is -1.
    std::vector<PlannedFile> files;
    std::map<std::u16string, int64_t> onDisk; // what stands at the targets now
    uint64_t block;
    uint64_t need;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of a dump of its bytes.
void PrintTo(const NeedCase& c, std::ostream* out)
{
    *out << c.name;
}

class SpaceNeededFor : public ::testing::TestWithParam<NeedCase>
{
};

TEST_P(SpaceNeededFor, CountsGrowthPlusTheLargestTemporaryBesideItsOldFile)
{
    const NeedCase& c = GetParam();
    // A target that is not there gives -1, which keeps it apart from an existing file of length 0.
    const auto oldLength = [&c](const std::u16string& path) {
        const auto it = c.onDisk.find(path);
        return it == c.onDisk.end() ? int64_t{-1} : it->second;
    };
    EXPECT_EQ(SpaceNeeded(c.files, c.block, oldLength), c.need);
}

// In the growth case a and b grow by 100 and 1000, while c shrinks and earns no credit. Beyond
// that growth the temporaries would take 400, 2000 and 100, and only the largest is added: 3100.
// With blocks of 4096, lengths 1, 4097 and 0 take one, two and no blocks.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpaceNeededFor,
    ::testing::Values(
        NeedCase{"NewFilesTakeTheirLengths", {{u"a", 1000, 10}, {u"b", 24, 5}}, {}, 1, 1024},
        NeedCase{"EachFileTakesWholeBlocks", {{u"a", 1, 1}, {u"b", 4097, 9}, {u"c", 0, 20}}, {}, 4096, 4096 * 3},
        // The new b.pak is written whole beside the old one before it takes its place.
        NeedCase{"AReplacedFileNeedsRoomForItsTemporaryCopy", {{u"b.pak", 800, 10}}, {{u"b.pak", 1000}}, 1, 800},
        NeedCase{"GrowthOfEveryFileAndOnlyTheLargestTemporary",
                 {{u"a", 500, 1}, {u"b", 3000, 1}, {u"c", 100, 1}},
                 {{u"a", 400}, {u"b", 2000}, {u"c", 900}},
                 1,
                 100 + 1000 + 2000},
        NeedCase{"ALengthTheListDoesNotGiveIsTheObjectsSize", {{u"a", -1, 700}}, {}, 1, 700},
        NeedCase{"NothingListedNeedsNothing", {}, {{u"a", 5}}, 4096, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpaceCheck, PlansTheEntriesWithASizeUpToTheEndMarker)
{
    // The third entry stays as constructed and serves as the end marker.
    std::vector<File> list(3);
    list[0].path = u"data\\big.pak";
    list[0].size = 10;
    list[0].length = 30;
    list[1].path = u"skipped.txt"; // in place already: size 0
    const std::vector<PlannedFile> planned = PlannedFiles(list);
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].target, u"data\\big.pak");
    EXPECT_EQ(planned[0].length, 30);
    EXPECT_EQ(planned[0].size, 10);
}

TEST(SpaceCheck, SizesRoundSoThatANeedThatDoesNotFitNeverLooksAsIfItDid)
{
    struct Case
    {
        uint64_t bytes;
        const char* up;
        const char* down;
    };
    const Case cases[] = {
        {0, "0 bytes", "0 bytes"},        {999, "999 bytes", "999 bytes"},    {1500, "2 KB", "1 KB"},
        {12340000, "12.4 MB", "12.3 MB"}, {1000000000, "1.00 GB", "1.00 GB"}, {2147483648ull, "2.15 GB", "2.14 GB"},
    };
    // True rounds up, as for a need, and false rounds down, as for free space: 1500 gives 2 KB or
    // 1 KB. An exact figure such as 1000000000 reads the same both ways.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ToUtf8(DiskSizeText(c.bytes, true)), c.up) << c.bytes;
        EXPECT_EQ(platform::ToUtf8(DiskSizeText(c.bytes, false)), c.down) << c.bytes;
    }
}

TEST(SpaceCheck, FillsBothFiguresInOnePassInTheTranslatorsOrder)
{
    EXPECT_EQ(FillNotice(u"needs %1, has %2", u"5 MB", u"1 MB"), u"needs 5 MB, has 1 MB");
    EXPECT_EQ(FillNotice(u"%2 free of %1 needed", u"5 MB", u"1 MB"), u"1 MB free of 5 MB needed");
    // A "%2" that arrives inside a figure is text and must not be filled in again.
    EXPECT_EQ(FillNotice(u"%1 and %2", u"%2", u"x"), u"%2 and x");
    EXPECT_EQ(FillNotice(u"100%", u"a", u"b"), u"100%");
}

} // namespace

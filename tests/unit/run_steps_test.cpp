// The run's steps that need no server: ordering the list, the newest timestamp, folders, the
// compressed name list, and a download with nothing to fetch.
#include "platform/Text.h"
#include "support/EngineRig.h"
#include "support/TempTree.h"
#include "support/os/ErrorCodes.h"

#include "BatchDownload.h"
#include "DownloaderThread.h"
#include "FileList.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int64_t MiB = 1 << 20;

// Sets only the fields these steps look at; the others keep the defaults of File.
File Sized(const char* name, int64_t size, double timestamp = 0)
{
    File f;
    f.path = platform::FromUtf8(name);
    f.size = size;
    f.timestamp = timestamp;
    return f;
}

// An entry with an empty path is the list's end marker and shows as "<end>", so the comparisons
// also check that it stays last.
std::vector<std::string> Names(const std::vector<File>& list)
{
    std::vector<std::string> out;
    for (const File& f : list)
        out.push_back(f.path.empty() ? "<end>" : platform::ToUtf8(f.path));
    return out;
}

// Big files move to the front by swapping places with the entry there, so big files keep their
// order but small ones need not. The limit itself does not count as big.
TEST(MoveBigFilesFirst, PutsFilesAboveNineMebibytesFirstByExchange)
{
    struct Case
    {
        std::vector<File> list;
        std::vector<std::string> expected;
    };
    // In the first list, 10M changes places with 1, giving 10M, 1, 2, 20M; then 20M changes places
    // with 1, which gives 10M, 20M, 2, 1. The last case is a list without even an end marker.
    const Case cases[] = {
        {{Sized("1", 1), Sized("10M", 10 * MiB), Sized("2", 2), Sized("20M", 20 * MiB), File()},
         {"10M", "20M", "2", "1", "<end>"}},
        {{Sized("a", 1), Sized("b", 2), File()}, {"a", "b", "<end>"}},
        {{Sized("exactly9M", 9 * MiB), Sized("big", 9 * MiB + 1), File()}, {"big", "exactly9M", "<end>"}},
        {{Sized("big1", 30 * MiB), Sized("big2", 10 * MiB), Sized("s", 1), File()}, {"big1", "big2", "s", "<end>"}},
        {{}, {}},
    };
    // Taken by value because the function reorders the list in place and the cases are const.
    for (Case c : cases) {
        MoveBigFilesFirst(c.list);
        EXPECT_EQ(Names(c.list), c.expected);
    }
}

TEST(NewestTimestamp, IsTheGreatestWithTheEndMarkerTakingPart)
{
    // Only a list with no entries at all gives no value; the end marker alone would already count
    // as 0.
    EXPECT_FALSE(NewestTimestamp({}).has_value());
    EXPECT_EQ(NewestTimestamp({Sized("a", 1, 3.0), Sized("b", 1, 7.5), Sized("c", 1, 7.0), File()}), 7.5);
    // Negative timestamps lose against the end marker's 0.
    EXPECT_EQ(NewestTimestamp({Sized("a", 1, -3.0), File()}), 0.0);
}

TEST(CompressText, GivesOneBzip2StreamOfTheText)
{
    // The empty text must still give a complete stream with its header.
    for (const std::string& text :
         {std::string(), std::string("data\\a.dat.bz2*b.txt.bz2"), std::string(300000, 'x')}) {
        const std::string packed = CompressText(text, text.size(), 9, 0, 0);
        ASSERT_EQ(packed.compare(0, 3, "BZh"), 0);
        // One byte more than the text, so the buffer is not empty for an empty text and a result
        // longer by one byte shows up in the comparison.
        std::string unpacked(text.size() + 1, '\0');
        // In and out: the room in the buffer before the call, the bytes written after it.
        unsigned length = static_cast<unsigned>(unpacked.size());
        ASSERT_EQ(BZ2_bzBuffToBuffDecompress(unpacked.data(), &length, const_cast<char*>(packed.data()),
                                             static_cast<unsigned>(packed.size()), 0, 0),
                  BZ_OK);
        unpacked.resize(length);
        EXPECT_EQ(unpacked, text);
    }
}

TEST(CreateFolders, CreatesEveryLevelAndRefusesWhatLeavesTheInstallation)
{
    // The working directory is one level below the tree's root, so "..\blocked" names the file
    // made here and "..\..\outside" a place beside the tree itself.
    TempTree tree(std::map<std::string, std::string>{{"blocked", "a file where a folder is wanted"}});
    fs::create_directory(tree.Path() / "inst");
    ScopedCurrentDir cwd(tree.Path() / "inst");
    MessageRecorder messages;
    // Only the part before the last separator is a folder: "top.txt" needs none, and "a\b" already
    // exists by the second entry, which must pass without a message.
    CreateFolders({Sized("a\\b\\c\\file.txt", 1), Sized("a\\b\\other.txt", 1), Sized("top.txt", 1),
                   Sized("ü\\é.txt", 1), Sized("..\\..\\outside\\x.txt", 1), Sized("..\\blocked\\x.txt", 1), File()});
    EXPECT_TRUE(fs::is_directory(tree.Path() / "inst/a/b/c"));
    EXPECT_TRUE(fs::is_directory(tree.Path() / fs::u8path("inst/ü")));
    EXPECT_FALSE(fs::exists(tree.Path().parent_path() / "outside"));
    // One message for each of the two paths that climb out. "..\blocked" must be refused for where
    // it leads, not reported as a file in the way.
    ASSERT_EQ(messages.Messages().size(), 2u);
    // rfind with position 0 matches only at the start of the text, so this is a prefix test; the
    // rest names the path.
    for (const auto& m : messages.Messages())
        EXPECT_EQ(m.text.rfind("Refused to create a folder outside the installation folder: ..\\", 0), 0u);

    // A file in the way: the folder's name and the error code.
    messages.Clear();
    // The file takes the name of the folder that the next list needs, so creating the folder has
    // to fail.
    tree.Write("inst/f", "file");
    CreateFolders({Sized("f\\x.txt", 1), File()});
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "f");
    EXPECT_EQ(messages.Messages()[0].caption, std::to_string(os::AlreadyExistsError()));
}

TEST(DownloadFiles, WithNothingToFetchShowsAllUpToDateAndSendsNothing)
{
    TempTree tree;
    ScopedCurrentDir cwd(tree.Path());
    // Nothing listens at this address: any request would fail the download.
    EngineRig rig(u"http://127.0.0.1:9/");
    // The list is empty, without even an end marker.
    std::vector<File> list;
    EXPECT_TRUE(rig.DownloadFiles(list));
    EXPECT_FALSE(rig.Receiver().HashMismatch());
    // Success has to be shown as well as returned: the status reads as up to date, with no message
    // box and no taskbar event.
    EXPECT_EQ(rig.status.tag, 7);
    EXPECT_EQ(rig.status.caption, u"All files are up to date");
    EXPECT_TRUE(rig.messages.Messages().empty());
    EXPECT_TRUE(rig.log.With("taskbar.").empty());
}

} // namespace

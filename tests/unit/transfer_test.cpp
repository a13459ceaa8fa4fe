// The streaming receiver fed directly, as the transfer library would, in chunks of chosen sizes.
#include "platform/Text.h"
#include "support/Bzip2Util.h"
#include "support/EngineRig.h"
#include "support/TempTree.h"
#include "support/os/ErrorCodes.h"

#include "LocalHash.h"
#include "ObjectAddress.h"
#include "Receiver.h"
#include "StatusTexts.h"
#include "platform/Clock.h"
#include "platform/Process.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Sets up a FileReceiver in a temporary installation folder. A test calls Expect with the entries
// to fetch, passes a body to Feed, and then looks at the files, the message boxes and the window.
class Receiver : public ::testing::Test
{
protected:
    TempTree tree;
    // Declared after tree and so destroyed before it: the process leaves the folder before the
    // tree is removed.
    ScopedCurrentDir cwd{tree.Path()};
    EngineRig rig;
    // The receiver walks this array by pointer from Begin on, so it must not be resized while a
    // transfer is being fed. Single entries may still be edited in place.
    std::vector<File> list;

    FileReceiver& R() { return rig.Receiver(); }
    int64_t toFetch = 0;

    // Sets the list (the end marker is added) and the state a download starts from.
    void Expect(std::vector<File> entries)
    {
        // The end marker has size 0 and so adds nothing to the sum. It gives the receiver an entry
        // to stop on after the last file.
        list = std::move(entries);
        list.push_back(File());
        toFetch = 0;
        for (const File& f : list)
            toFetch += f.size;
        R().Begin(list.data(), toFetch);
        rig.Report().StartSampling();
    }

    // Feeds body in chunks of chunkSize; returns false at the first chunk that was refused.
    bool Feed(const std::string& body, size_t chunkSize = 16384)
    {
        // An empty body makes no call at all and counts as accepted.
        for (size_t pos = 0; pos < body.size(); pos += chunkSize) {
            const size_t n = std::min(chunkSize, body.size() - pos);
            // Each chunk is a copy holding just its n bytes, so nothing of the next chunk lies
            // behind it.
            std::string chunk = body.substr(pos, n);
            // Any count other than n means refused. The rest of the body is then dropped, as a
            // transfer would stop there.
            if (R().WriteFileData(chunk.data(), n) != n) {
                // Both ways out wait for the reporter, so callers can check captions and bars at
                // once.
                rig.Report().Wait();
                return false;
            }
        }
        rig.Report().Wait();
        return true;
    }

    // Position of the current entry in list; after a complete body it equals the number of entries
    // without the end marker.
    size_t Index() { return static_cast<size_t>(R().currentFile - list.data()); }
};

// Runs the same test once for each chunk size.
class ReceiverChunks : public Receiver, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(ReceiverChunks, SplitsOneBodyIntoItsObjectsWhereverTheChunksEnd)
{
    // Even empty content compresses to a short bzip2 stream, so b has a size above 0 and takes its
    // place in the body, unlike an entry that is skipped.
    const std::string a = MostlyLetters(200000, 1), b = "", c = MostlyLetters(70000, 3);
    Expect({EntryFor(u"a.bin", a), EntryFor(u"dir\\b.txt", b), EntryFor(u"dir\\c d é.bin", c)});
    fs::create_directory(tree.Path() / "dir");

    // At one byte a call no chunk holds data of two objects. With 1 << 24 both borders fall inside
    // a single call, and the receiver has to go on with the remainder of the chunk for the next
    // file.
    ASSERT_TRUE(Feed(Bzip2(a) + Bzip2(b) + Bzip2(c), GetParam()));

    EXPECT_EQ(tree.Read("a.bin"), a);
    EXPECT_EQ(tree.Read("dir/b.txt"), b);
    EXPECT_EQ(tree.Read("dir/c d é.bin"), c);
    EXPECT_EQ(Index(), 3u); // on the end marker
    EXPECT_FALSE(R().OutputOpen());
    EXPECT_FALSE(R().HashMismatch());
    EXPECT_TRUE(rig.messages.Messages().empty());
    // Received counts compressed bytes, the same unit as the entries' sizes.
    EXPECT_EQ(R().Received(), toFetch);
}

// One byte at a time, a few bytes, a typical transfer chunk, and the whole body in one call.
INSTANTIATE_TEST_SUITE_P(ChunkSizes, ReceiverChunks, ::testing::Values(1, 7, 16384, 1 << 24));

TEST_F(Receiver, SkipsEntriesWithoutSizeAndReportsEachFileAsItStarts)
{
    const std::string a = "first", c = "third";
    File skipped = EntryFor(u"skipped.txt", "x");
    // Size 0 means there is nothing to fetch, so the body below has no object for this entry.
    skipped.size = 0;
    Expect({EntryFor(u"a.txt", a), skipped, EntryFor(u"c.txt", c)});

    ASSERT_TRUE(Feed(Bzip2(a) + Bzip2(c)));

    EXPECT_EQ(tree.Read("c.txt"), c);
    EXPECT_FALSE(tree.Exists("skipped.txt"));
    EXPECT_EQ(rig.status.tag, -4);
    EXPECT_TRUE(rig.transfer.visible);
    EXPECT_TRUE(rig.speed.visible);
    const auto captions = rig.log.With("status.caption=");
    // The files' lines in the order the files started; a line replaced within one frame is not drawn.
    const std::vector<std::string> started = {"status.caption=Downloading a.txt", "status.caption=Downloading c.txt"};
    ASSERT_FALSE(captions.empty());
    // std::includes needs sorted ranges, and a.txt before c.txt provides that. It accepts a
    // missing first line but no line that was never sent.
    EXPECT_TRUE(std::includes(started.begin(), started.end(), captions.begin(), captions.end()));
    EXPECT_EQ(captions.back(), started.back());
    // The file bar is scaled to the compressed size, and the first file sets it first.
    EXPECT_EQ(rig.log.With("file.max=").front(), "file.max=" + std::to_string(list[0].size));
    EXPECT_EQ(rig.totalBar.position, R().Received());
    // Two tiny objects round to 0 MB, yet the percentage comes from the exact byte counts.
    EXPECT_EQ(rig.transfer.caption, u"0 MB of 0 MB (100%)");
}

// The text stands where the object of b.bin should begin, so the receiver has to tell the two
// apart in the middle of a chunk.
TEST_F(Receiver, KeepsATextReplyForTheCallerWithoutAMessage)
{
    const std::string a = MostlyLetters(5000, 4);
    Expect({EntryFor(u"a.bin", a), EntryFor(u"b.bin", "b")});
    const std::string text = "Missing b.bin.bz2";

    // The first object, then the text, in one chunk.
    std::string body = Bzip2(a) + text;
    EXPECT_FALSE(Feed(body, body.size()));

    EXPECT_EQ(R().TextReply(), true);
    EXPECT_TRUE(rig.messages.Messages().empty());
    // The message is the whole refused chunk, including the compressed object before the text.
    EXPECT_EQ(R().ServerMessage(), platform::FromAnsi(body));
    EXPECT_EQ(tree.Read("a.bin"), a);
    // a.bin is complete and in place, so the current entry is already b.bin.
    EXPECT_EQ(Index(), 1u);
    // The next file stays open for a repeated request, and what came before the text is counted.
    EXPECT_TRUE(R().OutputOpen());
    // Only the first object counts: the length of the body less that of the text.
    EXPECT_EQ(R().Received(), static_cast<int64_t>(body.size() - text.size()));

    // The repeat carries on with the same entry.
    ASSERT_TRUE(Feed(Bzip2("b")));
    EXPECT_EQ(tree.Read("b.bin"), "b");
    EXPECT_EQ(Index(), 2u);
}

// The whole reply is text, so nothing counts as received. The real object follows without a new
// Begin, so the receiver must be ready to decode from the start again.
TEST_F(Receiver, ATextReplyBeforeAnyDataLetsTheRepeatStartTheFirstFileAfresh)
{
    Expect({EntryFor(u"a.txt", "aaa")});
    EXPECT_FALSE(Feed("Missing a.txt.bz2"));
    EXPECT_EQ(R().Received(), 0);
    EXPECT_EQ(R().ServerMessage(), u"Missing a.txt.bz2");

    ASSERT_TRUE(Feed(Bzip2("aaa")));
    EXPECT_EQ(tree.Read("a.txt"), "aaa");
    EXPECT_TRUE(rig.messages.Messages().empty());
}

TEST_F(Receiver, ReportsAMismatchingFileAndGoesOnWithTheNext)
{
    // Its hash belongs to "expected", while the body will bring "something else".
    File wrong = EntryFor(u"a.txt", "expected");
    Expect({wrong, EntryFor(u"b.txt", "b")});
    const std::string sent = "something else";
    // The size is matched to what is sent, so that only the hash is wrong. The edit reaches the
    // receiver because it reads the list in place.
    list[0].size = static_cast<int64_t>(Bzip2(sent).size());

    // Feed returns true: a wrong hash is reported in a box, but the chunk is accepted and b.txt
    // still arrives.
    ASSERT_TRUE(Feed(Bzip2(sent) + Bzip2("b")));

    EXPECT_TRUE(R().HashMismatch());
    ASSERT_EQ(rig.messages.Messages().size(), 1u);
    EXPECT_EQ(rig.Texts()[0], "Hashes mismatch!");
    EXPECT_EQ(rig.Captions()[0], "a.txt");
    EXPECT_EQ(rig.messages.Messages()[0].icon, platform::MsgIcon::Error);
    EXPECT_FALSE(tree.Exists("a.txt")); // never put in place
    EXPECT_EQ(tree.Read("b.txt"), "b");
}

// A body the decoder has to reject, with the caption of the box that reports it.
struct BadBody
{
    const char* name;
    std::string body;
    const char* caption;
};

class ReceiverBadBody : public Receiver, public ::testing::WithParamInterface<BadBody>
{
};

// A decoder error refuses the chunk, shows exactly one box and leaves no output open, in contrast
// to a text reply, after which the file stays open for a repeat.
TEST_P(ReceiverBadBody, StopsWithTheDecoderErrorAndClosesTheFile)
{
    Expect({EntryFor(u"a.bin", MostlyLetters(100000, 5))});
    EXPECT_FALSE(Feed(GetParam().body));
    ASSERT_EQ(rig.messages.Messages().size(), 1u);
    EXPECT_EQ(rig.Captions()[0], GetParam().caption);
    EXPECT_EQ(rig.messages.Messages()[0].icon, platform::MsgIcon::None);
    EXPECT_FALSE(R().OutputOpen());
}

// Builds a bzip2 stream that starts well and fails later, in its block data.
std::string Corrupted()
{
    std::string body = Bzip2(MostlyLetters(100000, 5));
    // Inverts 100 bytes well behind the stream header, so decoding starts normally and then ends
    // in BZ_DATA_ERROR, which is -4 in bzlib.
    for (size_t i = 100; i < 200; ++i)
        body[i] = static_cast<char>(~body[i]);
    return body;
}

// The names become parts of the test names, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Bodies, ReceiverBadBody,
                         ::testing::Values(BadBody{"CorruptBlock", Corrupted(), "BZ_Error: -4"},
                                           // Data after the last listed object meets the ended stream.
                                           BadBody{"TrailingData", Bzip2(MostlyLetters(100000, 5)) + "BZh91AY",
                                                   "BZ_Error: -2"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Receiver, ATruncatedObjectLeavesTheEntryOpenForTheCallerToJudge)
{
    const std::string a = MostlyLetters(300000, 6);
    Expect({EntryFor(u"a.bin", a)});
    const std::string body = Bzip2(a);
    // Half a stream is no error for the decoder, which simply waits for more input, so each chunk
    // is accepted.
    ASSERT_TRUE(Feed(body.substr(0, body.size() / 2)));
    EXPECT_EQ(Index(), 0u);
    // An open output and an index still on the entry are how a caller sees that the transfer ended
    // early.
    EXPECT_TRUE(R().OutputOpen());
    EXPECT_TRUE(rig.messages.Messages().empty());
}

TEST_F(Receiver, WritesTheLaunchersOwnFileBesideItOnlyForTheExactName)
{
    // Makes Launcher.exe the name of the running program; the file itself is never created in the
    // tree.
    platform::OverrideExecutablePath((tree.Path() / "Launcher.exe").u16string());
    struct Case
    {
        std::u16string path;
        const char* written;
    };
    // The comparison respects case: Launcher.exe is written as Launcher.exe.new, while
    // launcher.exe counts as an ordinary file.
    for (const Case& c : {Case{u"Launcher.exe", "Launcher.exe.new"}, Case{u"launcher.exe", "launcher.exe"}}) {
        Expect({EntryFor(c.path, "new launcher")});
        ASSERT_TRUE(Feed(Bzip2("new launcher")));
        EXPECT_EQ(tree.Read(c.written), "new launcher") << c.written;
        // Clears the way for the last check: on a file system that ignores case, a launcher.exe
        // left here would be found as Launcher.exe.
        fs::remove(tree.Path() / c.written);
    }
    EXPECT_FALSE(tree.Exists("Launcher.exe"));
    platform::OverrideExecutablePath(u"");
}

TEST_F(Receiver, RefusesAPathOutsideTheInstallation)
{
    // The installation is one level down, so a file that escaped through ".." would land in the
    // tree, where the test can see it.
    fs::create_directory(tree.Path() / "inst");
    ScopedCurrentDir inside(tree.Path() / "inst");
    // One path climbs out with a backslash and one is absolute.
    for (const char16_t* path : {u"..\\escaped.txt", u"/tmp/escaped.txt"}) {
        Expect({EntryFor(path, "x")});
        EXPECT_FALSE(Feed(Bzip2("x")));
    }
    // Also as the second file of a body.
    Expect({EntryFor(u"ok.txt", "ok"), EntryFor(u"..\\escaped.txt", "x")});
    // Both objects fit into one chunk, and the refusal of the second refuses the chunk as a whole.
    EXPECT_FALSE(Feed(Bzip2("ok") + Bzip2("x")));

    EXPECT_FALSE(tree.Exists("escaped.txt"));
    EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
    // Two from the loop and one from the body with two files.
    ASSERT_EQ(rig.messages.Messages().size(), 3u);
    for (const auto& m : rig.messages.Messages())
        EXPECT_EQ(m.text.rfind("Refused to write outside the installation folder: ", 0), 0u) << m.text;
}

TEST_F(Receiver, AFirstFileThatCannotBeCreatedShowsFileInUseWithTheErrorCode)
{
    // A folder already has the name of the file, so creating it fails whatever rights the user
    // has.
    fs::create_directory(tree.Path() / "folder.bin");
    Expect({EntryFor(u"folder.bin", "x")});
    EXPECT_FALSE(Feed(Bzip2("x")));
    ASSERT_EQ(rig.messages.Messages().size(), 1u);
    // For the first file the box has the language string as its text, the system's error code as
    // its caption, and the error icon.
    EXPECT_EQ(rig.messages.Messages()[0].text, platform::ToUtf8(EnglishStrings()[11]));
    EXPECT_EQ(rig.Captions()[0], std::to_string(os::IsAFolderError()));
    EXPECT_EQ(rig.messages.Messages()[0].icon, platform::MsgIcon::Error);
}

TEST_F(Receiver, ALaterFileThatCannotBeCreatedShowsItsPathWithTheErrorCode)
{
    fs::create_directory(tree.Path() / "folder.bin");
    // The same obstacle as for a first file, but met after a.txt was written: now the path is the
    // text and the box has no icon.
    Expect({EntryFor(u"a.txt", "a"), EntryFor(u"folder.bin", "x")});
    EXPECT_FALSE(Feed(Bzip2("a") + Bzip2("x")));
    ASSERT_EQ(rig.messages.Messages().size(), 1u);
    EXPECT_EQ(rig.Texts()[0], "folder.bin");
    EXPECT_EQ(rig.Captions()[0], std::to_string(os::IsAFolderError()));
    EXPECT_EQ(rig.messages.Messages()[0].icon, platform::MsgIcon::None);
    EXPECT_FALSE(R().OutputOpen());
}

TEST_F(Receiver, AReadOnlyTargetIsNotOverwritten)
{
    tree.Write("ro.txt", "old");
    const fs::path target = tree.Path() / "ro.txt";
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The superuser writes read-only files anyway; the immutable flag stops it too.
    bool immutable = false;
    // If the file opens for writing despite its mode, permission bits do not bind this user and
    // another means is needed.
    if (std::FILE* probe = std::fopen(target.string().c_str(), "r+")) {
        std::fclose(probe);
        // chattr returns 0 only where the user and the file system allow the flag; otherwise the
        // test is skipped.
        immutable = std::system(("chattr +i '" + target.string() + "' 2>/dev/null").c_str()) == 0;
        if (!immutable)
            GTEST_SKIP() << "cannot make a file read-only for this user";
    }
    Expect({EntryFor(u"ro.txt", "new")});
    // The result is kept and checked later, so that the immutable flag is off again before an
    // assertion can end the test. While it is set, the tree could not be removed.
    const bool accepted = Feed(Bzip2("new"));
    if (immutable)
        std::system(("chattr -i '" + target.string() + "'").c_str());

    EXPECT_FALSE(accepted);
    EXPECT_EQ(tree.Read("ro.txt"), "old");
    ASSERT_EQ(rig.messages.Messages().size(), 1u);
    EXPECT_EQ(rig.messages.Messages()[0].text, platform::ToUtf8(EnglishStrings()[11]));
    // Linux answers EPERM for an immutable file and EACCES for missing write permission.
    EXPECT_EQ(rig.Captions()[0], std::to_string(immutable ? EPERM : EACCES));
}

TEST_F(Receiver, ALinkToADeviceIsRefusedByNameAndNotWritten)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a symbolic link to /dev/full: Windows has no such device and MinGW makes no links";
#endif
    // /dev/full accepts the open and refuses every write: a write through the link would show
    // "n = 0". The disk-full box itself is shown by the fault runs under a file-size limit.
    fs::create_symlink("/dev/full", tree.Path() / "full.bin");
    Expect({EntryFor(u"full.bin", "data")});
    EXPECT_FALSE(Feed(Bzip2("data")));
    ASSERT_EQ(rig.messages.Messages().size(), 1u);
    // Only the start is compared; the explanation after the blank line is left open.
    EXPECT_EQ(rig.Texts()[0].rfind("Refused to write full.bin\n\n", 0), 0u) << rig.Texts()[0];
    EXPECT_EQ(rig.Captions()[0], "Unable to download...");
    EXPECT_EQ(rig.messages.Messages()[0].icon, platform::MsgIcon::Error);
    // The link is still there, so it was neither followed nor replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(tree.Path() / "full.bin"));
}

TEST_F(Receiver, RecomputesTheSpeedOnlyAfterASecond)
{
    const std::string a = MostlyLetters(100000, 7);
    const std::string body = Bzip2(a);
    // The slices below reach up to byte 11000, and a shorter body would cut them without notice.
    ASSERT_GT(body.size(), 11000u);
    Expect({EntryFor(u"a.bin", a)});
    ASSERT_TRUE(Feed(body.substr(0, 1000)));
    EXPECT_EQ(rig.speed.caption, u""); // within the first second

    // Two seconds "pass" with 10000 bytes received since the sample. The clock also runs while
    // the chunk is written (milliseconds under Wine): 5000 B/s shows as 5 KB/s for up to 0.2 s more.
    rig.Report().StartSampling(0, 2.0);
    // The sample starts at 0 bytes, so the first 1000 count as well: 1000 + 9000 over 2 s is 5000
    // B/s.
    ASSERT_TRUE(Feed(body.substr(1000, 9000)));
    EXPECT_EQ(rig.speed.caption, u"5 KB/s");

    // The speed was just computed and a new second has begun, so these 1000 bytes do not change
    // the caption.
    ASSERT_TRUE(Feed(body.substr(10000, 1000)));
    EXPECT_EQ(rig.speed.caption, u"5 KB/s"); // unchanged until the next second
}

TEST(TransferText, ShowsDecimalUnitsAndThePercentage)
{
    struct Case
    {
        int64_t received, total;
        const char16_t* text;
    };
    // Exactly 1000000000 is still shown in MB, and one byte more moves to GB with one decimal. A
    // total of 0 gives 0% without a division.
    const Case cases[] = {
        {5400000, 20000000, u"5 MB of 20 MB (27%)"},
        {1000000000, 1000000000, u"1000 MB of 1000 MB (100%)"},
        {1000000001, 2500000000, u"1.0 GB of 2.5 GB (40%)"},
        {0, 0, u"0 MB of 0 MB (0%)"}, // a manifest that gives no size must not fail here
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransferText(c.received, c.total), c.text) << c.received;
}

TEST(ObjectAddress, EncodesPathsForBothForms)
{
    const std::u16string base = u"http://127.0.0.1:8080/game/";
    struct Case
    {
        std::u16string path;
        ObjectForm form;
        std::string address;
    };
    // A FileObject turns backslashes into slashes between the folders, while an UpdaterObject
    // encodes them as %2F within one name. Other characters go out as UTF-8 bytes, so é becomes
    // %C3%A9, and a literal % becomes %25, so "%2F" in a name stays distinct from a separator.
    const Case cases[] = {
        {u"system\\Game Data.bin", ObjectForm::FileObject, "http://127.0.0.1:8080/game/system/Game%20Data.bin.bz2"},
        {u"données\\ü~_-.txt", ObjectForm::FileObject, "http://127.0.0.1:8080/game/donn%C3%A9es/%C3%BC~_-.txt.bz2"},
        {u"a+b&c=d%2F.txt", ObjectForm::FileObject, "http://127.0.0.1:8080/game/a%2Bb%26c%3Dd%252F.txt.bz2"},
        {u"bin\\tool.exe", ObjectForm::UpdaterObject, "http://127.0.0.1:8080/game/bin%2Ftool.exe.bz2"},
        {u"tool.exe", ObjectForm::UpdaterObject, "http://127.0.0.1:8080/game/tool.exe.bz2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectAddress(base, c.path, c.form), c.address);
}

TEST(HashLocalFile, HashesWholeFilesAcrossReadBlocks)
{
    TempTree tree;
    ScopedCurrentDir cwd(tree.Path());
    MessageRecorder messages;
    // No data, a single byte, exactly one read buffer, and three buffers with 17 bytes left over,
    // to cover the edges of the read loop.
    for (size_t size : {size_t(0), size_t(1), kTransferBufferSize, kTransferBufferSize * 3 + 17}) {
        const std::string content = MostlyLetters(size, static_cast<unsigned>(size));
        tree.Write("f.bin", content);
        std::array<uint8_t, 16> digest{};
        ASSERT_TRUE(HashLocalFile(u"f.bin", digest));
        // The File constructor turns the hex text into 16 bytes, the form in which a listed hash
        // is compared.
        EXPECT_EQ(File(false, false, u"", Md5Hex(content), 0, 0).hash, digest) << size;
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(HashLocalFile, AMissingFileShowsItsPathAndTheErrorCode)
{
    TempTree tree;
    ScopedCurrentDir cwd(tree.Path());
    MessageRecorder messages;
    std::array<uint8_t, 16> digest{};
    // The folder sub is missing too, and the expected code is still ENOENT. The text of the box
    // keeps the path as given, with its backslash.
    EXPECT_FALSE(HashLocalFile(u"sub\\missing.bin", digest));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "sub\\missing.bin");
    EXPECT_EQ(messages.Messages()[0].caption, std::to_string(ENOENT));
    EXPECT_EQ(messages.Messages()[0].icon, platform::MsgIcon::None);
}

} // namespace

// Whole update runs against the real batch script under PHP's built-in server: from the manifest
// to the last file, with the server told to misbehave where a case needs it.
#include "support/Bzip2Util.h"
#include "support/EngineRig.h"
#include "support/Noise.h"
#include "support/PhpServer.h"
#include "support/ServedInstall.h"
#include "support/TempTree.h"
#include "support/TestPublisher.h"
#include "support/ZstdUtil.h"
#include "support/os/ErrorCodes.h"

#include "BatchDownload.h"
#include "FileList.h"
#include "LocalCheck.h"
#include "Manifest.h"
#include "Publish.h"
#include "StateFile.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kBig = 10 << 20; // a claimed size above the big-file threshold

// A name with the XML-special characters a file name may hold: "<" and ">" are refused in every
// list, since a Windows player's launcher could not write them.
const char* const kXmlSpecialName = "a&b (c)'.txt";

// What a publisher ships: nested folders, blanks, non-ASCII and XML-special names, an empty file,
// a critical and a once entry, and one big file.
std::vector<PublishedFile> Game()
{
    // The timestamps differ so that a test can tell which fetched file was the newest; the highest
    // is 200, on the name with blanks and umlauts. The two flags at the end of an entry are
    // critical and once.
    std::vector<PublishedFile> files = {
        {"readme.txt", "Welcome to the game.\n", 100},
        {"data/ü blank é.bin", TextNoise(300000, 1), 200},
        {"data/sub/settings.cfg", "difficulty=normal\n", 150, true},
        {"user.ini", "name=player\n", 120, false, true},
        {"empty.dat", "", 110},
        {kXmlSpecialName, "special\n", 130},
        {"maps/big map.pak", TextNoise(200000, 2), 180},
    };
    // Only the listed size is raised; the content stays at 200000 bytes. back() has to remain the
    // map, so a new entry belongs above it.
    files.back().size = kBig;
    return files;
}

// The installation is box/inst: anything else appearing in box was written outside it.
class UpdateRun : public ServedInstall
{
public:
    // Puts the content on disk without a launcher run, so no state file comes with it. It is
    // public, like the rest, because the parameter tables call it from lambdas outside the class.
    void Install(const std::vector<PublishedFile>& files)
    {
        for (const PublishedFile& f : files)
            box.Write("inst/" + f.path, f.content);
    }

    // Every published file is on disk with its content.
    void ExpectInstalled(const std::vector<PublishedFile>& files)
    {
        for (const PublishedFile& f : files) {
            // u8path reads the name as UTF-8 on every platform, which the non-ASCII names need.
            // The digests are compared in place of the contents to keep a failure message short;
            // the ASSERT ends the check at the first missing file.
            ASSERT_TRUE(fs::is_regular_file(inst / fs::u8path(f.path))) << f.path;
            EXPECT_EQ(Md5Hex(box.Read("inst/" + f.path)), Md5Hex(f.content)) << f.path;
        }
    }

    void ExpectNothingOutside()
    {
        // The comparison is exact: a temporary file, a stray folder or a path that climbed out of
        // the installation would each add a second name.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(box.Path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"inst"});
    }

    std::vector<PhpServer::Request> Posts() const
    {
        std::vector<PhpServer::Request> posts;
        for (const auto& r : server->Requests())
            if (r.method == "POST")
                posts.push_back(r);
        return posts;
    }

    // Returns the paths with their leading "/" and their codec suffix. The list itself is left out
    // since each run asks for it.
    std::vector<std::string> ObjectGets() const
    {
        std::vector<std::string> gets;
        for (const auto& r : server->Requests())
            if (r.method == "GET" && r.path != "/files.xml")
                gets.push_back(r.path);
        return gets;
    }

    static double StateValue(const fs::path& file)
    {
        // The state file is the eight raw bytes of a double in the machine's own byte order. If
        // the file is missing, the buffer stays zeroed and the result is 0.0, so a check against a
        // nonzero timestamp still fails.
        std::ifstream in(file, std::ios::binary);
        char bytes[8] = {};
        in.read(bytes, 8);
        double value;
        std::memcpy(&value, bytes, 8);
        return value;
    }
};

struct Start
{
    // Becomes part of the test's name through the generator of the suite, so it must be unique and
    // made of letters and digits.
    const char* name;
    // What the installation holds before the run.
    void (*prepare)(UpdateRun& test, const std::vector<PublishedFile>& game);
    std::vector<std::string> fetched; // paths the run must fetch, big ones by GET, the rest by POST
};

// GoogleTest finds this overload by argument lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const Start& start, std::ostream* out)
{
    *out << start.name;
}

class UpdateRunFrom : public UpdateRun, public ::testing::WithParamInterface<Start>
{
};

TEST_P(UpdateRunFrom, BringsTheInstallationToThePublishedState)
{
    const std::vector<PublishedFile> game = Game();
    Publish(served.Path(), game);
    GetParam().prepare(*this, game);

    // The rig is new and has no saved timestamp, so even this start-up run checks the files by
    // content. That is how it notices the altered files in the half-updated folder.
    EngineRig rig(Base(), false);
    ASSERT_TRUE(rig.RunAndWait());

    ExpectInstalled(game);
    ExpectNothingOutside();
    EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];

    std::vector<std::string> fetched;
    // Cuts the leading "/" and the four characters of ".bz2": "/maps/big map.pak.bz2" has 21
    // characters, and the 16 from position 1 on are "maps/big map.pak".
    for (const std::string& get : ObjectGets())
        fetched.push_back(get.substr(1, get.size() - 5));
    for (const auto& post : Posts())
        for (std::string name : post.files.value_or(std::vector<std::string>{})) {
            // Names in a batch carry backslashes and no leading separator, so they are turned
            // round and lose only their suffix.
            std::replace(name.begin(), name.end(), '\\', '/');
            fetched.push_back(name.substr(0, name.size() - 4));
        }
    std::vector<std::string> expected = GetParam().fetched;
    // The order of transfer is not under test here. Sorting keeps duplicates, so a file fetched
    // twice still makes the comparison fail.
    std::sort(fetched.begin(), fetched.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fetched, expected);

    // With nothing fetched there is no timestamp to record, so the run neither creates data.dat
    // nor changes the saved value.
    if (expected.empty()) {
        EXPECT_EQ(rig.status.caption, u"All files are up to date");
        EXPECT_FALSE(fs::exists(inst / "data.dat"));
        EXPECT_EQ(rig.savedTimestamp, 0.0);
    } else {
        EXPECT_EQ(rig.status.caption, u"You may start the game");
        // The recorded value is the newest among the fetched files, not in the whole list. For the
        // half-updated folder these have 100, 180 and 200, which gives 200.
        double newest = 0;
        for (const PublishedFile& f : game)
            if (std::count(expected.begin(), expected.end(), f.path))
                newest = std::max(newest, f.timestamp);
        EXPECT_EQ(StateValue(inst / "data.dat"), newest);
        EXPECT_EQ(rig.savedTimestamp, newest);
        EXPECT_EQ(rig.log.With("taskbar.state=").front(), "taskbar.state=2");
    }
    // The final steps: both bars full, no taskbar progress, the buttons back.
    EXPECT_EQ(rig.fileBar.position, 1);
    EXPECT_EQ(rig.totalBar.max, 1);
    EXPECT_EQ(rig.log.With("taskbar.state=").back(), "taskbar.state=0");
    EXPECT_TRUE(rig.start.enabled);
    EXPECT_TRUE(rig.check.enabled);
    EXPECT_FALSE(rig.transfer.visible);
}

INSTANTIATE_TEST_SUITE_P(Folders, UpdateRunFrom,
                         ::testing::Values(Start{"Empty",
                                                 [](UpdateRun&, const std::vector<PublishedFile>&) {},
                                                 {"readme.txt", "data/ü blank é.bin", "data/sub/settings.cfg",
                                                  "user.ini", "empty.dat", kXmlSpecialName, "maps/big map.pak"}},
                                           Start{"HalfUpdated",
                                                 [](UpdateRun& t, const std::vector<PublishedFile>& game) {
                                                     // Starts from a current installation, then changes
                                                     // two files and removes a third, so exactly these
                                                     // three must be fetched. One of them is the big
                                                     // file, which covers a GET and a batch in one run.
                                                     t.Install(game);
                                                     t.box.Write("inst/readme.txt", "an old readme");
                                                     t.box.Write("inst/maps/big map.pak", "half a map");
                                                     fs::remove(t.inst / fs::u8path("data/ü blank é.bin"));
                                                 },
                                                 {"readme.txt", "maps/big map.pak", "data/ü blank é.bin"}},
                                           Start{"Current",
                                                 [](UpdateRun& t, const std::vector<PublishedFile>& game) {
                                                     t.Install(game);
                                                 },
                                                 {}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(UpdateRun, FollowsWhatThePublishersToolPublishes)
{
    TempTree game(std::map<std::string, std::string>{{"game.exe", "the game, version 1"},
                                                     {"data/level one.map", TextNoise(120000, 7)},
                                                     {"data/ünïcödé/textures.pak", TextNoise(90000, 8)},
                                                     {"config/defaults.cfg", "volume=7\n"},
                                                     {"empty.txt", ""}});
    packforge::PublishOptions options;
    options.gameDir = game.Path();
    options.outDir = served.Path();
    options.critical = {"config/*"};
    std::ostringstream out, err;
    ASSERT_EQ(packforge::Publish(options, out, err, false), 0) << err.str();

    EngineRig rig(Base(), false);
    ASSERT_TRUE(rig.RunAndWait());
    for (const char* path :
         {"game.exe", "data/level one.map", "data/ünïcödé/textures.pak", "config/defaults.cfg", "empty.txt"})
        EXPECT_EQ(box.Read(std::string("inst/") + path), game.Read(path)) << path;
    EXPECT_TRUE(rig.messages.Messages().empty());
    const double first = rig.savedTimestamp;
    // The publishing tool chooses the timestamps, so the test can only require a positive value
    // now and a larger one after the second publication.
    EXPECT_GT(first, 0);
    EXPECT_EQ(StateValue(inst / "data.dat"), first);

    // A new version of one file: only it is newer, so the quick run at the next start fetches only it,
    // by the patch from the version it has.
    game.Write("game.exe", "the game, version 2");
    // Publishing into the same folder lets the tool compare with its previous list and offer a
    // patch for the changed file.
    ASSERT_EQ(packforge::Publish(options, out, err, false), 0) << err.str();
    server->ClearRequests();
    // The rig is kept and only its thread is new, so the timestamp saved by the first run carries
    // over and makes this run a quick one.
    rig.NewThread(Base(), false);
    ASSERT_TRUE(rig.RunAndWait());
    EXPECT_EQ(box.Read("inst/game.exe"), "the game, version 2");
    ASSERT_EQ(Posts().size(), 1u);
    // A patch is named after the path and the digest of the content it starts from, so the
    // expected name uses version 1's digest.
    EXPECT_EQ(Posts()[0].files, std::vector<std::string>{"game.exe." + Md5Hex("the game, version 1") + ".patch"});
    EXPECT_GT(rig.savedTimestamp, first);
    EXPECT_EQ(StateValue(inst / "data.dat"), rig.savedTimestamp);
}

TEST_F(UpdateRun, QuickRunsGoByTimestampAndFullChecksByContent)
{
    std::vector<PublishedFile> game = Game();
    Publish(served.Path(), game);
    Install(game);
    EngineRig rig(Base(), false);
    // A saved value makes the start-up run quick. 200 equals the highest timestamp in Game(), so
    // none of the files already installed counts as newer.
    rig.savedTimestamp = 200;                                         // the newest published so far
    box.Write("inst/readme.txt", "changed by hand");                  // old timestamp: quick trusts it
    box.Write("inst/data/sub/settings.cfg", "critical, changed too"); // critical: hashed even when quick
    game.push_back({"news.txt", "new content", 500});                 // newer than the saved timestamp
    Publish(served.Path(), game);

    ASSERT_TRUE(rig.RunAndWait());
    EXPECT_EQ(box.Read("inst/readme.txt"), "changed by hand");
    EXPECT_EQ(box.Read("inst/data/sub/settings.cfg"), "difficulty=normal\n");
    EXPECT_EQ(box.Read("inst/news.txt"), "new content");
    EXPECT_EQ(rig.savedTimestamp, 500);
    EXPECT_EQ(StateValue(inst / "data.dat"), 500);
    ASSERT_EQ(Posts().size(), 1u);
    // The hand-edited readme.txt is missing here on purpose: its timestamp of 100 is not above 200
    // and it is not critical, so the quick run does not look at its content.
    EXPECT_EQ(Posts()[0].files, (std::vector<std::string>{"data\\sub\\settings.cfg.bz2", "news.txt.bz2"}));

    // A Full check is never quick; what it fetches is older than the saved value, which stays.
    server->ClearRequests();
    // The full check hashes readme.txt, finds the edit and fetches it. Its timestamp of 100 must
    // not pull the recorded 500 back, or later quick runs would fetch news.txt again.
    rig.NewThread(Base(), true);
    ASSERT_TRUE(rig.RunAndWait());
    ExpectInstalled(game);
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts()[0].files, std::vector<std::string>{"readme.txt.bz2"});
    EXPECT_EQ(StateValue(inst / "data.dat"), 500);
}

TEST_F(UpdateRun, AStateFileEqualToTheNewestFetchedIsNotRewritten)
{
    std::vector<PublishedFile> game = {{"a.txt", "a", 300}, {"b.txt", "b", 200}};
    Publish(served.Path(), game);
    // Eight bytes, the length of a real state file, so only the content can show whether the run
    // wrote it again.
    box.Write("inst/data.dat", "12345678"); // not a value any run would write
    EngineRig rig(Base(), true);
    // Equal to the timestamp of a.txt, the newest file fetched, so the run has no later value to
    // record.
    rig.savedTimestamp = 300;
    ASSERT_TRUE(rig.RunAndWait());
    ExpectInstalled(game);
    EXPECT_EQ(box.Read("inst/data.dat"), "12345678");
}

TEST_F(UpdateRun, SendsBatchesOfJustOverTheLimitAndBigFilesAlone)
{
    struct Case
    {
        const char* name;
        int count;
        // Goes into the list as the size, while the real content is 1000 bytes. Batches are cut by
        // the listed size: the tenth file brings the sum from 18,000,000 to 20,000,000 and closes
        // the batch, which leaves two of the twelve for the next.
        int64_t claimedSize;
        std::vector<size_t> batches; // names per POST
        size_t gets;
    };
    const Case cases[] = {
        {"twelve of 2,000,000 bytes", 12, 2000000, {10, 2}, 0},
        {"a single small file", 1, 1000, {1}, 0},
        {"only big files", 3, kBig, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PublishedFile> files;
        for (int i = 0; i < c.count; ++i) {
            // Names differ between cases: the folders are shared.
            char name[64];
            std::snprintf(name, sizeof name, "%s %02d.bin", c.name, i);
            files.push_back({name, TextNoise(1000, static_cast<unsigned>(i)), 1.0});
            files.back().size = c.claimedSize;
        }
        // Replaces the list of the previous case, so only this case's files are checked, although
        // the earlier ones still lie in both folders.
        Publish(served.Path(), files);
        server->ClearRequests();

        EngineRig rig(Base(), true);
        EXPECT_TRUE(Download(rig));
        ExpectInstalled(files);
        std::vector<size_t> batches;
        // A POST without a list of names counts as 0, which shows up as a mismatch instead of
        // going unnoticed.
        for (const auto& post : Posts())
            batches.push_back(post.files ? post.files->size() : 0);
        EXPECT_EQ(batches, c.batches);
        EXPECT_EQ(ObjectGets().size(), c.gets);
        EXPECT_EQ(rig.status.caption, u"You may start the game");
        EXPECT_TRUE(rig.messages.Messages().empty());
    }
}

TEST_F(UpdateRun, RepeatsABatchOnceAfterATextReply)
{
    const std::vector<PublishedFile> game = {{"a.txt", "a"}, {"b.txt", "b"}};
    Publish(served.Path(), game);
    PhpServer::Fault busy;
    // The fault applies to the first reply only. The repeated request reaches the real script, so
    // the run ends without a box after two POSTs.
    busy.times = 1;
    busy.body = "Server busy, try again";
    server->AddFault("/download.php", busy);

    EngineRig rig(Base(), true);
    EXPECT_TRUE(Download(rig));
    ExpectInstalled(game);
    EXPECT_EQ(Posts().size(), 2u);
    EXPECT_TRUE(rig.messages.Messages().empty());
}

TEST_F(UpdateRun, AMissingObjectTwiceAtTheSameEntryNamesItsPath)
{
    std::vector<PublishedFile> game = {{"a.txt", "a"}, {"data/x.bin", "x"}, {"z.txt", "z"}};
    // The file is listed but its object is not served, so the batch breaks off at the second of
    // three names, on the first try and on the repeat.
    game[1].withoutObject = true;
    Publish(served.Path(), game);

    EngineRig rig(Base(), true);
    EXPECT_FALSE(Download(rig));
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{"data\\x.bin\nPath is case-sensitive - try to correct it."});
    EXPECT_EQ(rig.Captions(), std::vector<std::string>{"Unable to download..."});
    EXPECT_EQ(rig.status.tag, 3);
    EXPECT_EQ(rig.status.caption, u"Could not update files");
    // The repeat starts at the missing file.
    const auto posts = Posts();
    // Exactly two requests: the second failure at the same entry ends the download. a.txt arrived
    // with the first reply, so it is kept on disk and not asked for again.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].files, (std::vector<std::string>{"data\\x.bin.bz2", "z.txt.bz2"}));
    EXPECT_EQ(box.Read("inst/a.txt"), "a");
    ExpectNothingOutside();
}

TEST_F(UpdateRun, AFailedDownloadEndsTheProcessWithStatusZero)
{
    std::vector<PublishedFile> game = {{"a.txt", "a"}, {"data/x.bin", "x"}};
    game[1].withoutObject = true;
    Publish(served.Path(), game);
    // Fetched before the death test, whose statement runs in a child process.
    const std::u16string base = Base();
    // The child shows its boxes on standard error, where the matcher reads them.
    EXPECT_EXIT(
        {
            EngineRig rig(base, true);
            platform::SetMessageSink(nullptr);
            rig.RunAndWait();
            std::fprintf(stderr, "the run returned\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "\\[Unable to download...\\] data\\\\x.bin\nPath is case-sensitive");
    // Changes the child makes in memory are lost to this process, but its files are not: the
    // installation on disk shows that the failed run recorded nothing.
    EXPECT_FALSE(fs::exists(inst / "data.dat"));
}

TEST_F(UpdateRun, AFileWhoseDigestMismatchedIsFetchedAgainByTheNextRun)
{
    std::vector<PublishedFile> game = {{"a.txt", "a", 100}, {"b.txt", "the real b", 200}};
    // A valid bzip2 stream of other content. It unpacks without an error, so only the comparison
    // with the listed digest can reveal it.
    game[1].object = Bzip2("a corrupted b");
    Publish(served.Path(), game);

    EngineRig rig(Base(), false);
    ASSERT_TRUE(rig.RunAndWait());
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{"Hashes mismatch!"});
    EXPECT_EQ(rig.Captions(), std::vector<std::string>{"b.txt"});
    EXPECT_EQ(rig.status.caption, u"You may start the game");
    // Nothing is recorded as fetched: the next start-up run is a full check again.
    EXPECT_FALSE(fs::exists(inst / "data.dat"));
    // a.txt arrived intact with timestamp 100, but that is not recorded either. A saved value
    // would make the next run quick, and it would then depend on timestamps to find b.txt.
    EXPECT_EQ(rig.savedTimestamp, 0);

    // Without an override the publisher packs the real content again. The next run keeps a.txt,
    // fetches b.txt alone and, now that nothing mismatches, records 200.
    game[1].object.reset();
    Publish(served.Path(), game);
    server->ClearRequests();
    rig.messages.Clear();
    rig.NewThread(Base(), false);
    ASSERT_TRUE(rig.RunAndWait());
    ExpectInstalled(game);
    ASSERT_EQ(Posts().size(), 1u);
    EXPECT_EQ(Posts()[0].files, std::vector<std::string>{"b.txt.bz2"});
    EXPECT_EQ(StateValue(inst / "data.dat"), 200);
}

TEST_F(UpdateRun, AStateFileThatCannotBeWrittenEndsTheRunThroughItsErrorDisplay)
{
    const std::vector<PublishedFile> game = {{"a.txt", "a", 300}};
    Publish(served.Path(), game);
    fs::create_directory(inst / "data.dat"); // a folder where the file belongs
    EngineRig rig(Base(), false);
    ASSERT_TRUE(rig.RunAndWait());
    ExpectInstalled(game);
    ASSERT_EQ(rig.Texts().size(), 1u);
    // rfind with position 0 finds the text only at the very start, so this is a prefix check. What
    // follows the path in the message is left open.
    EXPECT_EQ(rig.Texts()[0].rfind("Cannot create file \"" + (inst / "data.dat").string() + "\".", 0), 0u)
        << rig.Texts()[0];
    // The files are installed, but a timestamp that could not be written to disk is not taken over
    // in memory either.
    EXPECT_EQ(rig.savedTimestamp, 0);
    // No final steps: the buttons stay disabled.
    EXPECT_FALSE(rig.start.enabled);
    EXPECT_FALSE(rig.check.enabled);
}

TEST_F(UpdateRun, RemovesTheLeftoversOfAKilledRunAndNothingElse)
{
    const std::vector<PublishedFile> game = {{"a.txt", "a", 300}, {"data/b.bin", "b", 300}};
    Publish(served.Path(), game);
    const std::vector<std::string> leftovers = {
        ".a.txt.4242.launcher-part",            // of a killed run
        "data/.b.bin.launcher-part",            // of an older launcher
        "data/deep/.gone.bin.17.launcher-part", // of a file the list no longer names
    };
    // Each name misses the leftover pattern in one respect: no leading dot, something after the
    // suffix, a longer suffix, nothing between the dot and the suffix, or a folder where a file is
    // meant. They must survive with their content.
    const std::vector<std::string> lookAlikes = {
        "a.launcher-part", ".a.launcher-part.bak",         ".a.launcher-partial",
        ".launcher-part",  "data/.dir.launcher-part/keep", "data/launcher-part",
    };
    for (const std::string& path : leftovers)
        box.Write("inst/" + path, "half a file");
    for (const std::string& path : lookAlikes)
        box.Write("inst/" + path, "the player's own");
#ifndef _WIN32
    // Neither a link nor what lies behind one is touched.
    TempTree elsewhere;
    // The tree lies outside the box, so it does not disturb the check for stray files. Its file
    // has a name that would be removed inside the installation, and it is reachable through a
    // linked folder as well as through a link that is itself named like a leftover.
    elsewhere.Write(".c.1.launcher-part", "behind a link");
    fs::create_directory_symlink(elsewhere.Path(), inst / "linked");
    fs::create_symlink(elsewhere.Path() / ".c.1.launcher-part", inst / ".l.2.launcher-part");
#endif

    EngineRig rig(Base(), false);
    ASSERT_TRUE(rig.RunAndWait());
    EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
    ExpectInstalled(game);
    for (const std::string& path : leftovers)
        EXPECT_FALSE(fs::exists(inst / path)) << path;
    for (const std::string& path : lookAlikes)
        EXPECT_EQ(box.Read("inst/" + path), "the player's own") << path;
#ifndef _WIN32
    EXPECT_EQ(elsewhere.Read(".c.1.launcher-part"), "behind a link");
    // is_symlink looks at the link itself and does not follow it, so this proves that the link was
    // not removed.
    EXPECT_TRUE(fs::is_symlink(inst / ".l.2.launcher-part"));
#endif
    ExpectNothingOutside();
}

TEST_F(UpdateRun, AStopRequestBeforeTheCheckFetchesNothing)
{
    Publish(served.Path(), Game());
    EngineRig rig(Base(), true);
    // The request is made before the run starts. The run must still end in order and enable the
    // buttons, while it fetches no file and writes no state file.
    rig.Thread().Terminate(); // as when the window closes during the manifest transfer
    ASSERT_TRUE(rig.RunAndWait());
    EXPECT_TRUE(ObjectGets().empty());
    EXPECT_TRUE(Posts().empty());
    EXPECT_TRUE(fs::is_empty(inst));
    EXPECT_TRUE(rig.start.enabled);
}

// Faults on the way: each shows its boxes, writes nothing outside the installation, and fails
// the download unless said otherwise.
struct FaultCase
{
    const char* name;
    std::vector<PublishedFile> (*game)();
    // Called after the publication and before the run, so it can cut objects already served,
    // prepare the installation or give the server a fault for one path.
    void (*arrange)(UpdateRun& test, PhpServer& server);
    std::vector<std::string> texts; // the boxes, in order ("*" ends a prefix match)
    std::vector<std::string> captions;
    bool succeeds = false;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class UpdateRunFault : public UpdateRun, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(UpdateRunFault, ShowsItsMessageAndWritesNothingOutside)
{
    const FaultCase& c = GetParam();
    Publish(served.Path(), c.game());
    c.arrange(*this, *server);

    EngineRig rig(Base(), true);
    EXPECT_EQ(Download(rig), c.succeeds);
    const auto texts = rig.Texts();
    // The number of boxes is asserted first because the loop indexes both lists. The count can
    // also differ because no box came at all, so the message checks for an empty list before it
    // takes the first text.
    ASSERT_EQ(texts.size(), c.texts.size()) << (texts.empty() ? "" : texts[0]);
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string& want = c.texts[i];
        if (!want.empty() && want.back() == '*')
            EXPECT_EQ(texts[i].rfind(want.substr(0, want.size() - 1), 0), 0u) << texts[i];
        else
            EXPECT_EQ(texts[i], want);
    }
    EXPECT_EQ(rig.Captions(), c.captions);
    if (!c.succeeds) {
        EXPECT_EQ(rig.status.caption, u"Could not update files");
        // A failed download must have closed the file it was writing, or the handle would outlive
        // the run.
        EXPECT_FALSE(rig.Receiver().OutputOpen());
    }
    ExpectNothingOutside();
}

std::vector<PublishedFile> SmallThree()
{
    // The large file stands between two tiny ones, so a case can damage an object at the end of
    // the batch or one with another object behind it.
    return {{"a.txt", "a"}, {"b.bin", TextNoise(200000, 3)}, {"c.txt", "c"}};
}

std::vector<PublishedFile> OneBig()
{
    std::vector<PublishedFile> files = {{"big.pak", TextNoise(300000, 4)}};
    // The listed size alone sends the file down the path for single GETs; the content is 300000
    // bytes.
    files[0].size = kBig;
    return files;
}

void Truncate(const fs::path& object)
{
    // Halves the object on disk and leaves the list as published, so the listed size and digest
    // still describe the whole file.
    fs::resize_file(object, fs::file_size(object) / 2);
}

// Begins with a line break because it follows another text. Where that text is empty, as when the
// connection is cut in a batch, the box holds the hint alone.
const char* const kCaseHint = "\nPath is case-sensitive - try to correct it.";
// Converted to UTF-8 because the rig's texts are compared as UTF-8 strings.
const std::string kFileInUse = platform::ToUtf8(EnglishStrings()[11]);

INSTANTIATE_TEST_SUITE_P(
    Faults, UpdateRunFault,
    ::testing::Values(FaultCase{"BigObjectIsAnErrorPage",
                                OneBig,
                                [](UpdateRun&, PhpServer& s) {
                                    // The fault is tied to the path of the object, so the list
                                    // itself still arrives and the failure falls in the download.
                                    PhpServer::Fault f;
                                    f.status = 404;
                                    f.body = "<html><body>Not Found</body></html>";
                                    s.AddFault("/big.pak.bz2", f);
                                },
                                {"big.pak"},
                                {"Unable to download..."}},
                      FaultCase{"BatchReplyIsNotBzip2",
                                SmallThree,
                                [](UpdateRun&, PhpServer& s) {
                                    PhpServer::Fault f;
                                    // The fault has no limit of one reply, unlike in the test of
                                    // the busy server, so the repeated batch gets the same page.
                                    // The box then shows the reply's text with the hint below it.
                                    f.body = "<html>Internal error</html>";
                                    s.AddFault("/download.php", f);
                                },
                                {std::string("<html>Internal error</html>") + kCaseHint},
                                {"Unable to download..."}},
                      FaultCase{"TruncatedLastObjectOfABatch",
                                SmallThree,
                                [](UpdateRun& t, PhpServer&) { Truncate(t.served.Path() / "c.txt.bz2"); },
                                {"c.txt"},
                                {"Unable to download..."}},
                      FaultCase{"TruncatedObjectInsideABatch",
                                SmallThree,
                                // The next object is read as more of the cut one, and the reply ends inside it.
                                [](UpdateRun& t, PhpServer&) { Truncate(t.served.Path() / "b.bin.bz2"); },
                                {"b.bin"},
                                {"Unable to download..."}},
                      FaultCase{"TruncatedBigObject",
                                OneBig,
                                [](UpdateRun& t, PhpServer&) { Truncate(t.served.Path() / "big.pak.bz2"); },
                                {"big.pak"},
                                {"Unable to download..."}},
                      FaultCase{"ConnectionCutMidBatch",
                                SmallThree,
                                [](UpdateRun&, PhpServer& s) {
                                    PhpServer::Fault f;
                                    // The limit counts bytes of the reply, so the connection ends
                                    // while the batch is under way, not before it.
                                    f.cutAfter = 5000;
                                    s.AddFault("/download.php", f);
                                },
                                {kCaseHint},
                                {"Unable to download..."}},
                      FaultCase{"ConnectionCutInABigObject",
                                OneBig,
                                [](UpdateRun&, PhpServer& s) {
                                    PhpServer::Fault f;
                                    f.cutAfter = 5000;
                                    s.AddFault("/big.pak.bz2", f);
                                },
                                {"big.pak"},
                                {"Unable to download..."}},
                      FaultCase{"TargetIsAFolder",
                                SmallThree,
                                [](UpdateRun& t, PhpServer&) {
                                    // With the other two files current, a.txt is the one left to
                                    // fetch, and a folder stands in its place. The first box has
                                    // the system's error number as its caption, the second reports
                                    // the failed download.
                                    t.Install(SmallThree());
                                    fs::remove(t.inst / "a.txt");
                                    fs::create_directory(t.inst / "a.txt");
                                },
                                {kFileInUse, kCaseHint},
                                {std::to_string(os::IsAFolderError()), "Unable to download..."}},
                      FaultCase{"ALaterTargetIsAFolder",
                                SmallThree,
                                [](UpdateRun& t, PhpServer&) { fs::create_directory(t.inst / "c.txt"); },
                                {"c.txt", kCaseHint},
                                {std::to_string(os::IsAFolderError()), "Unable to download..."}},
                      FaultCase{
                          "EntryWithoutSize",
                          [] {
                              std::vector<PublishedFile> files = SmallThree();
                              // A listed size of 0 makes the entry unusable. The run warns about
                              // it and still succeeds with the other two files, hence the true at
                              // the end of this case.
                              files[0].size = 0;
                              return files;
                          },
                          [](UpdateRun&, PhpServer&) {},
                          {"The update list gives no size or no path for these files; they were neither checked nor "
                           "fetched:\n\"a.txt\""},
                          {"Warning"},
                          true}),
    [](const auto& info) { return info.param.name; });

TEST_F(UpdateRun, AReadOnlyTargetIsLeftAsItWas)
{
    const std::vector<PublishedFile> game = {{"ro.txt", "new"}};
    Publish(served.Path(), game);
    box.Write("inst/ro.txt", "old");
    const fs::path target = inst / "ro.txt";
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    bool immutable = false;
    // Opening for reading and writing changes nothing in the file. If it succeeds in spite of the
    // permissions, these do not hold this user back and the test needs a stronger means.
    if (std::FILE* probe = std::fopen(target.string().c_str(), "r+")) {
        // The superuser writes read-only files anyway; the immutable flag stops it too.
        std::fclose(probe);
        // chattr returns 0 only if the flag was set. On a file system or for a user where that
        // fails, the test is skipped, as it could prove nothing.
        immutable = std::system(("chattr +i '" + target.string() + "' 2>/dev/null").c_str()) == 0;
        if (!immutable)
            GTEST_SKIP() << "cannot make a file read-only for this user";
    }
    EngineRig rig(Base(), true);
    const bool ok = Download(rig);
    // The flag is cleared before the checks, since an immutable file could neither be removed with
    // the temporary folder nor written by a later test.
    if (immutable)
        std::system(("chattr -i '" + target.string() + "'").c_str());
    EXPECT_FALSE(ok);
    EXPECT_EQ(box.Read("inst/ro.txt"), "old");
    EXPECT_EQ(rig.Texts(), (std::vector<std::string>{kFileInUse, kCaseHint}));
    // The two ways of protecting the file fail with different errors: EPERM for the immutable
    // flag, EACCES for missing write permission. The caption has to show the one that applies.
    EXPECT_EQ(rig.Captions(),
              (std::vector<std::string>{std::to_string(immutable ? EPERM : EACCES), "Unable to download..."}));
}

// A zstd publication through the real download.php: packforge's own objects, a big one fetched
// alone and small ones in batches that mix .zst and .bz2 names, on the single pass and on every core.
TEST_F(UpdateRun, InstallsAZstdPublicationAloneAndInBatchesThatMixCodecs)
{
    const std::map<std::string, std::string> content = {
        {"big.pak", RandomBytes(10 << 20, 1)}, // over the threshold: fetched alone
        {"data/a.txt", MostlyLetters(300000, 2)}, {"data/b.bin", TextNoise(200000, 3)},
        {"data/old.cfg", "kept as bzip2\n"},      {"empty.txt", ""},
    };
    TempTree game(content);
    packforge::PublishOptions options;
    options.gameDir = game.Path();
    options.outDir = served.Path();
    options.zstd = true;
    options.level = 3;
    std::ostringstream out, err;
    ASSERT_EQ(packforge::Publish(options, out, err, false), 0) << err.str();
    // One entry as a publication of before has it, so that a batch names both kinds.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((served.Path() / "files.xml").c_str()));
    // Packed once, since both the listed size and the served object must come from the same bytes.
    const std::string bzip2 = Bzip2(content.at("data/old.cfg"));
    for (pugi::xml_node node : doc.document_element().children()) {
        if (std::string(node.attribute("path").value()) != "data\\old.cfg")
            continue;
        // Confirms that the tool did publish this entry as zstd, so that the edit below really
        // changes its kind.
        EXPECT_STREQ(node.attribute("codec").value(), "zstd");
        // An entry without this attribute is taken as bzip2. The size has to follow, because it
        // describes the packed object and not the content.
        node.remove_attribute("codec");
        node.attribute("size") = static_cast<long long>(bzip2.size());
        // With the zstd object gone, a launcher that ignored the change in the list would find
        // nothing to fetch under the old name.
        fs::remove(served.Path() / "data/old.cfg.zst");
        std::ofstream(served.Path() / "data/old.cfg.bz2", std::ios::binary) << bzip2;
    }
    ASSERT_TRUE(doc.save_file((served.Path() / "files.xml").c_str()));

    for (unsigned decoders : {1u, 0u}) {
        SCOPED_TRACE(decoders);
        // Empties the installation so that the second round fetches everything again. A state file
        // from the first round goes with it.
        for (const auto& e : fs::directory_iterator(inst)) // the run's current folder stays
            fs::remove_all(e.path());
        server->ClearRequests();
        // A new rig also starts without a saved timestamp; with the first round's value the run
        // would be a quick one.
        EngineRig rig(Base(), false);
        rig.Receiver().SetDecoders(decoders);
        ASSERT_TRUE(rig.RunAndWait(120));
        EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
        for (const auto& [path, data] : content)
            EXPECT_TRUE(box.Read("inst/" + path) == data) << path;
        std::vector<std::string> gets, posted;
        for (const auto& r : server->Requests()) {
            if (r.method == "GET" && r.path != "/files.xml")
                gets.push_back(r.path);
            if (r.method == "POST")
                posted.insert(posted.end(), r.files->begin(), r.files->end());
        }
        EXPECT_EQ(gets, std::vector<std::string>{"/big.pak.zst"});
        std::sort(posted.begin(), posted.end());
        // Names from however many batches were sent are pooled and sorted, so the test fixes what
        // was asked for and not how it was divided.
        EXPECT_EQ(posted, (std::vector<std::string>{"data\\a.txt.zst", "data\\b.bin.zst", "data\\old.cfg.bz2",
                                                    "empty.txt.zst"}));
    }
}

TEST_F(UpdateRun, RefusesAListNamingACodecItDoesNotKnowBeforeWritingAnyFile)
{
    Publish(served.Path(), {{.path = "a.txt", .content = "a"}, {.path = "data/b.txt", .content = "b", .zstd = true}});
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((served.Path() / "files.xml").c_str()));
    // The last entry is data/b.txt, the one published with a codec attribute. In pugixml an
    // assignment to a missing attribute has no effect, so the entry that is changed must already
    // have one.
    doc.document_element().last_child().attribute("codec") = "lz5";
    ASSERT_TRUE(doc.save_file((served.Path() / "files.xml").c_str()));

    EngineRig rig(Base(), false);
    ASSERT_TRUE(rig.RunAndWait());
    ASSERT_EQ(rig.Texts().size(), 1u);
    EXPECT_NE(rig.Texts()[0].find("\"lz5\" for data\\b.txt"), std::string::npos) << rig.Texts()[0];
    // a.txt has nothing wrong with it, yet it is not written either: the list is refused as a
    // whole, before the first transfer.
    EXPECT_TRUE(fs::is_empty(inst));
}

struct Fault
{
    const char* name;
    std::string (*object)(const std::string& content); // the faulty object of data/c.bin
    // Added to the object's real length to give the listed size. It is 0 where the list should
    // agree with the faulty object, and 7 for the truncated one, so the list still promises the
    // seven bytes that were cut off.
    int64_t sizeChange = 0;                            // the listed size against the object's
};

// MostlyLetters content of c.bin; a window past the bound needs content past 8 MiB.
const Fault kFaults[] = {
    {"Damaged",
     [](const std::string& c) {
         std::string object = ZstdCompress(c);
         // Inverting every bit makes sure that the byte changes, whatever it was, while the object
         // keeps its length.
         object[object.size() / 2] = static_cast<char>(~object[object.size() / 2]);
         return object;
     }},
    {"Truncated", [](const std::string& c) { return ZstdCompress(c).substr(0, ZstdCompress(c).size() - 7); }, 7},
    {"WindowPastTheBound", [](const std::string&) { return ZstdCompress(std::string(9 << 20, 'w'), 1, 24); }},
    {"TrailingBytes", [](const std::string& c) { return ZstdCompress(c) + "trailing"; }},
};

// Each faulty zstd object brings a box and leaves the old file as it was.
class ZstdFault : public UpdateRun, public ::testing::WithParamInterface<Fault>
{
};

TEST_P(ZstdFault, BringsABoxAndLeavesTheOldFile)
{
    const std::string c = MostlyLetters(120000, 5);
    const std::string object = GetParam().object(c);
    // The faulty object stands between a bzip2 file and a good zstd file, so it is met in the
    // middle of a batch that mixes codecs.
    const std::vector<PublishedFile> game = {
        {.path = "data/a.txt", .content = "first, as bzip2\n"},
        {.path = "data/c.bin",
         .content = c,
         .size = static_cast<int64_t>(object.size()) + GetParam().sizeChange,
         .object = object,
         .zstd = true},
        {.path = "data/d.txt", .content = "after it, zstd\n", .zstd = true},
    };
    Publish(served.Path(), game);
    // Content that differs from the published one, so the file is due for an update and any write
    // to it can be seen.
    box.Write("inst/data/c.bin", "the old c");
    // Both rounds use the same installation. The first must leave c.bin as it was, so the second
    // finds it outdated again and meets the same fault with the other decoder setting.
    for (unsigned decoders : {1u, 0u}) {
        SCOPED_TRACE(decoders);
        EngineRig rig(Base(), true);
        rig.Receiver().SetDecoders(decoders);
        // The result is not checked, because the faults need not all end the download in the same
        // way. What they share is a box and an untouched old file.
        Download(rig);
        EXPECT_FALSE(rig.messages.Messages().empty());
        EXPECT_EQ(box.Read("inst/data/c.bin"), "the old c");
    }
}

INSTANTIATE_TEST_SUITE_P(Objects, ZstdFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

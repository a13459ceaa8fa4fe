// Whole update runs, the real update thread against the real batch script under PHP's built-in
// server, with one fault each. Every row checks what the user is shown, how the process ends,
// that nothing outside the installation is touched, and that the next start (without the fault,
// and after the user has removed an obstacle of their own) brings the installation to the
// published state. Whatever the fault, each installed file is afterwards either its old content
// or the published one, never a part, and no temporary file stays. The faulted run goes in a
// child process: a failed download ends the process.
#include "support/EngineRig.h"
#include "support/Noise.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"
#include "support/TestPublisher.h"

#include "Request.h"
#include "StateFile.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "support/os/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kBig = 10 << 20; // a claimed size above the big-file threshold
constexpr int kRunReturned = 10;   // the child's status when the run came back on its own
constexpr int kRunHung = 11;       // the child's status when the run did not end in time
constexpr long kStallSeconds = 2;  // the stall limit the child's transfers get
// How long a stalling server stays silent: longer than the limit plus the transfer library's
// speed window (about five seconds over which the rate is averaged).
constexpr int kStallMs = 20000;
const std::string kCaseHint = "\nPath is case-sensitive - try to correct it.";
const std::string kUnable = "Unable to download...";
const std::string kUserFile = "saves/slot1.sav"; // the player's own file, in no manifest

std::string OldContent(const std::string& path)
{
    return "the old " + path + "\n";
}

// One big file fetched alone, three small ones in one batch (in this order).
std::vector<PublishedFile> Game()
{
    std::vector<PublishedFile> files = {
        {"big.pak", TextNoise(100000, 4), 300},
        {"a.txt", "alpha\n", 100},
        {"c.txt", "gamma\n", 110},
        {"data/b.bin", TextNoise(200000, 3), 200},
    };
    files[0].size = kBig;
    return files;
}

// Writes each message box the child shows to a file the parent reads, as the user would see them.
class BoxFile : public platform::IMessageSink
{
public:
    explicit BoxFile(fs::path path) : path(std::move(path)) { platform::SetMessageSink(this); }
    ~BoxFile() override { platform::SetMessageSink(nullptr); }
    void Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon) override
    {
        // Lengths first: a box may show any bytes the server sent.
        const std::string c = platform::ToUtf8(caption), t = platform::ToUtf8(text);
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << c.size() << ' ' << t.size() << '\n' << c << t;
    }

private:
    fs::path path;
};

struct Box
{
    std::string caption; // "a|b": either
    std::string text;    // a final "*" makes it a prefix
};

bool CaptionMatches(const std::string& caption, const std::string& want)
{
    for (size_t start = 0;;) {
        const size_t end = want.find('|', start);
        if (want.substr(start, end - start) == caption)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

std::vector<Box> ReadBoxes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Box> boxes;
    std::istringstream records(all);
    size_t captionSize = 0, textSize = 0;
    while (records >> captionSize >> textSize && records.get() == '\n') {
        std::string caption(captionSize, '\0'), text(textSize, '\0');
        records.read(caption.data(), static_cast<std::streamsize>(captionSize));
        records.read(text.data(), static_cast<std::streamsize>(textSize));
        boxes.push_back({caption, text});
    }
    return boxes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

class FaultRun;

struct FaultRow
{
    const char* name;
    // Sets up the fault: server faults, changed objects, obstacles in the installation.
    void (*arrange)(FaultRun& test);
    std::vector<Box> boxes;
    int exitStatus = 0;
    uint64_t fileSizeLimit = 0; // 0: none
    // What the user does before the next start; server faults and changed objects are undone anyway.
    void (*repair)(FaultRun& test) = nullptr;
    bool oldGame = false;        // an older version of every file is installed before the faulted run
    bool startElsewhere = false; // the faulted run starts in another folder and enters its own
};

void PrintTo(const FaultRow& row, std::ostream* out)
{
    *out << row.name;
}

class FaultRun : public ::testing::TestWithParam<FaultRow>
{
public:
    TempTree served;
    TempTree box; // the installation is box/inst: anything else appearing in box was written outside it
    TempTree side;
    TempTree outside; // where links in the installation point; must stay as it was
    fs::path inst = box.Path() / "inst";
    std::vector<PublishedFile> game = Game();
    std::unique_ptr<PhpServer> server;
    std::unique_ptr<ScopedCurrentDir> cwd;

    void SetUp() override
    {
        fs::create_directory(inst);
        box.Write("inst/" + kUserFile, "the player's own");
        cwd = std::make_unique<ScopedCurrentDir>(inst);
        platform::OverrideExecutablePath((inst / "launcher").u16string());
        Publish(served.Path(), game);
        server = std::make_unique<PhpServer>(served.Path());
    }
    void TearDown() override { platform::OverrideExecutablePath(u""); }

    fs::path Object(const std::string& path) const { return served.Path() / fs::u8path(path + ".bz2"); }
    int64_t ObjectSize(const std::string& path) const { return static_cast<int64_t>(fs::file_size(Object(path))); }
    // The batch reply as the script sends it: the small objects back to back, in list order.
    std::string BatchBody() const
    {
        return ReadFile(Object("a.txt")) + ReadFile(Object("c.txt")) + ReadFile(Object("data/b.bin"));
    }

    void CutOrStall(const std::string& path, int64_t at, bool stall)
    {
        PhpServer::Fault fault;
        (stall ? fault.stallAfter : fault.cutAfter) = at;
        fault.stallMs = kStallMs;
        server->AddFault(path, fault);
    }

    void InstallOldGame()
    {
        for (const PublishedFile& f : game)
            box.Write("inst/" + f.path, OldContent(f.path));
    }

    // The game's files as they are before the faulted run.
    std::map<std::string, std::string> Snapshot()
    {
        std::map<std::string, std::string> files;
        for (const PublishedFile& f : game)
            if (fs::is_regular_file(fs::symlink_status(inst / fs::u8path(f.path))))
                files[f.path] = box.Read("inst/" + f.path);
        return files;
    }

    // Every installed file whole, as it was or as published; no temporary file anywhere in the installation.
    void ExpectNoPartialFiles(const std::map<std::string, std::string>& before)
    {
        for (auto it = fs::recursive_directory_iterator(inst); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().filename().string();
            EXPECT_FALSE(name.ends_with("-part")) << it->path();
        }
        for (const PublishedFile& f : game) {
            const fs::path file = inst / fs::u8path(f.path);
            if (!fs::is_regular_file(fs::symlink_status(file)))
                continue;
            const std::string content = box.Read("inst/" + f.path);
            const auto old = before.find(f.path);
            EXPECT_TRUE(content == f.content || (old != before.end() && content == old->second))
                << f.path << " holds " << content.size() << " bytes of neither version";
        }
    }

    void ExpectNothingOutside()
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(box.Path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"inst"});
        EXPECT_EQ(box.Read("inst/" + kUserFile), "the player's own");
        for (const auto& e : fs::recursive_directory_iterator(outside.Path()))
            if (fs::is_regular_file(fs::symlink_status(e.path()))) {
                EXPECT_EQ(ReadFile(e.path()), "outside\n") << e.path();
            }
    }

    // A file of the world outside the installation, which the run must not change.
    fs::path OutsideFile(const std::string& name)
    {
        outside.Write(name, "outside\n");
        return outside.Path() / name;
    }
};

void Truncate(const fs::path& object)
{
    fs::resize_file(object, fs::file_size(object) / 2);
}

// Bytes in the middle of the compressed data changed: the block's check fails.
void Corrupt(const fs::path& object)
{
    std::string bytes = ReadFile(object);
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    WriteFile(object, bytes);
}

// A plain-OK box naming a file the run could not create, with the system's error code.
Box CannotCreate(const std::string& path, int error)
{
    return {std::to_string(error), path};
}

Box Refused(const std::string& path)
{
    return {kUnable, "Refused to write " + path + "\n\n*"};
}

// Publishes the game with another object for one file, its listed size the object's.
void ReplaceObject(FaultRun& t, size_t index, std::string object)
{
    std::vector<PublishedFile> changed = t.game;
    changed[index].object = std::move(object);
    changed[index].size.reset();
    Publish(t.served.Path(), changed);
}

// The server keeps sending the body (or the object) again and again and never ends its reply.
void Endless(FaultRun& t, const std::string& path, std::optional<std::string> body = std::nullopt);

bool MakeImmutable(const fs::path& file, bool on)
{
    const std::string command = std::string("chattr ") + (on ? "+i" : "-i") + " '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST_P(FaultRun, ShowsTheFaultTouchesNothingOutsideAndTheNextRunRepairs)
{
    const FaultRow& row = GetParam();
    if (row.oldGame)
        InstallOldGame();
    row.arrange(*this);
    if (IsSkipped())
        return;
    const std::map<std::string, std::string> before = Snapshot();

    // The faulted start, in a child process as the launcher would run it.
    const fs::path boxesFile = side.Path() / "boxes";
    const std::string base = server->BaseUrl();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            if (row.fileSizeLimit && !os::LimitFileSize(row.fileSizeLimit))
                std::_Exit(12);
            SetStallSeconds(kStallSeconds);
            int error = 0;
            if (row.startElsewhere && (::chdir(side.Path().c_str()) != 0 || !platform::EnterExecutableFolder(error)))
                std::_Exit(13);
            EngineRig harness;
            BoxFile boxes(boxesFile);
            harness.savedTimestamp = ReadStateFile(u"game.exe");
            const bool ended = harness.Run(base, false, 60);
            std::fflush(nullptr);
            std::_Exit(ended ? kRunReturned : kRunHung);
        },
        ::testing::ExitedWithCode(row.exitStatus), "");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("[ %s ] the faulted run ended after %.1f s\n", row.name, seconds);

    const std::vector<Box> boxes = ReadBoxes(boxesFile);
    ASSERT_EQ(boxes.size(), row.boxes.size()) << (boxes.empty() ? "" : boxes[0].caption + ": " + boxes[0].text);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& want = row.boxes[i];
        EXPECT_TRUE(CaptionMatches(boxes[i].caption, want.caption)) << boxes[i].caption << " for " << want.caption;
        if (!want.text.empty() && want.text.back() == '*')
            EXPECT_EQ(boxes[i].text.rfind(want.text.substr(0, want.text.size() - 1), 0), 0u) << boxes[i].text;
        else
            EXPECT_EQ(boxes[i].text, want.text) << i;
    }
    ExpectNothingOutside();
    ExpectNoPartialFiles(before);
    const bool faultedRunRecorded = ReadStateFile(u"game.exe") > 0;
    for (const auto& e : fs::directory_iterator(side.Path()))
        EXPECT_EQ(e.path().filename(), "boxes") << "the run wrote in the folder it was started from";

    // The next start, with the server as published: the saved timestamp as the launcher reads it.
    if (row.repair)
        row.repair(*this);
    server->ClearFaults();
    Publish(served.Path(), game);
    EngineRig next;
    next.savedTimestamp = ReadStateFile(u"game.exe");
    ASSERT_TRUE(next.Run(base, false, 60));
    for (const auto& m : next.messages.Messages())
        ADD_FAILURE() << "the next run showed: " << m.caption << ": " << m.text;
    // "All files are up to date" when the faulted run had already written every byte that counts.
    EXPECT_TRUE(next.status.caption == u"You may start the game" || next.status.caption == u"All files are up to date")
        << platform::ToUtf8(next.status.caption);
    for (const PublishedFile& f : game) {
        ASSERT_TRUE(fs::is_regular_file(inst / fs::u8path(f.path))) << f.path;
        EXPECT_EQ(Md5Hex(box.Read("inst/" + f.path)), Md5Hex(f.content)) << f.path;
    }
    // A run that fetched something records it; one that found everything current writes nothing.
    EXPECT_EQ(ReadStateFile(u"game.exe") > 0, faultedRunRecorded || next.status.caption == u"You may start the game");
    ExpectNothingOutside();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultRun,
    ::testing::Values(
        // The connection cut in the one object of a GET, and in a batch reply.
        FaultRow{"BigObjectCutBeforeItsBody",
                 [](FaultRun& t) { t.CutOrStall("/big.pak.bz2", 0, false); },
                 {{kUnable, "big.pak"}}},
        FaultRow{"BigObjectCutInside",
                 [](FaultRun& t) { t.CutOrStall("/big.pak.bz2", 5000, false); },
                 {{kUnable, "big.pak"}}},
        FaultRow{"BigObjectCutBeforeItsLastByte",
                 [](FaultRun& t) { t.CutOrStall("/big.pak.bz2", t.ObjectSize("big.pak") - 1, false); },
                 {{kUnable, "big.pak"}}},
        FaultRow{"BatchCutBeforeItsBody",
                 [](FaultRun& t) { t.CutOrStall("/download.php", 0, false); },
                 {{kUnable, kCaseHint}}},
        FaultRow{"BatchCutInTheFirstObject",
                 [](FaultRun& t) { t.CutOrStall("/download.php", 20, false); },
                 {{kUnable, kCaseHint}}},
        FaultRow{"BatchCutBetweenTwoObjects",
                 [](FaultRun& t) { t.CutOrStall("/download.php", t.ObjectSize("a.txt"), false); },
                 {{kUnable, kCaseHint}}},
        FaultRow{
            "BatchCutBeforeItsLastByte",
            [](FaultRun& t) { t.CutOrStall("/download.php", static_cast<int64_t>(t.BatchBody().size()) - 1, false); },
            {{kUnable, kCaseHint}}},
        // The server stops answering: the stall limit ends the request and the run fails.
        FaultRow{"ServerStallsInABigObject",
                 [](FaultRun& t) { t.CutOrStall("/big.pak.bz2", 5000, true); },
                 {{kUnable, "big.pak"}}},
        FaultRow{"ServerStallsInABatch",
                 [](FaultRun& t) { t.CutOrStall("/download.php", 20, true); },
                 {{kUnable, kCaseHint}}},
        // Not what was asked for.
        FaultRow{"BigObjectIsAnErrorPage",
                 [](FaultRun& t) {
                     PhpServer::Fault f;
                     f.status = 404;
                     f.body = "<html><body>404 Not Found</body></html>";
                     t.server->AddFault("/big.pak.bz2", f);
                 },
                 {{kUnable, "big.pak"}}},
        FaultRow{"BatchReplyIsAnErrorPage",
                 [](FaultRun& t) {
                     PhpServer::Fault f;
                     f.status = 502;
                     f.body = "<html><body>502 Bad Gateway</body></html>";
                     t.server->AddFault("/download.php", f);
                 },
                 {{kUnable, "<html><body>502 Bad Gateway</body></html>" + kCaseHint}}},
        FaultRow{"TruncatedBigObject", [](FaultRun& t) { Truncate(t.Object("big.pak")); }, {{kUnable, "big.pak"}}},
        FaultRow{"CorruptedBigObject",
                 [](FaultRun& t) { Corrupt(t.Object("big.pak")); },
                 {{"BZ_Error: -4", "*"}, {kUnable, "big.pak"}}},
        FaultRow{"TruncatedObjectInABatch",
                 [](FaultRun& t) { Truncate(t.Object("data/b.bin")); },
                 {{kUnable, "data\\b.bin"}}},
        FaultRow{"CorruptedObjectInABatch",
                 [](FaultRun& t) { Corrupt(t.Object("data/b.bin")); },
                 // Here the damage makes the decoder wait for more than the reply holds.
                 {{kUnable, "data\\b.bin"}}},
        FaultRow{"ObjectOfOtherContentLargerThanListed",
                 [](FaultRun& t) { WriteFile(t.Object("a.txt"), Bzip2("not alpha\n")); },
                 // Its compressed bytes pass the listed size: a transfer error.
                 {{kUnable, kCaseHint}}},
        FaultRow{"ObjectOfOtherContent",
                 [](FaultRun& t) { ReplaceObject(t, 1, Bzip2("not alpha\n")); },
                 // The run carries on and ends normally; the state file is not written, so the next
                 // start checks everything again.
                 {{"a.txt", "Hashes mismatch!"}},
                 kRunReturned},
        FaultRow{"BatchReplyGoesOnAfterTheLastObject",
                 [](FaultRun& t) {
                     PhpServer::Fault f;
                     f.body = t.BatchBody() + "and then some";
                     t.server->AddFault("/download.php", f);
                 },
                 {{"BZ_Error: -2", "*"}, {kUnable, kCaseHint}}},
        FaultRow{"BigReplyGoesOnAfterItsObject",
                 [](FaultRun& t) {
                     std::ofstream(t.Object("big.pak"), std::ios::binary | std::ios::app) << "and then some";
                 },
                 {{kUnable, "big.pak"}}},
        // The disk fills up (a file-size limit stands in for it).
        FaultRow{"DiskFullInABigObject", [](FaultRun&) {}, {{"27", "n = *"}, {kUnable, "big.pak"}}, 0, 50000},
        FaultRow{"DiskFullInABatch", [](FaultRun&) {}, {{"27", "n = *"}, {kUnable, kCaseHint}}, 0, 150000},
        // Targets the run cannot write.
        FaultRow{"TargetIsAFolder",
                 [](FaultRun& t) { fs::create_directory(t.inst / "c.txt"); },
                 {CannotCreate("c.txt", EISDIR), {kUnable, kCaseHint}},
                 0,
                 0,
                 [](FaultRun& t) { fs::remove(t.inst / "c.txt"); }},
        FaultRow{"TargetIsReadOnly",
                 [](FaultRun& t) {
                     t.box.Write("inst/c.txt", "old");
                     // The superuser writes read-only files anyway; the immutable flag stops it too.
                     fs::permissions(t.inst / "c.txt", fs::perms::owner_read);
                     if (std::FILE* probe = std::fopen((t.inst / "c.txt").c_str(), "r+")) {
                         std::fclose(probe);
                         if (!MakeImmutable(t.inst / "c.txt", true))
                             GTEST_SKIP() << "cannot make a file read-only for this user";
                     }
                 },
                 // Refused by the permissions (EACCES), or for the superuser by the flag (EPERM).
                 {{std::to_string(EACCES) + "|" + std::to_string(EPERM), "c.txt"}, {kUnable, kCaseHint}},
                 0,
                 0,
                 [](FaultRun& t) {
                     EXPECT_EQ(t.box.Read("inst/c.txt"), "old");
                     MakeImmutable(t.inst / "c.txt", false);
                     fs::permissions(t.inst / "c.txt", fs::perms::owner_read | fs::perms::owner_write);
                 }},
        FaultRow{"FolderCannotBeCreated",
                 [](FaultRun& t) { t.box.Write("inst/data", "a file named like the folder"); },
                 {CannotCreate("data", EEXIST), CannotCreate("data\\b.bin", ENOTDIR), {kUnable, kCaseHint}},
                 0,
                 0,
                 [](FaultRun& t) { fs::remove(t.inst / "data"); }},
        // Nothing lost: a failed or wrong transfer leaves the installed file as it was.
        FaultRow{"BatchReplyIsA503PageOverAnOldGame",
                 [](FaultRun& t) {
                     PhpServer::Fault f;
                     f.status = 503;
                     f.body = "<html><body>503 Service Unavailable</body></html>";
                     t.server->AddFault("/download.php", f);
                 },
                 {{kUnable, "<html><body>503 Service Unavailable</body></html>" + kCaseHint}},
                 0,
                 0,
                 nullptr,
                 true},
        FaultRow{
            "BatchCutInItsLastObjectOverAnOldGame",
            [](FaultRun& t) { t.CutOrStall("/download.php", static_cast<int64_t>(t.BatchBody().size()) - 100, false); },
            {{kUnable, kCaseHint}},
            0,
            0,
            nullptr,
            true},
        FaultRow{"BigObjectCutInsideOverAnOldGame",
                 [](FaultRun& t) { t.CutOrStall("/big.pak.bz2", 5000, false); },
                 {{kUnable, "big.pak"}},
                 0,
                 0,
                 nullptr,
                 true},
        FaultRow{"ObjectOfOtherContentKeepsTheOldFile",
                 [](FaultRun& t) { ReplaceObject(t, 1, Bzip2("not alpha\n")); },
                 {{"a.txt", "Hashes mismatch!"}},
                 kRunReturned,
                 0,
                 [](FaultRun& t) { EXPECT_EQ(t.box.Read("inst/a.txt"), OldContent("a.txt")); },
                 true},
        FaultRow{"DiskFullInABatchOverAnOldGame",
                 [](FaultRun&) {},
                 {{"27", "n = *"}, {kUnable, kCaseHint}},
                 0,
                 150000,
                 nullptr,
                 true},
        // Bounds: a bomb stops at the plain length the list gives, an endless object at its size.
        FaultRow{"BombStopsAtItsListedLength",
                 [](FaultRun& t) {
                     std::vector<PublishedFile> bomb = t.game;
                     bomb[3].object = Bzip2(std::string(64 << 20, '\0'));
                     bomb[3].length = static_cast<int64_t>(bomb[3].content.size());
                     Publish(t.served.Path(), bomb);
                 },
                 {{kUnable, "data\\b.bin\n\nThe file decodes to more than the 200000 bytes the update list gives."},
                  {kUnable, kCaseHint}},
                 0,
                 0,
                 nullptr,
                 true},
        FaultRow{"EndlessBigObjectStopsAtItsListedSize",
                 [](FaultRun& t) {
                     // Larger than its listed size from the first copy on.
                     WriteFile(t.Object("big.pak"), Bzip2(RandomBytes(11 << 20, 7)));
                     Endless(t, "/big.pak.bz2");
                 },
                 {{kUnable, "big.pak"}},
                 0,
                 0,
                 nullptr,
                 true},
        FaultRow{"EndlessObjectInABatchStopsAtItsListedSize",
                 [](FaultRun& t) { Endless(t, "/download.php", Bzip2(RandomBytes(256 << 10, 8))); },
                 {{kUnable, kCaseHint}},
                 0,
                 0,
                 nullptr,
                 true},
        // Nothing outside: links, special files and other names of a file are never written through.
        FaultRow{"FolderIsALinkOutside",
                 [](FaultRun& t) {
                     t.OutsideFile("elsewhere/b.bin");
                     fs::create_directory_symlink(t.outside.Path() / "elsewhere", t.inst / "data");
                 },
                 {Refused("data\\b.bin"), {kUnable, kCaseHint}},
                 0,
                 0,
                 [](FaultRun& t) { fs::remove(t.inst / "data"); }},
        FaultRow{"FileIsALinkOutside",
                 [](FaultRun& t) { fs::create_symlink(t.OutsideFile("readme"), t.inst / "c.txt"); },
                 {Refused("c.txt"), {kUnable, kCaseHint}},
                 0,
                 0,
                 [](FaultRun& t) { fs::remove(t.inst / "c.txt"); }},
        FaultRow{"FileIsALinkToADevice",
                 [](FaultRun& t) { fs::create_symlink("/dev/zero", t.inst / "c.txt"); },
                 {Refused("c.txt"), {kUnable, kCaseHint}},
                 0,
                 0,
                 [](FaultRun& t) { fs::remove(t.inst / "c.txt"); }},
        FaultRow{"FileIsAFifo",
                 [](FaultRun& t) { ASSERT_EQ(::mkfifo((t.inst / "c.txt").c_str(), 0644), 0); },
                 {Refused("c.txt"), {kUnable, kCaseHint}},
                 0,
                 0,
                 [](FaultRun& t) { fs::remove(t.inst / "c.txt"); }},
        FaultRow{"FileIsADevice",
                 [](FaultRun& t) {
                     if (::mknod((t.inst / "c.txt").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0)
                         GTEST_SKIP() << "cannot make a device node as this user";
                 },
                 {Refused("c.txt"), {kUnable, kCaseHint}},
                 0,
                 0,
                 [](FaultRun& t) { fs::remove(t.inst / "c.txt"); }},
        FaultRow{"FileHasASecondName",
                 [](FaultRun& t) { fs::create_hard_link(t.OutsideFile("hard"), t.inst / "c.txt"); },
                 {},
                 kRunReturned},
        FaultRow{"StateFileIsALinkOutside",
                 [](FaultRun& t) { fs::create_symlink(t.OutsideFile("state"), t.inst / "data.dat"); },
                 {{"Varnoth", "Cannot create file \"*"}},
                 kRunReturned,
                 0,
                 [](FaultRun& t) { fs::remove(t.inst / "data.dat"); }},
        // The installation is the launcher's folder, whatever folder it starts in.
        FaultRow{"StartedFromAnotherFolder", [](FaultRun&) {}, {}, kRunReturned, 0, nullptr, false, true}),
    [](const auto& info) { return info.param.name; });

void Endless(FaultRun& t, const std::string& path, std::optional<std::string> body)
{
    PhpServer::Fault f;
    f.body = std::move(body);
    f.endless = true;
    t.server->AddFault(path, f);
}

} // namespace

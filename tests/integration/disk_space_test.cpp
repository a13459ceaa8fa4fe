// A run on a disk that is short of space, on a small tmpfs mounted over the installation in a
// mount namespace of this process's own: the run that does not fit says so with both figures and
// writes nothing; a disk that fills while a file is written says so in plain words and leaves
// the old file as it was.
#include "support/EngineRig.h"
#include "support/Noise.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"
#include "support/TestPublisher.h"

#include "BatchDownload.h"
#include "LocalCheck.h"
#include "Manifest.h"
#include "Notices.h"
#include "PatchApply.h"
#include "SpaceCheck.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

constexpr int kDiskBytes = 1 << 20;

std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string& content = files[fs::relative(e.path(), root).string()];
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

// The threads this one starts from now on see the mounts of a namespace of its own, so that the
// test's mount is nobody else's. Empty, or why it could not be had.
std::string OwnMountNamespace()
{
    static const std::string why = []() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making / private: ") + std::strerror(errno);
        return {};
    }();
    return why;
}

class SmallDisk : public ::testing::Test
{
public:
    TempTree served;
    TempTree box;
    fs::path inst = box.Path() / "inst";
    std::unique_ptr<PhpServer> server;
    std::unique_ptr<ScopedCurrentDir> cwd;
    bool mounted = false;

    void SetUp() override
    {
        fs::create_directory(inst);
        std::string why = OwnMountNamespace();
        const std::string options = "size=" + std::to_string(kDiskBytes);
        if (why.empty() && ::mount("tmpfs", inst.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            why = std::string("mount -t tmpfs: ") + std::strerror(errno);
        // Mounting needs CAP_SYS_ADMIN (root, as the test suite runs in CI).
        if (!why.empty())
            GTEST_SKIP() << "no small disk for the installation: " << why;
        mounted = true;
        cwd = std::make_unique<ScopedCurrentDir>(inst);
        platform::OverrideExecutablePath((inst / "launcher").u16string());
        server = std::make_unique<PhpServer>(served.Path());
    }

    void TearDown() override
    {
        platform::OverrideExecutablePath(u"");
        server.reset();
        cwd.reset();
        if (mounted)
            ::umount2(inst.c_str(), MNT_DETACH);
    }

    std::string Base() const { return server->BaseUrl(); }

    void Install(const std::string& path, const std::string& content)
    {
        fs::create_directories((inst / path).parent_path());
        std::ofstream(inst / path, std::ios::binary) << content;
    }
};

TEST_F(SmallDisk, ARunThatDoesNotFitShowsBothFiguresInTheWindowsLanguageAndWritesNothing)
{
    std::vector<PublishedFile> game = {{"a.pak", RandomBytes(600000, 1)}, {"data/b.pak", RandomBytes(700000, 2)}};
    for (PublishedFile& f : game)
        f.length = static_cast<int64_t>(f.content.size());
    Publish(served.Path(), game);
    Install("a.pak", "the old a");
    const auto before = Snapshot(inst);

    for (const uint32_t base : {0u, 100u}) {
        SCOPED_TRACE(base);
        EngineRig rig;
        const std::vector<std::u16string> notices = EnglishStrings(base + kNoticeStrings);
        ASSERT_FALSE(notices.empty());
        rig.window.notices.Assign(notices);
        rig.start.enabled = rig.check.enabled = false;
        ASSERT_TRUE(rig.Run(Base(), true));

        // In 4 kB pages: 1,302,528 bytes (the two new files, and the old a.pak's page beside its
        // new copy until that takes its place), shown rounded up; of the 1 MiB disk, the old
        // a.pak's page is taken.
        EXPECT_EQ(rig.Texts(),
                  std::vector<std::string>{platform::ToUtf8(FillNotice(notices[0], u"1.4 MB", u"1.0 MB"))});
        EXPECT_EQ(rig.Captions(), std::vector<std::string>{"Unable to download..."});
        EXPECT_EQ(rig.status.tag, 3);
        EXPECT_TRUE(rig.start.enabled);
        EXPECT_TRUE(rig.check.enabled);
        EXPECT_EQ(Snapshot(inst), before);
    }
}

TEST_F(SmallDisk, ANewLauncherThatDoesNotFitIsNotFetched)
{
    Install("launcher", "the running launcher");
    const auto before = Snapshot(inst);
    const std::string newLauncher = RandomBytes(2 * kDiskBytes, 3);
    served.Write("launcher.bz2", Bzip2(newLauncher));
    File self = EntryFor(u"launcher", newLauncher);
    self.length = static_cast<int64_t>(newLauncher.size());

    EngineRig rig(platform::FromUtf8(Base()));
    EXPECT_EQ(rig.ReplaceSelf(self), -1);
    EXPECT_EQ(rig.Texts(), std::vector<std::string>{platform::ToUtf8(
                               FillNotice(EnglishStrings(kNoticeStrings).at(0), u"2.1 MB", u"1.0 MB"))});
    EXPECT_EQ(rig.status.tag, 3);
    for (const PhpServer::Request& r : server->Requests())
        EXPECT_NE(r.path, "/launcher.bz2");
    EXPECT_EQ(Snapshot(inst), before);
}

TEST_F(SmallDisk, ADiskThatFillsWhileAFileIsWrittenSaysSoAndLeavesTheOldFile)
{
    // Zeros compress to almost nothing and the list gives no plain length: the check lets the run
    // go, and the disk fills on the way.
    std::vector<PublishedFile> game = {{"zeros.bin", std::string(4 * kDiskBytes, '\0')}};
    Publish(served.Path(), game);
    Install("zeros.bin", "the old zeros");
    const auto before = Snapshot(inst);

    EngineRig rig(platform::FromUtf8(Base()), true);
    std::ifstream in(served.Path() / "files.xml", std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FileSet set;
    File self;
    ASSERT_TRUE(ParseManifest(body, set, self));
    std::vector<File> list(set.begin(), set.end());
    rig.CheckLocalFiles(list, false, 0);
    ASSERT_TRUE(EnoughSpace(rig.Report(), PlannedFiles(list)));
    EXPECT_FALSE(rig.DownloadFiles(list));

    const std::vector<std::string> texts = rig.Texts();
    ASSERT_FALSE(texts.empty());
    const std::string full = platform::ToUtf8(EnglishStrings(kNoticeStrings).at(1));
    EXPECT_EQ(texts[0].substr(0, full.size()), full);
    EXPECT_NE(texts[0].find("\n\nn = "), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(", sizeof(buffer) - strm.avail_out = 65536"), std::string::npos) << texts[0];
    EXPECT_EQ(rig.Captions()[0], std::to_string(ENOSPC));
    EXPECT_EQ(Snapshot(inst), before);
}

} // namespace

// A patch's result is written through a mapping of its staged file: on a disk without room for it,
// the blocks must be refused when it is staged, not as a signal ending the process mid-write.
TEST_F(SmallDisk, APatchWhoseResultDoesNotFitIsRefusedWhenStagedAndTheOldFileStays)
{
    Install("base.bin", "the old base");
    const auto before = Snapshot(inst);
    PatchApply apply;
    EXPECT_FALSE(apply.Begin(u"base.bin", u"base.bin", 2 * kDiskBytes));
    EXPECT_NE(apply.Failure().find(u"cannot stage"), std::u16string::npos);
    EXPECT_EQ(Snapshot(inst), before);
}

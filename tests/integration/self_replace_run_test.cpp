// Whole update runs against the real server whose manifest names the launcher itself: the run
// goes on when the launcher is current, ends with the replacement started when it differs, and
// hands the window back when the new launcher cannot be fetched.
#include "SelfReplace.h"
#include "support/PhpServer.h"
#include "support/EngineRig.h"
#include "support/SelfUpdateRig.h"

#include "platform/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const std::string kNew = "new launcher, version 2";

class SelfReplaceRun : public ::testing::Test
{
protected:
    SelfUpdateRig rig;
    EngineRig h;
};

TEST_F(SelfReplaceRun, CurrentLauncherGoesOnToTheFiles)
{
    rig.PublishManifest(SelfUpdateRig::SelfEntry(u"tool.exe", "old launcher"), {{u"data\\a.txt", "game data"}});
    PhpServer server(rig.published.Path());
    ASSERT_TRUE(h.Run(server.BaseUrl()));

    EXPECT_EQ(rig.install.Read("data/a.txt"), "game data");
    EXPECT_EQ(server.Count("GET", "/tool.exe.bz2"), 0u);
    EXPECT_TRUE(rig.starts.Starts().empty());
    EXPECT_EQ(rig.terminate.Count(), 0);
    EXPECT_TRUE(h.start.enabled);
    EXPECT_TRUE(h.messages.Messages().empty());
}

TEST_F(SelfReplaceRun, DifferentLauncherIsFetchedAndTheRunEndsWithTheReplacementStarted)
{
    const File self = rig.Publish(u"tool.exe", kNew);
    rig.PublishManifest(self, {{u"data\\a.txt", "game data"}});
    PhpServer server(rig.published.Path());
    ASSERT_TRUE(h.Run(server.BaseUrl()));

    EXPECT_EQ(rig.install.Read("tool.exe.new"), kNew);
    EXPECT_EQ(rig.install.Read("tool.exe"), "old launcher");
    EXPECT_FALSE(rig.install.Exists("data/a.txt"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/tool.exe.bz2");

    EXPECT_EQ(rig.starts.Starts().size(), 1u);
    EXPECT_TRUE(rig.install.Exists(kUpdateScript));
    EXPECT_EQ(rig.terminate.Count(), 1);
    // No final steps: the buttons stay disabled while the application ends.
    EXPECT_FALSE(h.start.enabled);
    EXPECT_FALSE(h.check.enabled);
    EXPECT_EQ(h.status.tag, -4);
    EXPECT_TRUE(h.messages.Messages().empty());
}

TEST_F(SelfReplaceRun, LauncherThatCannotBeFetchedHandsTheWindowBackWithoutCheckingFiles)
{
    const File self = SelfUpdateRig::SelfEntry(u"tool.exe", kNew); // never published: the server answers 404
    rig.PublishManifest(self, {{u"data\\a.txt", "game data"}});
    PhpServer server(rig.published.Path());
    ASSERT_TRUE(h.Run(server.BaseUrl()));

    const auto boxes = h.messages.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "tool.exe");
    EXPECT_EQ(boxes[0].caption, "Unable to download...");
    EXPECT_EQ(h.status.tag, 3);
    EXPECT_EQ(h.status.caption, u"Could not update files");
    EXPECT_FALSE(rig.install.Exists("data/a.txt"));
    EXPECT_EQ(server.Count("POST"), 0u);
    EXPECT_TRUE(h.start.enabled);
    EXPECT_TRUE(h.check.enabled);
    EXPECT_EQ(h.totalBar.position, 1);
    EXPECT_EQ(h.totalBar.max, 1);
    EXPECT_FALSE(rig.install.Exists(kUpdateScript));
    EXPECT_EQ(rig.terminate.Count(), 0);
}

// The new launcher and the script are never written through a link someone placed beside the
// launcher: the run fails naming the file, the link and what it points at stay as they were.
TEST_F(SelfReplaceRun, NewLauncherOrScriptNamedByALinkIsNotWrittenThrough)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs symbolic links, which MinGW's std::filesystem cannot make under Wine";
#endif
    const struct
    {
        const char* link;
        const char* boxStart; // the failure box's text begins so
    } cases[] = {
        {"tool.exe.new", "Refused to write tool.exe.new\n\n"},
        {"update.sh", ""}, // the script's full path, then why
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const File self = rig.Publish(u"tool.exe", kNew);
        rig.PublishManifest(self, {{u"data\\a.txt", "game data"}});
        const fs::path target = rig.published.Path() / "outside-target";
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "outside\n";
        const fs::path link = rig.install.Path() / c.link;
        fs::remove(link);
        fs::create_symlink(target, link);
        PhpServer server(rig.published.Path());
        EngineRig run;
        ASSERT_TRUE(run.Run(server.BaseUrl()));

        EXPECT_EQ(rig.install.Read(c.link), "outside\n"); // read through the link: the target is unchanged
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(rig.starts.Starts().size(), 0u);
        EXPECT_EQ(rig.terminate.Count(), 0);
        bool named = false;
        for (const auto& box : run.messages.Messages())
            named = named || (box.text.find(c.link) != std::string::npos && box.text.rfind(c.boxStart, 0) == 0);
        EXPECT_TRUE(named) << "no box names " << c.link;
        EXPECT_EQ(run.status.caption, u"Could not update files");
        fs::remove(link);
    }
}

} // namespace

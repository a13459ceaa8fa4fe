// The real launcher binary on its own X server (Xvfb) against the real batch script under php -S:
// a player's fresh folder brought to the published state and the game started with Start; the
// start-up failures that end it with status 1; a server that is down. Clicks and keys come from
// xdotool; message boxes are seen on the launcher's standard error and answered with Return.
#include "support/LauncherRig.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"
#include "support/VirtualDisplay.h"

#include "config/PackFormat.h"
#include "platform/ChildProcess.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kLauncherBinary = fs::path(LAUNCHER_BINARY_DIR) / "bin/launcher";
const fs::path kScreenshots = fs::path(LAUNCHER_BINARY_DIR) / "screenshots";
constexpr int kWidth = 852;
constexpr int kHeight = 700;
// The centre of Start in the window.
constexpr int kStartX = 365 + 57;
constexpr int kStartY = 380 + 58;

// Sizes of the temporary files of a file in transfer: each is written under a temporary name
// beside its target, ".<name>.<pid>.launcher-part" (what a resumption keeps is not one of them).
std::vector<uintmax_t> PartSizes(const fs::path& target)
{
    const std::string prefix = "." + target.filename().string() + ".";
    std::vector<uintmax_t> sizes;
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".launcher-part"))
            sizes.push_back(it->file_size(ec));
    }
    return sizes;
}

uintmax_t PartSize(const fs::path& target)
{
    const std::vector<uintmax_t> sizes = PartSizes(target);
    return std::accumulate(sizes.begin(), sizes.end(), uintmax_t{0});
}

size_t PartCount(const fs::path& target)
{
    return PartSizes(target).size();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

struct Published
{
    TempTree tree;
    fs::path game = tree.Path() / "game";
    fs::path served = tree.Path() / "served";
    Published()
    {
        rig::WriteSampleGame(game);
        rig::PublishGame(game, served);
    }
};

class LauncherBinary : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { published = std::make_unique<Published>(); }
    static void TearDownTestSuite() { published.reset(); }

    void SetUp() override
    {
        fs::create_directories(install);
        fs::create_directories(home / "Desktop");
        fs::copy_file(kLauncherBinary, launcher);
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cerr << "--- launcher output ---\n" << rig::ReadFile(log) << "\n";
    }

    void StartLauncher(const fs::path& startFolder = {}) { StartLauncherAs(process, log, startFolder); }

    void StartLauncherAs(platform::ChildProcess& child, const fs::path& output, const fs::path& startFolder = {})
    {
        platform::ChildOptions options;
        options.workingDirectory = startFolder.empty() ? install.string() : startFolder.string();
        options.outputFile = output.string();
        options.environment = {
            {"DISPLAY", display.Name()},
            {"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_RUNTIME_DIR", ""},
            {"QT_QPA_PLATFORM", "xcb"},
            // Nothing of the test's session: no taskbar progress goes anywhere.
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
        };
        std::string error;
        ASSERT_TRUE(child.Start({launcher.string()}, options, error)) << error;
    }

    bool LogHas(const std::string& text) const { return rig::ReadFile(log).find(text) != std::string::npos; }

    // Answers the message box with this caption once the launcher has shown it.
    void AnswerBox(const std::string& caption)
    {
        ASSERT_TRUE(WaitUntil([&] { return LogHas("[" + caption + "] "); }, 60s)) << "no box " << caption;
        unsigned long box = 0;
        ASSERT_TRUE(WaitUntil([&] { return (box = display.FindWindow(caption)) != 0; }, 20s));
        EXPECT_TRUE(display.PressReturn(box));
    }

    // The window's top-left corner on the screen, once it is shown.
    void FindWindow(int& x, int& y)
    {
        unsigned long window = 0;
        ASSERT_TRUE(WaitUntil([&] { return (window = display.FindWindow("Varnoth")) != 0; }, 30s));
        ASSERT_TRUE(display.WindowPosition(window, x, y));
    }

    // Clicks Start until the launcher has gone (the click does nothing while Start is disabled).
    void PressStartUntilExit(int x, int y)
    {
        const bool gone = WaitUntil(
            [&] {
                display.Click(x + kStartX, y + kStartY);
                return process.Wait(1s);
            },
            60s);
        ASSERT_TRUE(gone) << "the launcher did not close after Start";
    }

    void Shot(const std::string& name, int x, int y)
    {
        display.Screenshot(kScreenshots / ("e2e-" + name + ".png"), x, y, kWidth, kHeight);
    }

    int ExitStatusWithin(std::chrono::seconds timeout)
    {
        if (!process.Wait(timeout)) {
            process.Kill();
            return -1;
        }
        return process.ExitStatus();
    }

    static std::unique_ptr<Published> published;
    TempTree tree;
    fs::path install = tree.Path() / "My Games/Varnoth Gold";
    fs::path launcher = install / "launcher";
    fs::path home = tree.Path() / "home";
    fs::path log = tree.Path() / "launcher.log";
    VirtualDisplay display;
    platform::ChildProcess process;
};

std::unique_ptr<Published> LauncherBinary::published;

} // namespace

TEST_F(LauncherBinary, BringsAFreshFolderToThePublishedStateAndStartsTheGame)
{
    PhpServer server(published->served);
    // The big file pauses half way, long enough to see the run at work.
    server.AddFault("data/world.pak.bz2", {.times = 1, .stallAfter = 5 << 20, .stallMs = 1500});
    rig::WriteSettings(launcher, server.BaseUrl());
    StartLauncher();
    int x = 0;
    int y = 0;
    FindWindow(x, y);
    Shot("start", x, y);
    if (WaitUntil([&] { return PartSize(install / rig::kBigFile) > (4u << 20); }, 60s))
        Shot("mid", x, y);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(install / "bin/data.dat"); }, 120s));
    std::this_thread::sleep_for(500ms);
    Shot("done", x, y);

    PressStartUntilExit(x, y);
    EXPECT_EQ(process.ExitStatus(), 0);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(install / rig::kStartedMarker); }, 10s));
    EXPECT_EQ(rig::ReadFile(install / rig::kStartedMarker), "started in " + install.string() + "\n");

    for (const char* file :
         {rig::kGamePath, rig::kBigFile, "data/maps/north.map", "data/maps/south.map", "readme.txt", rig::kOnceFile})
        EXPECT_TRUE(rig::SameFiles(published->game, install, file)) << file;
    EXPECT_EQ(fs::file_size(install / "bin/data.dat"), 8u);
    const std::string shortcut = rig::ReadFile(home / "Desktop/Varnoth.desktop");
    EXPECT_NE(shortcut.find("Exec=\"" + launcher.string() + "\"\n"), std::string::npos) << shortcut;
    EXPECT_NE(shortcut.find("Path=" + install.string() + "/\n"), std::string::npos) << shortcut;
    EXPECT_FALSE(LogHas("] ")) << "a message box was shown";
}

TEST_F(LauncherBinary, ASecondStartInTheSameFolderLeavesTheRunToTheFirst)
{
    PhpServer server(published->served);
    // The big file pauses half way: the second start comes while it is in flight.
    server.AddFault("data/world.pak.bz2", {.times = 1, .stallAfter = 5 << 20, .stallMs = 3000});
    rig::WriteSettings(launcher, server.BaseUrl());
    StartLauncher();
    int x = 0;
    int y = 0;
    FindWindow(x, y);
    ASSERT_TRUE(WaitUntil([&] { return PartSize(install / rig::kBigFile) > (4u << 20); }, 60s));

    // A double click: started from another folder, as a shortcut does.
    platform::ChildProcess second;
    const fs::path secondLog = tree.Path() / "second.log";
    StartLauncherAs(second, secondLog, tree.Path());
    ASSERT_TRUE(second.Wait(20s)) << "the second start did not leave";
    EXPECT_EQ(second.ExitStatus(), 0);
    EXPECT_EQ(rig::ReadFile(secondLog).find("] "), std::string::npos) << "the second start showed a box";
    EXPECT_EQ(PartCount(install / rig::kBigFile), 1u);

    ASSERT_TRUE(WaitUntil([&] { return fs::exists(install / "bin/data.dat"); }, 120s));
    PressStartUntilExit(x, y);
    EXPECT_EQ(process.ExitStatus(), 0);
    EXPECT_EQ(server.Count("GET", "/files.xml"), 1u) << "a second run";
    for (const char* file : {rig::kGamePath, rig::kBigFile, "data/maps/north.map", "readme.txt"})
        EXPECT_TRUE(rig::SameFiles(published->game, install, file)) << file;
    EXPECT_EQ(PartCount(install / rig::kBigFile), 0u);
    EXPECT_FALSE(LogHas("] ")) << "a message box was shown";
}

TEST_F(LauncherBinary, WithoutSettingsSaysSoAndEndsWithStatus1)
{
    StartLauncher();
    AnswerBox("Error");
    EXPECT_TRUE(LogHas("[Error] No settings. Please use Packforge.exe\n"));
    EXPECT_EQ(ExitStatusWithin(20s), 1);
    EXPECT_FALSE(fs::exists(home / "Desktop/Varnoth.desktop"));
}

TEST_F(LauncherBinary, ADamagedImagePackEndsWithStatus1)
{
    PhpServer server(published->served);
    rig::WriteSettings(launcher, server.BaseUrl());
    platform::ResourceFile file(platform::FromUtf8(launcher.string()));
    auto pack = file.Find(platform::ResourceType::RcData, kPackResourceId);
    ASSERT_TRUE(pack);
    (*pack)[pack->size() / 2] ^= 0x40; // the pack's own digest no longer matches
    platform::ResourceWriter writer(platform::FromUtf8(launcher.string()));
    writer.Set(platform::ResourceType::RcData, kPackResourceId, *pack);
    writer.Save();

    StartLauncher();
    EXPECT_EQ(ExitStatusWithin(30s), 1);
    EXPECT_EQ(server.Count("GET"), 0u) << "no update run may start";
}

TEST_F(LauncherBinary, AServerThatIsDownLeavesStartUsable)
{
    // An installation from an earlier day: the game is there.
    fs::create_directories((install / rig::kGamePath).parent_path());
    fs::copy_file(published->game / rig::kGamePath, install / rig::kGamePath);
    rig::WriteSettings(launcher, PhpServer::DeadAddress());
    StartLauncher();
    AnswerBox("Unable to download...");
    int x = 0;
    int y = 0;
    FindWindow(x, y);
    PressStartUntilExit(x, y);
    EXPECT_EQ(process.ExitStatus(), 0);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(install / rig::kStartedMarker); }, 10s));
}

// The run starts while the window is being made; a first request that fails at once must still
// show its box over the shown window, also when the run then ends the program. A race: each case
// goes a few rounds.
TEST_F(LauncherBinary, ABoxOfAFirstRequestThatFailsAtOnceComesUpOverTheShownWindow)
{
    struct Case
    {
        const char* name;
        std::optional<PhpServer::Fault> fault; // on files.xml; none: nothing listens
        std::string caption;
    };
    const std::vector<Case> cases = {
        {"a refused link", std::nullopt, "Unable to download..."},
        {"a 503 page", PhpServer::Fault{.status = 503, .body = std::string("<html><body>Busy<br></body></html>")}, "Error in XML file!"},
        // The failure that ends the program once the box is answered.
        {"a damaged self entry",
         PhpServer::Fault{.body = std::string("<files><self path=\"x\" hash=\"abc\" size=\"1\"/></files>")}, "Varnoth"},
    };
    PhpServer server(published->served);
    for (const Case& c : cases) {
        server.ClearFaults();
        if (c.fault)
            server.AddFault("/files.xml", *c.fault);
        rig::WriteSettings(launcher, c.fault ? server.BaseUrl() : PhpServer::DeadAddress());
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
            fs::remove(log);
            StartLauncher();
            // The box: a window with its caption that is not one of the window's layers.
            unsigned long box = 0;
            const auto isLayer = [&](unsigned long window) {
                int width = 0;
                int height = 0;
                return display.WindowSize(window, width, height) && width == kWidth && height == kHeight;
            };
            ASSERT_TRUE(WaitUntil(
                [&] {
                    for (unsigned long w : display.FindWindows(c.caption))
                        if (!isLayer(w))
                            box = w;
                    return box != 0;
                },
                60s))
                << "no box " << c.caption;
            const auto layers = display.FindWindows("Varnoth");
            EXPECT_EQ(std::count_if(layers.begin(), layers.end(), isLayer), 2) << "the box came up before the window";
            EXPECT_TRUE(display.PressReturn(box));
            if (!process.Wait(3s))
                process.Kill();
        }
    }
}

TEST_F(LauncherBinary, CloseEndsAtOnceWithStatus0InTheMiddleOfADownload)
{
    PhpServer server(published->served);
    server.AddFault("data/world.pak.bz2", {.times = 1, .stallAfter = 2 << 20, .stallMs = 120000});
    rig::WriteSettings(launcher, server.BaseUrl());
    StartLauncher();
    int x = 0;
    int y = 0;
    FindWindow(x, y);
    ASSERT_TRUE(WaitUntil([&] { return PartSize(install / rig::kBigFile) > 0; }, 60s));
    ASSERT_TRUE(display.Click(x + 748 + 12, y + 96 + 11));
    EXPECT_EQ(ExitStatusWithin(10s), 0);
    EXPECT_FALSE(fs::exists(install / "bin/data.dat"));
    EXPECT_FALSE(fs::exists(install / rig::kBigFile)) << "a part of a file was put in place";
}

// Killed at about 60% of the big object, the next start continues from what the first one kept
// and asks the server only for the rest.
TEST_F(LauncherBinary, KilledMidObjectTheNextStartFetchesOnlyTheRest)
{
    PhpServer server(published->served);
    const std::string object = std::string(rig::kBigFile) + ".bz2";
    const auto size = static_cast<int64_t>(fs::file_size(published->served / object));
    const int64_t at = size * 6 / 10;
    server.AddFault(object, {.times = 1, .stallAfter = at, .stallMs = 120000});
    rig::WriteSettings(launcher, server.BaseUrl());
    StartLauncher();
    // The resume file holds a short header and every byte that came.
    const fs::path resume = install / "data/.world.pak.launcher-resume";
    const auto resumeSize = [&] {
        std::error_code ec;
        const auto n = static_cast<int64_t>(fs::file_size(resume, ec));
        return ec ? 0 : n;
    };
    ASSERT_TRUE(WaitUntil([&] { return resumeSize() > at; }, 60s));
    process.Kill();
    EXPECT_EQ(process.ExitStatus(), 128 + 9);
    EXPECT_FALSE(fs::exists(install / rig::kBigFile));

    server.ClearRequests();
    StartLauncher();
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(install / "bin/data.dat"); }, 120s));
    std::vector<PhpServer::Reply> replies;
    for (const auto& reply : server.Replies())
        if (reply.path == "/" + object)
            replies.push_back(reply);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].status, 206);
    EXPECT_EQ(replies[0].range, "bytes=" + std::to_string(size - replies[0].bodyBytes) + "-");
    EXPECT_LE(replies[0].bodyBytes, size * 45 / 100);
    EXPECT_TRUE(rig::SameFiles(published->game, install, rig::kBigFile));
    EXPECT_FALSE(fs::exists(resume));
    EXPECT_FALSE(LogHas("] ")) << "a message box was shown";
}

TEST_F(LauncherBinary, StartedFromAnotherFolderInstallsIntoItsOwnAndWritesNothingThere)
{
    PhpServer server(published->served);
    rig::WriteSettings(launcher, server.BaseUrl());
    const fs::path elsewhere = tree.Path() / "terminal";
    fs::create_directories(elsewhere);
    // A file named like the launcher's own in the folder it is started from must stay as it is.
    std::ofstream(elsewhere / "launcher", std::ios::binary) << "not the launcher";
    StartLauncher(elsewhere);
    int x = 0;
    int y = 0;
    FindWindow(x, y);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(install / "bin/data.dat"); }, 120s));
    EXPECT_TRUE(rig::SameFiles(published->game, install, rig::kGamePath));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(elsewhere))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"launcher"});
    EXPECT_EQ(rig::ReadFile(elsewhere / "launcher"), "not the launcher");
    ASSERT_TRUE(display.Click(x + 748 + 12, y + 96 + 11));
    EXPECT_EQ(ExitStatusWithin(10s), 0);
}

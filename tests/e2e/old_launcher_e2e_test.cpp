// A launcher built before zstd objects and patches existed (the last commit without them) meets
// what publishers now write: a publication of zstd objects, which it leaves to the new launcher of
// the bzip2 self entry, and a publication with patches, which it installs by whole objects. All
// real: the binaries on Xvfb, php -S with download.php, packforge's own publications.
#include "support/LauncherRig.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"
#include "support/VirtualDisplay.h"

#include "Publish.h"
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kBin = fs::path(LAUNCHER_BINARY_DIR) / "bin";
// The centre of Start in the window.
constexpr int kStartX = 365 + 57;
constexpr int kStartY = 380 + 58;

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// The old launcher, configured for address, started in install on the test's display with its
// home in home.
void StartOldLauncher(platform::ChildProcess& old, const VirtualDisplay& display, const std::string& address,
                      const fs::path& install, const fs::path& home, const fs::path& log)
{
    const fs::path launcher = install / "launcher";
    fs::copy_file(LAUNCHER_OLD_LAUNCHER, launcher);
    rig::WriteSettings(launcher, address);
    platform::ChildOptions options;
    options.workingDirectory = install.string();
    options.outputFile = log.string();
    options.environment = {{"DISPLAY", display.Name()},
                           {"HOME", home.string()},
                           {"XDG_CONFIG_HOME", (home / ".config").string()},
                           {"XDG_RUNTIME_DIR", ""},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}};
    std::string error;
    ASSERT_TRUE(old.Start({launcher.string()}, options, error)) << error;
}

// Presses Start until the game has started; the launcher then ends.
void StartTheGame(VirtualDisplay& display, const fs::path& install)
{
    unsigned long window = 0;
    int x = 0, y = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = display.FindWindow("Varnoth")) != 0; }, 30s));
    ASSERT_TRUE(display.WindowPosition(window, x, y));
    ASSERT_TRUE(WaitUntil(
        [&] {
            display.Click(x + kStartX, y + kStartY);
            return fs::exists(install / rig::kStartedMarker);
        },
        60s));
}

TEST(OldLauncher, ReplacesItselfFromTheBzip2SelfEntryAndTheNewOneInstallsTheZstdObjects)
{
    TempTree tree;
    const fs::path game = tree.Path() / "game", served = tree.Path() / "served", install = tree.Path() / "install";
    const fs::path home = tree.Path() / "home", log = tree.Path() / "old-launcher.log";
    fs::create_directories(served);
    fs::create_directories(install);
    fs::create_directories(home / "Desktop");
    PhpServer server(served);

    // The new launcher, as the publisher ships it: its settings written, published as the self entry.
    rig::WriteSampleGame(game);
    const fs::path newLauncher = tree.Path() / "launcher";
    fs::copy_file(kBin / "launcher", newLauncher);
    rig::WriteSettings(newLauncher, server.BaseUrl());
    std::ostringstream out, err;
    ASSERT_EQ(packforge::RunPublish({game.string(), served.string(), "--codec", "zstd", "--self", newLauncher.string(),
                                     "--critical", "bin/*", "--once", rig::kOnceFile},
                                    out, err, false),
              0)
        << err.str();

    VirtualDisplay display;
    platform::ChildProcess old;
    ASSERT_NO_FATAL_FAILURE(StartOldLauncher(old, display, server.BaseUrl(), install, home, log));
    ASSERT_TRUE(old.Wait(120s)) << rig::ReadFile(log);
    EXPECT_EQ(old.ExitStatus(), 0) << rig::ReadFile(log);

    // The new launcher's run: every file in place, then Start starts the game and ends it.
    ASSERT_TRUE(WaitUntil(
        [&] { return rig::SameFiles(game, install, rig::kBigFile) && fs::exists(install / "bin/data.dat"); }, 120s))
        << rig::ReadFile(log);
    EXPECT_EQ(rig::ReadFile(install / "launcher"), rig::ReadFile(newLauncher));
    StartTheGame(display, install);
    for (const char* file :
         {rig::kGamePath, rig::kBigFile, "data/maps/north.map", "data/maps/south.map", "readme.txt", rig::kOnceFile})
        EXPECT_TRUE(rig::SameFiles(game, install, file)) << file;
    // The self entry as bzip2, the big file alone and the small ones in a batch as zstd.
    EXPECT_EQ(server.Count("GET", "/launcher.bz2"), 1u);
    EXPECT_EQ(server.Count("GET", "/data/world.pak.zst"), 1u);
    size_t batched = 0;
    for (const PhpServer::Request& request : server.Requests())
        for (const std::string& name : request.files.value_or(std::vector<std::string>()))
            batched += name.ends_with(".zst") ? 1 : 1000;
    EXPECT_EQ(batched, 5u);
    EXPECT_EQ(rig::ReadFile(log).find("] "), std::string::npos) << "a message box was shown";
    // The new launcher ends with Start; nothing of it is left running for the next test.
    EXPECT_TRUE(WaitUntil([&] { return display.FindWindow("Varnoth") == 0; }, 30s));
}

TEST(OldLauncher, InstallsAPublicationWithPatchesByWholeObjects)
{
    TempTree tree;
    const fs::path game = tree.Path() / "game", served = tree.Path() / "served", install = tree.Path() / "install";
    const fs::path home = tree.Path() / "home", log = tree.Path() / "old-launcher.log";
    fs::create_directories(served);
    fs::create_directories(home / "Desktop");
    PhpServer server(served);

    // Version 1 is installed; version 2 changes 4 KiB inside the big file and a line of a map, and
    // is published over version 1, so its entries list patches from version 1.
    rig::WriteSampleGame(game);
    rig::PublishGame(game, served);
    fs::copy(game, install, fs::copy_options::recursive);
    std::string pak = rig::ReadFile(game / rig::kBigFile);
    pak.replace(pak.size() / 2, 4096, std::string(4096, 'x'));
    std::ofstream(game / rig::kBigFile, std::ios::binary | std::ios::trunc) << pak;
    std::ofstream(game / "data/maps/north.map", std::ios::app) << "row added\n";
    rig::PublishGame(game, served);
    ASSERT_NE(rig::ReadFile(served / "files.xml").find("<patch "), std::string::npos);

    VirtualDisplay display;
    platform::ChildProcess old;
    ASSERT_NO_FATAL_FAILURE(StartOldLauncher(old, display, server.BaseUrl(), install, home, log));
    ASSERT_TRUE(WaitUntil(
        [&] { return rig::SameFiles(game, install, rig::kBigFile) && fs::exists(install / "bin/data.dat"); }, 120s))
        << rig::ReadFile(log);
    StartTheGame(display, install);
    ASSERT_TRUE(old.Wait(30s)) << rig::ReadFile(log);
    EXPECT_EQ(old.ExitStatus(), 0) << rig::ReadFile(log);

    for (const char* file : {rig::kBigFile, "data/maps/north.map", "data/maps/south.map", "readme.txt"})
        EXPECT_TRUE(rig::SameFiles(game, install, file)) << file;
    EXPECT_EQ(server.Count("GET", "/data/world.pak.bz2"), 1u);
    for (const PhpServer::Request& request : server.Requests()) {
        EXPECT_EQ(request.path.find(".patch"), std::string::npos) << request.path;
        for (const std::string& name : request.files.value_or(std::vector<std::string>()))
            EXPECT_EQ(name.find(".patch"), std::string::npos) << name;
    }
    EXPECT_EQ(rig::ReadFile(log).find("] "), std::string::npos) << "a message box was shown";
}

} // namespace

// The launcher replacing itself for real: an old launcher binary runs an update run against the
// real server, whose manifest names a new launcher; it fetches it, starts the system's script
// (update.sh by /bin/sh, update.bat by cmd.exe) and ends; the script swaps the binaries, starts the new one (which records that it ran) and deletes
// itself. Nothing else in the installation changes.
#include "support/PhpServer.h"
#include "support/TempTree.h"

#include "platform/ChildProcess.h"
#include "platform/ScriptRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Reads in binary mode so that Windows does not translate line ends. A file that cannot be opened
// gives an empty string rather than an error, which is why the test first asserts that both
// binaries are not empty.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Maps each path relative to root to the file's bytes. Folders and permissions are left out, so an
// empty folder left behind would go unnoticed; the launcher's execute bit is checked on its own.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (!e.is_directory())
            files[fs::relative(e.path(), root).string()] = ReadBytes(e.path());
    return files;
}

// The condition is tested before the deadline, so it runs at least once even with a zero timeout.
// The steady clock keeps changes of the system time out of the wait.
template <typename Condition> bool WaitUntil(Condition condition, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(SelfReplaceEndToEnd, OldLauncherFetchesTheNewOneWhichTheScriptPutsInPlaceAndStarts)
{
    const fs::path bin = fs::path(LAUNCHER_BINARY_DIR) / "bin";
    const std::string exe = LAUNCHER_EXE_SUFFIX;
    const std::string launcher = "launcher" + exe;
    const std::string script =
        platform::NativeScriptForm() == platform::ScriptForm::WindowsBatch ? "update.bat" : "update.sh";
    const std::string oldBinary = ReadBytes(bin / ("selfreplace_old_launcher" + exe));
    const std::string newBinary = ReadBytes(bin / ("selfreplace_new_launcher" + exe));
    ASSERT_FALSE(oldBinary.empty());
    ASSERT_FALSE(newBinary.empty());
    // Were the two equal, the comparison after the swap would pass with nothing replaced.
    ASSERT_NE(oldBinary, newBinary);

    // Published with the publisher's own tool, the new launcher as its self entry.
    TempTree game({{"game.bin", "the game"}, {"data/readme.txt", "read me"}});
    // Staged under the installed launcher's name, because the run is expected to ask for it as
    // that name with .bz2 added.
    TempTree staging(std::map<std::string, std::string>{{launcher, newBinary}});
    TempTree published;
    TempTree logs;
    {
        platform::ChildProcess publish;
        platform::ChildOptions options;
        options.outputFile = (logs.Path() / "publish.log").string();
        std::string error;
        ASSERT_TRUE(publish.Start({(bin / ("packforge" + exe)).string(), "publish", game.Path().string(),
                                   published.Path().string(), "--self", (staging.Path() / launcher).string()},
                                  options, error))
            << error;
        ASSERT_TRUE(publish.Wait(120s));
        ASSERT_EQ(publish.ExitStatus(), 0) << logs.Read("publish.log");
    }

    TempTree install({{launcher, oldBinary}, {"game.bin", "the game"}, {"data/readme.txt", "read me"}});
    // A file the test wrote need not be executable, and the old launcher is started directly from
    // this path.
    fs::permissions(install.Path() / launcher, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    PhpServer server(published.Path());
    // Taken before the old launcher starts; the expected end state is built from it.
    const auto before = Snapshot(install.Path());

    platform::ChildProcess old;
    platform::ChildOptions options;
    options.workingDirectory = install.Path().string();
    options.outputFile = (logs.Path() / "old-launcher.log").string();
    std::string error;
    ASSERT_TRUE(old.Start({(install.Path() / launcher).string(), server.BaseUrl()}, options, error)) << error;
    // This exit only ends the old launcher. The script works on after it, so its results have to
    // be polled for.
    ASSERT_TRUE(old.Wait(120s));
    EXPECT_EQ(old.ExitStatus(), 0) << logs.Read("old-launcher.log");

    ASSERT_TRUE(WaitUntil([&] { return install.Exists("new-launcher-ran"); }, 60s)) << logs.Read("old-launcher.log");
    // The script's absence alone would also hold had none been written, so the new launcher's mark
    // is awaited first. A snapshot taken before the script is gone would show one file too many.
    ASSERT_TRUE(WaitUntil([&] { return !install.Exists(script); }, 60s));

    EXPECT_EQ(ReadBytes(install.Path() / launcher), newBinary);
    const fs::perms perms = fs::status(install.Path() / launcher).permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    // The mark holds the path the new launcher was started by, which shows that it ran from the
    // old one's place and not under a temporary name.
    EXPECT_EQ(install.Read("new-launcher-ran"), (install.Path() / launcher).string() + "\n");

    auto expected = before;
    expected[launcher] = newBinary;
    expected["new-launcher-ran"] = install.Read("new-launcher-ran");
    // Comparing whole trees also catches leftovers, such as a downloaded copy that was never
    // moved.
    EXPECT_EQ(Snapshot(install.Path()), expected);

    EXPECT_EQ(server.Count("GET", "/" + launcher + ".bz2"), 1u);
    EXPECT_EQ(server.Count("POST"), 0u);
}

} // namespace

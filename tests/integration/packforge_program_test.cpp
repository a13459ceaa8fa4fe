// The publisher's tool as a program: packforge writes the settings, the string tables and a font
// into a copy of a launcher-like program, which then reads them from its own executable. On Linux
// that is the appended bundle; on Windows the resource section, written by packforge.exe under Wine.
#include "platform/ChildProcess.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kBin = fs::path(LAUNCHER_BINARY_DIR) / "bin";
const std::string kExe = LAUNCHER_EXE_SUFFIX;

// Runs a program of the build to its end; its output, or a failure naming the program and what it printed.
std::string RunProgram(const fs::path& program, const std::vector<std::string>& args, const TempTree& logs)
{
    platform::ChildProcess child;
    platform::ChildOptions options;
    options.outputFile = (logs.Path() / "output.log").string();
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    EXPECT_TRUE(child.Start(argv, options, error)) << error;
    EXPECT_TRUE(child.Wait(120s)) << program;
    std::string output = logs.Read("output.log");
    // Windows' C runtime ends printed lines with CR LF.
    std::erase(output, '\r');
    EXPECT_EQ(child.ExitStatus(), 0) << program << " " << (args.empty() ? "" : args[0]) << ": " << output;
    return output;
}

} // namespace

TEST(PackforgeProgram, WritesResourcesThatTheLauncherReadsFromItsOwnExecutable)
{
    TempTree work;
    TempTree logs;
    const fs::path launcher = work.Path() / ("launcher" + kExe);
    fs::copy_file(kBin / ("resource_echo" + kExe), launcher);
    const fs::path packforge = kBin / ("packforge" + kExe);
    const fs::path assets = fs::path(LAUNCHER_SOURCE_DIR) / "assets";

    // Without resources (its "No settings" box goes to standard error, which the log holds too).
    const std::string bare = RunProgram(launcher, {}, logs);
    EXPECT_NE(bare.find("settings: No resource!\nstring 1=\nstring 101=\nfont NECKAR=0 bytes\n"), std::string::npos)
        << bare;

    RunProgram(packforge,
        {"settings", launcher.string(), "--address", "http://127.0.0.1:1/game/", "--game-path", "system\\game.exe",
         "--shortcut-name", "Varnoth Online"},
        logs);
    RunProgram(packforge, {"strings", launcher.string(), (assets / "strings.txt").string()}, logs);
    RunProgram(packforge, {"fonts", launcher.string(), "NECKAR=" + (assets / "fonts" / "Lemonada-Regular.otf").string()}, logs);

    const auto fontSize = fs::file_size(assets / "fonts" / "Lemonada-Regular.otf");
    EXPECT_EQ(RunProgram(launcher, {}, logs), "address=http://127.0.0.1:1/game/\n"
                                       "game=system\\game.exe\n"
                                       "shortcut=Varnoth Online\n"
                                       "string 1=Checking files, please wait...\n"
                                       "string 101=فحص الملفات\n"
                                       "font NECKAR=" +
                                           std::to_string(fontSize) + " bytes\n");

    // A second settings run replaces the first and keeps the other resources.
    RunProgram(packforge, {"settings", launcher.string(), "--address", "http://127.0.0.1:2/", "--game-path", "g.exe"}, logs);
    const std::string again = RunProgram(launcher, {}, logs);
    EXPECT_NE(again.find("address=http://127.0.0.1:2/\ngame=g.exe\n"), std::string::npos) << again;
    EXPECT_NE(again.find("string 101=فحص الملفات\nfont NECKAR=" + std::to_string(fontSize)), std::string::npos)
        << again;
}

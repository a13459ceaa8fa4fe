// update.sh run by the real /bin/sh: names with shell syntax in them are handled as plain names,
// and nothing is touched before the old launcher is gone.
#include "UpdateScript.h"
#include "support/TempTree.h"

#include "platform/ChildProcess.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every file below root with its content, paths relative.
std::set<std::pair<std::string, std::string>> Snapshot(const TempTree& tree)
{
    std::set<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::recursive_directory_iterator(tree.Path()))
        if (e.is_regular_file()) {
            const std::string rel = fs::relative(e.path(), tree.Path()).string();
            files.insert({rel, tree.Read(rel)});
        }
    return files;
}

// Until the file holds a whole line: the shell creates it before it writes the line.
bool WaitForFile(const TempTree& tree, const std::string& rel, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!tree.Exists(rel) || tree.Read(rel).find('\n') == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A process id that no process has: one of a child that has ended and been reaped.
int64_t EndedProcessId()
{
    platform::ChildProcess child;
    std::string error;
    EXPECT_TRUE(child.Start({"/bin/true"}, {}, error)) << error;
    EXPECT_TRUE(child.Wait(30s));
    return child.Id();
}

void WriteAndRun(const TempTree& install, const UpdateScriptInput& input)
{
    install.Write("update.sh", UpdateShText(input));
    platform::ChildProcess sh;
    platform::ChildOptions options;
    options.workingDirectory = install.Path().string();
    std::string error;
    ASSERT_TRUE(sh.Start({"/bin/sh", (install.Path() / "update.sh").string()}, options, error)) << error;
    ASSERT_TRUE(sh.Wait(60s));
    EXPECT_EQ(sh.ExitStatus(), 0);
}

// A stand-in for the new launcher: a script that records that it ran.
const std::string kNewLauncher = "#!/bin/sh\necho ran > started\n";

TEST(UpdateShRun, NamesWithShellSyntaxAreHandledAsPlainNames)
{
    const std::string names[] = {
        "Game Launcher (x64)",
        "a$b`c;d&e|f*g?h[i]~{j}",
        "$(touch pwned)",
        "`touch pwned`",
        "x;touch pwned;y",
        "x -rf *",
        "\xe3\x83\xa9\xe3\x83\xb3\xe3\x83\x81\xe3\x83\xa3\xe3\x83\xbc \xf0\x9f\x8e\xae",
        "back\\slash",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The manifest's "\" is a folder separator: "back\slash" is the file "slash" in "back".
        const std::string onDisk = name == "back\\slash" ? "back/slash" : name;
        TempTree install({{"old " + name, "old launcher"},
                          {onDisk + ".new", kNewLauncher},
                          {"a", "bait"},
                          {"b", "bait"},
                          {"x", "bait"},
                          {"data/game.bin", "game data"}});
        auto before = Snapshot(install);

        UpdateScriptInput input;
        input.processId = static_cast<uint64_t>(EndedProcessId());
        input.exeName = platform::FromUtf8("old " + name);
        input.selfPath = platform::FromUtf8(name);
        input.renameNew = true;
        ASSERT_EQ(ScriptNameProblem(input.exeName), u"");
        ASSERT_EQ(ScriptSelfPathProblem(input.selfPath, u"update.sh"), u"");
        WriteAndRun(install, input);
        ASSERT_TRUE(WaitForFile(install, "started", 30s));

        before.erase({"old " + name, "old launcher"});
        before.erase({onDisk + ".new", kNewLauncher});
        before.insert({onDisk, kNewLauncher});
        before.insert({"started", "ran\n"});
        EXPECT_EQ(Snapshot(install), before);
        const fs::perms perms = fs::status(install.Path() / onDisk).permissions();
        EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    }
}

// The new launcher checks, when it starts, whether the old process still exists.
TEST(UpdateShRun, StartsTheNewLauncherOnlyOnceTheOldProcessIsGone)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> oldProcess;
        int exitStatus;
    };
    const Case cases[] = {
        {"ends by itself after a while, deaf to the request", {"/bin/sh", "-c", "trap '' TERM; sleep 1"}, 0},
        {"ends only when asked", {"/bin/sleep", "120"}, 128 + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ChildProcess old;
        std::string error;
        ASSERT_TRUE(old.Start(c.oldProcess, {}, error)) << error;
        const std::string pid = std::to_string(old.Id());

        TempTree install({{"tool", "old launcher"},
                          {"tool.new", "#!/bin/sh\nif kill -0 " + pid +
                                           " 2>/dev/null; then echo alive; else echo gone; fi > started\n"}});
        UpdateScriptInput input;
        input.processId = static_cast<uint64_t>(old.Id());
        input.exeName = u"tool";
        input.selfPath = u"tool";
        input.renameNew = true;
        install.Write("update.sh", UpdateShText(input));

        platform::ChildOptions options;
        options.workingDirectory = install.Path().string();
        ASSERT_TRUE(platform::StartDetached({"/bin/sh", (install.Path() / "update.sh").string()}, options, error))
            << error;
        // Reaps the old process as soon as it ends, as its parent would.
        ASSERT_TRUE(old.Wait(60s));
        EXPECT_EQ(old.ExitStatus(), c.exitStatus);
        ASSERT_TRUE(WaitForFile(install, "started", 60s));
        // Give the shell's redirection a moment to finish the line.
        for (int i = 0; i < 500 && install.Read("started").empty(); ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(install.Read("started"), "gone\n");
        EXPECT_EQ(install.Read("tool").substr(0, 9), "#!/bin/sh");
    }
}

} // namespace

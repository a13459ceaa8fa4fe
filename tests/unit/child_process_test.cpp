// platform::ChildProcess and StartDetached with real programs (/bin/sh).
#include "platform/ChildProcess.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// True once the process is gone or a zombie nobody has reaped yet; false at the deadline.
bool EndsWithin(int64_t pid, std::chrono::milliseconds deadline)
{
    // The steady clock keeps the deadline right even if the system time is changed during the
    // wait.
    auto until = std::chrono::steady_clock::now() + deadline;
    do {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string pidField, name, state;
        // The first three fields of the stat file are the id, the program name in brackets and the
        // state letter. Reading them with >> works only for names without blanks, such as
        // "(sleep)". If the file cannot be read, the process is gone.
        if (!(stat >> pidField >> name >> state) || state == "Z" || state == "X")
            return true;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// Polls until the whole file equals the content. A file that is absent, or created but still
// empty, just means another try, so the writer needs no signal to the test.
bool FileHoldsWithin(const fs::path& file, const std::string& content, std::chrono::milliseconds deadline)
{
    auto until = std::chrono::steady_clock::now() + deadline;
    do {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text == content)
            return true;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

TEST(ChildProcess, RunsInItsFolderWithExtraEnvironmentAndWritesItsOutputToAFile)
{
    TempTree tree;
    platform::ChildOptions options;
    options.workingDirectory = tree.Path().string();
    options.outputFile = (tree.Path() / "out.log").string();
    // The variable's value holds a blank to show that it arrives in one piece.
    options.environment = {{"CHILD_TEST_VALUE", "with blank"}, {"PATH", "/usr/bin:/bin"}};
    platform::ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({"sh", "-c", "pwd -P; echo \"$CHILD_TEST_VALUE\"; echo err >&2; exit 3"}, options, error))
        << error;
    ASSERT_TRUE(child.Wait(30s));
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.ExitStatus(), 3);
    // The shell prints its physical folder, so the expected path is made canonical too, in case
    // the temporary folder lies behind a symbolic link. The last line, written to standard error,
    // shows that both streams go to the same file, in order.
    EXPECT_EQ(tree.Read("out.log"), fs::canonical(tree.Path()).string() + "\nwith blank\nerr\n");
}

TEST(ChildProcess, SaysWhyAProgramCannotStart)
{
    TempTree tree{{{"script.sh", "#!/bin/sh\n"}}};
    struct Case
    {
        std::vector<std::string> argv;
        std::string folder;
        const char* message;
    };
    const Case cases[] = {
        {{"no-such-program-here"}, "", "program not found: no-such-program-here"},
        {{(tree.Path() / "script.sh").string()}, "", "could not run it"}, // not executable
        {{"sh", "-c", "true"}, (tree.Path() / "none").string(), "could not enter the working folder"},
        {{}, "", "no program given"},
    };
    // Both ways of starting must refuse each case with the same reason. For programs that cannot
    // be run, this means a failure found after the launch has begun must still reach the caller.
    for (const auto& c : cases) {
        platform::ChildOptions options;
        options.workingDirectory = c.folder;
        platform::ChildProcess child;
        std::string error;
        EXPECT_FALSE(child.Start(c.argv, options, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_FALSE(child.IsStarted());
        std::string detachedError;
        EXPECT_FALSE(platform::StartDetached(c.argv, options, detachedError));
        EXPECT_NE(detachedError.find(c.message), std::string::npos) << detachedError;
    }
}

TEST(ChildProcess, WaitEndsAtItsDeadlineAndKillEndsWhatTheChildStarted)
{
    TempTree tree;
    platform::ChildOptions options;
    options.workingDirectory = tree.Path().string();
    platform::ChildProcess child;
    std::string error;
    // The shell starts a sleep in the background, writes its process id to a file and waits. That
    // gives the test a grandchild it can watch by id.
    ASSERT_TRUE(child.Start({"sh", "-c", "sleep 60 & echo $! > grandchild; wait"}, options, error)) << error;
    // The shell stays for as long as the sleep does, 60 seconds, so this wait must run out, and
    // running out must leave the child alive.
    EXPECT_FALSE(child.Wait(100ms));
    EXPECT_TRUE(child.Running());
    std::string grandchild;
    auto until = std::chrono::steady_clock::now() + 30s;
    // The file may not exist yet, or may still be empty, so the read is repeated until a line
    // arrives.
    while (grandchild.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
        std::ifstream in(tree.Path() / "grandchild");
        std::getline(in, grandchild);
    }
    ASSERT_FALSE(grandchild.empty());

    child.Kill();
    EXPECT_FALSE(child.Running());
    // An end by signal is given as 128 plus the signal number, as shells do; signal 9 is SIGKILL.
    EXPECT_EQ(child.ExitStatus(), 128 + 9);
    // Killing only the shell would leave the sleep running for most of its 60 seconds, well beyond
    // this deadline of 10.
    EXPECT_TRUE(EndsWithin(std::stoll(grandchild), 10s));
}

TEST(ChildProcess, KillsAndReapsItsChildWhenItGoes)
{
    // Declared outside the block so that the id is still known after the ChildProcess has been
    // destroyed.
    int64_t id = 0;
    {
        platform::ChildProcess child;
        std::string error;
        ASSERT_TRUE(child.Start({"sleep", "60"}, {}, error)) << error;
        id = child.Id();
        EXPECT_TRUE(child.Running());
    }
    // A killed process keeps its /proc entry until its parent collects the exit status, so a
    // missing entry proves both steps.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(id))) << "killed and reaped, not left a zombie";
}

TEST(StartDetached, StartsAProgramThatRunsOnItsOwn)
{
    TempTree tree;
    platform::ChildOptions options;
    options.workingDirectory = tree.Path().string();
    std::string error;
    int64_t pid = 0;
    // $$ is the shell's own process id, so the file shows whether the id handed back belongs to
    // the program itself and not to some process in between.
    ASSERT_TRUE(platform::StartDetached({"sh", "-c", "echo $$ > detached.txt"}, options, error, &pid)) << error;
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(FileHoldsWithin(tree.Path() / "detached.txt", std::to_string(pid) + "\n", 30s));
}

} // namespace

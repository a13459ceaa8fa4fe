// One launcher per installation folder: the lock one start holds, what a second start in the same
// folder finds and asks, and a lock that a killed holder leaves behind.
#include "support/TempTree.h"

#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using platform::InstanceLock;
using namespace std::chrono_literals;

namespace {

// Polls every 10 ms and gives up after 10 s, returning false so that the caller's EXPECT reports
// it. The condition is tested before the clock, so one already met returns at once.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(InstanceLock, OneHolderPerFolderWhichASecondStartAsksToComeForward)
{
    TempTree install;
    TempTree other;
    ScopedCurrentDir cwd(install.Path());
    int error = 0;
    InstanceLock first;
    ASSERT_EQ(first.Acquire(error), InstanceLock::State::Held) << error;
    EXPECT_FALSE(InstanceLock::AskHolderToComeForward()) << "nothing answers yet";

    // Atomic, as the callback may run on another thread than the loop that polls it. The callback
    // holds a reference, and asked is destroyed before first, hence StopAnswering before the test
    // ends.
    std::atomic<int> asked{0};
    first.Answer([&asked] { ++asked; });
    InstanceLock second;
    EXPECT_EQ(second.Acquire(error), InstanceLock::State::HeldElsewhere);
    // Each request is waited for before the next goes out: two at once could take asked past 1
    // before a poll saw it.
    for (int request = 1; request <= 2; ++request) {
        EXPECT_TRUE(InstanceLock::AskHolderToComeForward());
        EXPECT_TRUE(WaitUntil([&] { return asked == request; })) << asked;
    }

    // Another folder has a lock of its own.
    {
        ScopedCurrentDir elsewhere(other.Path());
        InstanceLock third;
        EXPECT_EQ(third.Acquire(error), InstanceLock::State::Held);
        EXPECT_FALSE(InstanceLock::AskHolderToComeForward());
    }

    first.StopAnswering();
    EXPECT_FALSE(InstanceLock::AskHolderToComeForward());
    EXPECT_EQ(asked, 2);
}

TEST(InstanceLock, ALockLeftByAKilledHolderNeverBlocks)
{
#ifdef _WIN32
    GTEST_SKIP() << "a holder killed by a signal (fork and kill are POSIX)";
#else
    TempTree install;
    ScopedCurrentDir cwd(install.Path());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock;
        int error = 0;
        const char held = lock.Acquire(error) == InstanceLock::State::Held ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        // The child must never return into the test runner; pause() comes back after a handled
        // signal, hence the loop.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // Blocks until the child has tried the lock. With the parent's own write end closed, a child
    // that died early gives end of file and a failed ASSERT instead of a hang.
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, 'y');
    int error = 0;
    {
        InstanceLock second;
        EXPECT_EQ(second.Acquire(error), InstanceLock::State::HeldElsewhere);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits for the child's end, so that next does not race with a holder still being torn down.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    InstanceLock next;
    EXPECT_EQ(next.Acquire(error), InstanceLock::State::Held);
#endif
}

} // namespace

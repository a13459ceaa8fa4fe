// The worker thread and the dispatcher: a GUI thread that waits for a worker keeps serving its
// Synchronize calls, and what the worker queued has run when the wait ends.
#include "platform/Dispatcher.h"
#include "platform/Thread.h"
#include "support/GuiThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

class ChattyThread : public platform::TThread
{
public:
    ChattyThread() : TThread(true) {}
    ~ChattyThread() override { TerminateAndWait(); }

    std::atomic<bool> started{false};
    int synchronized = 0; // GUI thread only
    int queued = 0;       // GUI thread only

protected:
    void Execute() override
    {
        started = true;
        while (!Terminated()) {
            platform::Queue([this] { ++queued; });
            platform::Synchronize([this] { ++synchronized; });
        }
        for (int i = 0; i < 100; ++i)
            platform::Queue([this] { ++queued; });
        platform::Synchronize([this] { ++synchronized; });
    }
};

} // namespace

TEST(WorkerThread, DestroyingItOnTheGuiThreadWhileItSynchronizesDoesNotDeadlock)
{
    GuiThread gui;
    std::unique_ptr<ChattyThread> thread;
    gui.Synchronize([&] {
        thread = std::make_unique<ChattyThread>();
        thread->Start();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!thread->started && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    int queued = -1, synchronized = -1;
    gui.Synchronize([&] {
        thread->TerminateAndWait(); // on the GUI thread, while the worker waits for it
        queued = thread->queued;
        synchronized = thread->synchronized;
        thread.reset();
    });
    EXPECT_GE(synchronized, 1);
    EXPECT_EQ(queued, synchronized + 99) << "every queued call ran before the wait ended";
}

TEST(WorkerThread, SynchronizeRethrowsInTheCaller)
{
    GuiThread gui;
    std::thread worker([] {
        EXPECT_THROW(platform::Synchronize([] { throw std::runtime_error("on the GUI thread"); }), std::runtime_error);
    });
    worker.join();
}

// The window's dispatcher on the Win32 message loop and its message boxes (platform/win32) as
// the launcher uses them, under Wine: work handed over by a worker runs on the GUI thread in the
// order it was handed over, also while the GUI thread sits in a modal loop; a message box has no
// owner and holds its caller until closed.
#include "Win32AppLoop.h"
#include "Win32Window.h"
#include "platform/Dispatcher.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/win32/SystemMessageSink.h"
#include "platform/win32/WindowDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The first window of the dialog class with that caption.
HWND FindBox(const wchar_t* caption)
{
    return FindWindowW(L"#32770", caption);
}

class Win32Dispatch : public ::testing::Test
{
protected:
    Win32Dispatch()
    {
        platform::SetDispatcher(&dispatcher);
        platform::SetMessageSink(&sink);
    }
    ~Win32Dispatch() override
    {
        platform::SetMessageSink(nullptr);
        platform::SetDispatcher(nullptr);
    }
    platform::win32::WindowDispatcher dispatcher;
    platform::win32::SystemMessageSink sink;
    std::mutex mutex;
    std::vector<std::string> ran;
    void Note(const std::string& what)
    {
        std::lock_guard lock(mutex);
        ran.push_back(what);
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return ran.size();
    }
};

} // namespace

TEST_F(Win32Dispatch, RunsAWorkersCallsOnTheGuiThreadInTheirOrder)
{
    const DWORD gui = GetCurrentThreadId();
    std::atomic<bool> synchronizeReturned = false;
    std::thread worker([&] {
        platform::Queue([&] { Note(GetCurrentThreadId() == gui ? "queue 1" : "queue 1 elsewhere"); });
        platform::QueueAfter(30, [&] { Note(GetCurrentThreadId() == gui ? "after" : "after elsewhere"); });
        platform::Synchronize([&] { Note(GetCurrentThreadId() == gui ? "synchronize" : "synchronize elsewhere"); });
        synchronizeReturned = true;
        platform::Queue([&] { Note(GetCurrentThreadId() == gui ? "queue 2" : "queue 2 elsewhere"); });
    });
    EXPECT_TRUE(PumpUntil([&] { return Count() == 4; }));
    worker.join();
    EXPECT_TRUE(synchronizeReturned);
    std::vector<std::string> inOrder;
    for (const std::string& s : ran)
        if (s != "after")
            inOrder.push_back(s);
    EXPECT_EQ(inOrder, (std::vector<std::string>{"queue 1", "synchronize", "queue 2"}));
    EXPECT_NE(std::find(ran.begin(), ran.end(), "after"), ran.end());
}

TEST_F(Win32Dispatch, AWorkerIsServedWhileTheGuiThreadShowsAModalBox)
{
    // The worker's call closes the box the GUI thread waits in: it runs only if the box's own
    // message loop serves the dispatcher.
    std::thread worker([&] {
        HWND box = nullptr;
        for (int i = 0; i < 400 && !box; ++i) {
            std::this_thread::sleep_for(50ms);
            box = FindBox(L"Modal on the GUI thread");
        }
        platform::Synchronize([&] {
            Note("served");
            if (box)
                PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
    });
    MessageBoxW(nullptr, L"The worker closes this box", L"Modal on the GUI thread", MB_OK);
    worker.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"served"}));
}

TEST_F(Win32Dispatch, AMessageBoxHasNoOwnerAndHoldsItsCallerUntilClosed)
{
    std::atomic<bool> returned = false;
    std::thread worker([&] {
        platform::ShowMessage(u"Cannot write data.dat", u"Update Failed", platform::MsgIcon::Error);
        returned = true;
    });
    HWND box = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (box = FindBox(L"Update Failed")) != nullptr; }));
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    wchar_t text[64] = {};
    GetDlgItemTextW(box, 0xffff, text, 64); // the static text of a message box
    EXPECT_STREQ(text, L"Cannot write data.dat");
    Pump(300ms);
    EXPECT_FALSE(returned) << "the caller went on while its box was open";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    worker.join();
}

// The update thread ends the application after starting update.bat: its request must end the GUI
// thread's loop, not post a quit to the update thread's own queue.
TEST_F(Win32Dispatch, ATerminateRequestedOnAnotherThreadEndsTheGuiThreadsLoop)
{
    platform::SetTerminateHandler(QuitMessageLoop);
    // The deadline: a quit that went astray leaves the loop to this timer, with another status.
    const UINT_PTR deadline = SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(7); });
    std::thread worker([] { platform::RequestTerminate(); });
    const int status = RunMessageLoop();
    worker.join();
    KillTimer(nullptr, deadline);
    platform::SetTerminateHandler({});
    EXPECT_EQ(status, 0);
}

// Boxes of a worker thread while the window holds them: none comes up before the release, and each
// comes up after what the worker queued for the window before it.
#include "platform/Dispatcher.h"
#include "platform/MessageBox.h"
#include "support/GuiThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records, in one list, what the GUI thread applied and which boxes came up.
class OrderRecorder : public platform::IMessageSink
{
public:
    OrderRecorder() { platform::SetMessageSink(this); }
    ~OrderRecorder() override { platform::SetMessageSink(nullptr); }
    void Show(const std::u16string& text, const std::u16string&, platform::MsgIcon) override
    {
        Add("box " + std::string(text.begin(), text.end()));
    }
    void Add(const std::string& event)
    {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard lock(mutex);
        return events;
    }

private:
    std::mutex mutex;
    std::vector<std::string> events;
};

} // namespace

TEST(HeldMessages, AWorkersBoxWaitsForTheRelease)
{
    GuiThread gui;
    OrderRecorder recorder;
    platform::HoldMessages();
    std::atomic<bool> shown{false};
    std::thread worker([&] {
        platform::Queue([&] { recorder.Add("status"); });
        platform::ShowMessage(u"failed", u"Error", platform::MsgIcon::Error);
        shown = true;
    });
    // The GUI thread is free all along: only the hold keeps the box back.
    std::this_thread::sleep_for(300ms);
    gui.Drain();
    EXPECT_FALSE(shown);
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"status"});

    platform::ReleaseMessages();
    worker.join();
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"status", "box failed"}));
}

TEST(HeldMessages, AWorkersBoxComesAfterWhatItQueuedForABusyWindow)
{
    GuiThread gui;
    OrderRecorder recorder;
    std::thread worker;
    {
        auto busy = gui.Hold();
        worker = std::thread([&] {
            platform::Queue([&] { recorder.Add("status"); });
            platform::ShowMessage(u"failed", u"Error", platform::MsgIcon::Error);
        });
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(recorder.Events().empty()) << "the box overtook the window's change";
    }
    worker.join();
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"status", "box failed"}));
}

TEST(HeldMessages, TheGuiThreadsOwnBoxesAndThoseAfterTheReleaseAreNotHeld)
{
    GuiThread gui;
    OrderRecorder recorder;
    platform::HoldMessages();
    gui.Synchronize([] { platform::ShowMessage(u"from the window", u"", platform::MsgIcon::None); });
    EXPECT_EQ(recorder.Events(), std::vector<std::string>{"box from the window"});

    platform::ReleaseMessages();
    std::thread worker([] { platform::ShowMessage(u"from the run", u"", platform::MsgIcon::None); });
    worker.join();
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"box from the window", "box from the run"}));
}

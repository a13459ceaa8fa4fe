#include "MessageBox.h"

#include "Dispatcher.h"
#include "Text.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::atomic<IMessageSink*> sink{nullptr};
std::mutex holdMutex;
std::condition_variable released;
bool held = false;
} // namespace

void HoldMessages()
{
    std::lock_guard lock(holdMutex);
    held = true;
}

void ReleaseMessages()
{
    {
        std::lock_guard lock(holdMutex);
        held = false;
    }
    released.notify_all();
}

void SetMessageSink(IMessageSink* s)
{
    sink.store(s);
}

void ShowMessage(const std::u16string& text, const std::u16string& caption, MsgIcon icon)
{
    if (!IsGuiThread()) {
        {
            std::unique_lock lock(holdMutex);
            released.wait(lock, [] { return !held; });
        }
        // A sink may show the box on this thread (Windows): the window's changes queued before it
        // must not wait behind it.
        Synchronize([] {});
    }
    if (IMessageSink* s = sink.load()) {
        s->Show(text, caption, icon);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
}

} // namespace platform

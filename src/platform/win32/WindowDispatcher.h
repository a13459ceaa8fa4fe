#pragma once
// The dispatcher of the Windows launcher: work posted from any thread runs on the thread that
// created the object, from its message loop (a message-only window receives the wake-ups and the
// timers). Create it on the GUI thread before the window, install it with SetDispatcher, and
// destroy it there after the loop has ended.
#include "../Dispatcher.h"

#include <memory>

namespace platform::win32 {

class WindowDispatcher : public IDispatcher
{
public:
    WindowDispatcher();
    ~WindowDispatcher() override;
    WindowDispatcher(const WindowDispatcher&) = delete;
    WindowDispatcher& operator=(const WindowDispatcher&) = delete;

    bool IsGuiThread() const override;
    void Post(std::function<void()> fn) override;
    void PostAfter(int milliseconds, std::function<void()> fn) override;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace platform::win32

#pragma once
// The platform dispatcher on the Win32 message loop: the GUI thread is the thread that creates
// this object; posting is a message to a message-only window of that thread, so work also runs
// inside modal loops (message boxes, window moves). PostAfter runs through a timer of that
// window. Installs itself for its lifetime; create and destroy it on the GUI thread.
#include "platform/Dispatcher.h"

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

class Win32Dispatcher : public platform::IDispatcher
{
public:
    Win32Dispatcher();
    ~Win32Dispatcher() override;
    Win32Dispatcher(const Win32Dispatcher&) = delete;
    Win32Dispatcher& operator=(const Win32Dispatcher&) = delete;

    bool IsGuiThread() const override;
    void Post(std::function<void()> fn) override;
    void PostAfter(int milliseconds, std::function<void()> fn) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunPosted();
    void StartTimers();
    void RunTimer(UINT_PTR id);

    DWORD guiThread;
    HWND window = nullptr;
    std::mutex mutex;
    std::deque<std::function<void()>> posted;
    struct Delayed
    {
        int milliseconds;
        std::function<void()> fn;
    };
    std::deque<Delayed> starting; // from any thread, waiting for the GUI thread to start their timer
    std::map<UINT_PTR, std::function<void()>> timers; // GUI thread only
    UINT_PTR nextTimer = 1;
};

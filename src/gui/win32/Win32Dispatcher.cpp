/*
 * Carries work from any thread over to the GUI thread. Immediate jobs and delayed ones wait in two
 * queues under one mutex, and a message to a hidden window tells the GUI thread to take them out.
 * The timer table and its ids are touched only while handling those messages, so they need no
 * lock.
 */
#include "Win32Dispatcher.h"

#include "platform/Exception.h"

#include <utility>

namespace {

constexpr UINT kRunPosted = WM_APP + 1;
constexpr UINT kStartTimers = WM_APP + 2;
constexpr wchar_t kWindowClass[] = L"TDispatcherWindow";

} // namespace

Win32Dispatcher::Win32Dispatcher() : guiThread(GetCurrentThreadId())
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass); // fails harmlessly when a dispatcher made it before
    window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
    if (!window)
        throw platform::Exception("Cannot create the dispatcher's window");
    // Messages sent while the window was being created found no object here and went to
    // DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    platform::SetDispatcher(this);
}

Win32Dispatcher::~Win32Dispatcher()
{
    platform::SetDispatcher(nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

bool Win32Dispatcher::IsGuiThread() const
{
    return GetCurrentThreadId() == guiThread;
}

void Win32Dispatcher::Post(std::function<void()> fn)
{
    {
        std::lock_guard lock(mutex);
        posted.push_back(std::move(fn));
    }
    PostMessageW(window, kRunPosted, 0, 0);
}

void Win32Dispatcher::PostAfter(int milliseconds, std::function<void()> fn)
{
    {
        std::lock_guard lock(mutex);
        starting.push_back({milliseconds, std::move(fn)});
    }
    // A timer belongs to the thread that sets it: the GUI thread sets it on this message.
    PostMessageW(window, kStartTimers, 0, 0);
}

void Win32Dispatcher::RunPosted()
{
    // One job per message, in order: a job that opens a modal loop lets the next ones run inside.
    std::function<void()> job;
    {
        // The lock covers only the queue. It is released before the job runs, so a job may call
        // Post itself without deadlocking.
        std::lock_guard lock(mutex);
        if (posted.empty())
            return;
        job = std::move(posted.front());
        posted.pop_front();
    }
    job();
}

void Win32Dispatcher::StartTimers()
{
    std::deque<Delayed> batch;
    {
        std::lock_guard lock(mutex);
        // Takes all waiting entries at once, so a later kStartTimers message may find the queue
        // empty and do nothing.
        batch.swap(starting);
    }
    for (Delayed& d : batch) {
        const UINT_PTR id = nextTimer++;
        timers[id] = std::move(d.fn);
        // A negative delay counts as 0, which Windows raises to its shortest timer period.
        SetTimer(window, id, static_cast<UINT>(d.milliseconds < 0 ? 0 : d.milliseconds), nullptr);
    }
}

void Win32Dispatcher::RunTimer(UINT_PTR id)
{
    // Win32 timers repeat until killed; this makes each one fire once.
    KillTimer(window, id);
    const auto it = timers.find(id);
    if (it == timers.end())
        return;
    // Moved out and erased before the call, because fn may run a modal loop in which other timers
    // change the map.
    std::function<void()> fn = std::move(it->second);
    timers.erase(it);
    fn();
}

LRESULT CALLBACK Win32Dispatcher::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32Dispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        switch (message) {
        case kRunPosted:
            self->RunPosted();
            return 0;
        case kStartTimers:
            self->StartTimers();
            return 0;
        case WM_TIMER:
            self->RunTimer(wParam);
            return 0;
        default:
            break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

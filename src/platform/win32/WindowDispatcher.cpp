/*
 * Queues functions under a mutex and wakes a message-only window to run them. Post and PostAfter
 * each fill their own queue and post kWake; Procedure answers with RunPending, which empties both
 * queues. Delayed work becomes a window timer there, and RunTimer calls it when WM_TIMER arrives.
 */
#include "WindowDispatcher.h"

#include <windows.h>

#include <deque>
#include <map>
#include <mutex>

namespace platform::win32 {
namespace {

constexpr UINT kWake = WM_APP + 1;
constexpr wchar_t kClassName[] = L"LauncherDispatcherWindow";

} // namespace

struct WindowDispatcher::State
{
    DWORD threadId = ::GetCurrentThreadId();
    HWND window = nullptr;
    std::mutex mutex;
    std::deque<std::function<void()>> pending;
    // Delayed work waits here until the GUI thread has started its timer.
    std::deque<std::pair<int, std::function<void()>>> delayed;
    // Used only from Procedure, so on the window's thread; it and nextTimer need no lock.
    std::map<UINT_PTR, std::function<void()>> timers;
    UINT_PTR nextTimer = 1;

    void RunPending()
    {
        // Swapping the queues out lets the functions run without the mutex, so one of them may
        // call Post. A further kWake that finds both queues empty does nothing.
        std::deque<std::function<void()>> now;
        std::deque<std::pair<int, std::function<void()>>> later;
        {
            std::lock_guard lock(mutex);
            now.swap(pending);
            later.swap(delayed);
        }
        for (auto& [ms, fn] : later) {
            // The delay counts from here, not from the PostAfter call; a negative one becomes 0.
            const UINT_PTR id = nextTimer++;
            timers[id] = std::move(fn);
            ::SetTimer(window, id, static_cast<UINT>(ms < 0 ? 0 : ms), nullptr);
        }
        for (auto& fn : now)
            fn();
    }

    void RunTimer(UINT_PTR id)
    {
        ::KillTimer(window, id);
        auto it = timers.find(id);
        // A WM_TIMER already in the queue can still arrive after KillTimer.
        if (it == timers.end())
            return;
        // Removed before the call, so each entry runs once even if fn runs a message loop of its
        // own.
        auto fn = std::move(it->second);
        timers.erase(it);
        fn();
    }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Null for messages sent during CreateWindowExW, since the pointer is stored only
        // afterwards; those take the default handling.
        auto* self = reinterpret_cast<State*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message == kWake) {
            self->RunPending();
            return 0;
        }
        if (self && message == WM_TIMER) {
            self->RunTimer(static_cast<UINT_PTR>(wParam));
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

WindowDispatcher::WindowDispatcher() : state(std::make_unique<State>())
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = State::Procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassW(&windowClass); // a second dispatcher finds the class registered
    state->window = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      windowClass.hInstance, nullptr);
    ::SetWindowLongPtrW(state->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
}

WindowDispatcher::~WindowDispatcher()
{
    if (state->window)
        ::DestroyWindow(state->window);
}

bool WindowDispatcher::IsGuiThread() const
{
    return ::GetCurrentThreadId() == state->threadId;
}

void WindowDispatcher::Post(std::function<void()> fn)
{
    {
        std::lock_guard lock(state->mutex);
        state->pending.push_back(std::move(fn));
    }
    ::PostMessageW(state->window, kWake, 0, 0);
}

void WindowDispatcher::PostAfter(int milliseconds, std::function<void()> fn)
{
    {
        std::lock_guard lock(state->mutex);
        state->delayed.emplace_back(milliseconds, std::move(fn));
    }
    ::PostMessageW(state->window, kWake, 0, 0);
}

} // namespace platform::win32

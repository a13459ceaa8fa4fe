#pragma once
// The launcher's two real Win32 layers in the test process, on the test's X server under Wine:
// built from the layout and pictures compiled into the test program, with a shell that records the
// update runs instead of starting them. Test thread only; it is the GUI thread.
#include "Win32MainForm.h"
#include "ui/RecordingFormHost.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>

// COM for the image decoder and the web browser control, for the test's length.
struct OleScope
{
    OleScope() { OleInitialize(nullptr); }
    ~OleScope() { OleUninitialize(); }
};

// Runs the thread's messages until done() or the deadline.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

inline void Pump(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

class Win32Window
{
public:
    Win32Window() : windows(std::make_unique<TLauncherWindows>(shell, LoadFormLayout()))
    {
        windows->Show();
        Pump(std::chrono::milliseconds(100));
    }
    Win32MainForm& Back() const { return *windows->Back(); }
    Win32MainForm& Front() const { return *windows->Front(); }
    // A point of the window's client area on the screen.
    POINT Screen(Point client) const
    {
        const Point corner = Front().ScreenTopLeft().value_or(Point{});
        return {corner.x + client.x, corner.y + client.y};
    }

    OleScope ole;
    RecordingShell shell;
    std::unique_ptr<TLauncherWindows> windows;
};

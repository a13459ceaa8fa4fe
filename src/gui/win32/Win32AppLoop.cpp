#include "Win32AppLoop.h"

#include "platform/Dispatcher.h"

#include <ole2.h>
#include <windows.h>

OleApartment::OleApartment() : started(SUCCEEDED(OleInitialize(nullptr))) {}

OleApartment::~OleApartment()
{
    if (started)
        OleUninitialize();
}

int RunMessageLoop()
{
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

void QuitMessageLoop()
{
    // The quit goes to the queue of the thread that posts it: asked for on another thread (the
    // update thread ending the application), it is posted from the GUI thread's loop instead.
    if (platform::IsGuiThread())
        PostQuitMessage(0);
    else
        platform::Queue([] { PostQuitMessage(0); });
}

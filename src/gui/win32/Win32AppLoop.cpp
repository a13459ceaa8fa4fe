#include "Win32AppLoop.h"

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
    PostQuitMessage(0);
}

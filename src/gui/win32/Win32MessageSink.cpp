/*
 * Makes itself the process's message sink for as long as it exists. Each message becomes one line
 * on standard error, then a modal box that holds up the calling thread.
 */
#include "Win32MessageSink.h"

#include "platform/Text.h"

#include <windows.h>

#include <cstdio>
#include <string>

Win32MessageSink::Win32MessageSink()
{
    platform::SetMessageSink(this);
}

Win32MessageSink::~Win32MessageSink()
{
    platform::SetMessageSink(nullptr);
}

void Win32MessageSink::Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon icon)
{
    // A box that nobody sees (a script, a test) still leaves a trace.
    std::fprintf(stderr, "[%s] %s\n", platform::ToUtf8(caption).c_str(), platform::ToUtf8(text).c_str());
    // Flushed before the box opens, since MessageBoxW returns only once the user has closed it.
    std::fflush(stderr);
    UINT style = MB_OK;
    switch (icon) {
    case platform::MsgIcon::Error:
        style |= MB_ICONERROR;
        break;
    case platform::MsgIcon::Warning:
        style |= MB_ICONWARNING;
        break;
    case platform::MsgIcon::Information:
        style |= MB_ICONINFORMATION;
        break;
    case platform::MsgIcon::None:
        break;
    }
    // wchar_t has 16 bits on Windows, so copying unit by unit keeps surrogate pairs intact.
    const std::wstring wideText(text.begin(), text.end());
    const std::wstring wideCaption(caption.begin(), caption.end());
    MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), style);
}

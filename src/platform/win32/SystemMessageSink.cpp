/*
 * Maps the message's icon to a MessageBoxW style and shows the text with a single OK button.
 */
#include "SystemMessageSink.h"

#include "Wide.h"

#include <windows.h>

namespace platform::win32 {

void SystemMessageSink::Show(const std::u16string& text, const std::u16string& caption, MsgIcon icon)
{
    UINT style = MB_OK;
    switch (icon) {
    case MsgIcon::Error:
        style |= MB_ICONERROR;
        break;
    case MsgIcon::Warning:
        style |= MB_ICONWARNING;
        break;
    case MsgIcon::Information:
        style |= MB_ICONINFORMATION;
        break;
    // MB_OK alone gives a box without an icon.
    case MsgIcon::None:
        break;
    }
    ::MessageBoxW(nullptr, W(text), W(caption), style);
}

} // namespace platform::win32

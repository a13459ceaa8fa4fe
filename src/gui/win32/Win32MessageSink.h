#pragma once
// Message boxes on Win32: MessageBoxW without an owner window, modal, shown by the calling thread
// itself, which waits until the user closes it; the GUI thread's windows go on working meanwhile.
// Each box's caption and text also go to standard error. Installed for its lifetime.
#include "platform/MessageBox.h"

class Win32MessageSink : public platform::IMessageSink
{
public:
    Win32MessageSink();
    ~Win32MessageSink() override;
    void Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon icon) override;
};

#pragma once
// The message sink of the Windows launcher: an owner-less modal MessageBoxW, shown on the calling
// thread, which waits until the user closes it. The window installs it with SetMessageSink.
#include "../MessageBox.h"

namespace platform::win32 {

class SystemMessageSink : public IMessageSink
{
public:
    void Show(const std::u16string& text, const std::u16string& caption, MsgIcon icon) override;
};

} // namespace platform::win32

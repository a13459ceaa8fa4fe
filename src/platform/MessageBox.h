#pragma once
// Modal message boxes without an owner window. ShowMessage blocks the calling thread until the
// user has closed the box. The GUI installs a sink that shows a real box on the GUI thread;
// tests install a recording sink; without a sink the text goes to standard error.
#include <string>

namespace platform {

enum class MsgIcon
{
    None, // plain OK style
    Error,
    Warning,
    Information,
};

class IMessageSink
{
public:
    virtual ~IMessageSink() = default;
    virtual void Show(const std::u16string& text, const std::u16string& caption, MsgIcon icon) = 0;
};

void SetMessageSink(IMessageSink* sink);
void ShowMessage(const std::u16string& text, const std::u16string& caption, MsgIcon icon);

} // namespace platform

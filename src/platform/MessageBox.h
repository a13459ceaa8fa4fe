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
// From a worker thread, waits while boxes are held, then until the GUI thread has run what the
// worker queued before: a box comes up after what was reported before it.
void ShowMessage(const std::u16string& text, const std::u16string& caption, MsgIcon icon);

// A run starts before its window is shown; a box it asks for meanwhile would come up on a bare
// desktop, and when the run then ends the program the player never sees the window. The window
// holds worker threads' boxes from the start of its first run until it is shown, and releases
// them before it waits for its run to end. Boxes of the GUI thread itself are never held.
void HoldMessages();
void ReleaseMessages();

} // namespace platform

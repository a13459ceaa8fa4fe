#include "MessageBox.h"

#include "Text.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {
std::atomic<IMessageSink*> sink{nullptr};
}

void SetMessageSink(IMessageSink* s)
{
    sink.store(s);
}

void ShowMessage(const std::u16string& text, const std::u16string& caption, MsgIcon icon)
{
    if (IMessageSink* s = sink.load()) {
        s->Show(text, caption, icon);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
}

} // namespace platform

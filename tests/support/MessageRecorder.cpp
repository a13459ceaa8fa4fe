/*
 * Stores each message as UTF-8 under a mutex, so one thread can show a box while another reads;
 * Messages returns a copy taken under the lock.
 */
#include "MessageRecorder.h"

#include "platform/Text.h"

void MessageRecorder::Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon icon)
{
    std::lock_guard lock(mutex);
    messages.push_back({platform::ToUtf8(text), platform::ToUtf8(caption), icon});
}

std::vector<RecordedMessage> MessageRecorder::Messages() const
{
    std::lock_guard lock(mutex);
    return messages;
}

void MessageRecorder::Clear()
{
    std::lock_guard lock(mutex);
    messages.clear();
}

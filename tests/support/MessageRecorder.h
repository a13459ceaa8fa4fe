/*
 * Takes the place of the process's message sink and keeps what was shown. Destruction sets the
 * sink to null, so lifetimes must not overlap: the first recorder to go would uninstall the other
 * too.
 */
#pragma once
// Records every message box instead of showing it; installed for its lifetime.
#include "platform/MessageBox.h"

#include <mutex>
#include <string>
#include <vector>

struct RecordedMessage
{
    std::string text; // UTF-8
    std::string caption;
    platform::MsgIcon icon;
};

class MessageRecorder : public platform::IMessageSink
{
public:
    MessageRecorder() { platform::SetMessageSink(this); }
    ~MessageRecorder() override { platform::SetMessageSink(nullptr); }
    void Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon icon) override;
    std::vector<RecordedMessage> Messages() const;
    void Clear();

private:
    // Mutable so that the const Messages can lock it.
    mutable std::mutex mutex;
    std::vector<RecordedMessage> messages;
};

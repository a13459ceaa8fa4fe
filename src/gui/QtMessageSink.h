#pragma once
// Message boxes on Qt: a modal box without an owner window, shown on the GUI thread while the
// calling thread waits; each box's caption and text also go to standard error. Installed for its
// lifetime.
#include "platform/MessageBox.h"

class QtMessageSink : public platform::IMessageSink
{
public:
    QtMessageSink();
    ~QtMessageSink() override;
    void Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon icon) override;
};

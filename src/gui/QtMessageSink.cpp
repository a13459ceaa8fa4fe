/*
 * Shows messages handed to the platform layer, from whichever thread raises them. Construction
 * makes the object the current sink and destruction clears that setting without checking who holds
 * it, so two instances must not overlap in lifetime.
 */
#include "QtMessageSink.h"

#include "platform/Dispatcher.h"
#include "platform/Text.h"

#include <QMessageBox>

#include <cstdio>

QtMessageSink::QtMessageSink()
{
    platform::SetMessageSink(this);
}

QtMessageSink::~QtMessageSink()
{
    platform::SetMessageSink(nullptr);
}

void QtMessageSink::Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon icon)
{
    // Also on standard error: a box that nobody sees (no display, a script) still leaves a trace.
    std::fprintf(stderr, "[%s] %s\n", platform::ToUtf8(caption).c_str(), platform::ToUtf8(text).c_str());
    std::fflush(stderr);
    // Capturing by reference is sound because the caller waits here until the box is closed, so
    // text and caption outlive the lambda.
    platform::Synchronize([&] {
        QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
        switch (icon) {
        case platform::MsgIcon::Error:
            qtIcon = QMessageBox::Critical;
            break;
        case platform::MsgIcon::Warning:
            qtIcon = QMessageBox::Warning;
            break;
        case platform::MsgIcon::Information:
            qtIcon = QMessageBox::Information;
            break;
        case platform::MsgIcon::None:
            break;
        }
        QMessageBox box(qtIcon, QString::fromStdU16String(caption), QString::fromStdU16String(text), QMessageBox::Ok);
        box.exec();
    });
}

// The launcher's entry on Windows: COM for the shell, the image decoder and the web browser, the
// dispatcher and message boxes for the engine, then the two window layers, and the message loop
// until the main form closes.
#include "Win32AppLoop.h"
#include "Win32MainForm.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/win32/SystemMessageSink.h"
#include "platform/win32/WindowDispatcher.h"
#include "ui/CoreAppShell.h"
#include "ui/FrontRequests.h"

#include <cstdio>
#include <exception>

namespace {

// The system's message boxes; each box's caption and text also go to standard error, so that a
// box nobody sees (a script, a test) still leaves a trace.
class TracedMessageSink : public platform::win32::SystemMessageSink
{
public:
    TracedMessageSink() { platform::SetMessageSink(this); }
    ~TracedMessageSink() override { platform::SetMessageSink(nullptr); }
    void Show(const std::u16string& text, const std::u16string& caption, platform::MsgIcon icon) override
    {
        std::fprintf(stderr, "[%s] %s\n", platform::ToUtf8(caption).c_str(), platform::ToUtf8(text).c_str());
        std::fflush(stderr);
        SystemMessageSink::Show(text, caption, icon);
    }
};

// The dispatcher on this thread's message loop, installed for its lifetime.
class InstalledDispatcher : public platform::win32::WindowDispatcher
{
public:
    InstalledDispatcher() { platform::SetDispatcher(this); }
    ~InstalledDispatcher() override { platform::SetDispatcher(nullptr); }
};

} // namespace

int main()
{
    OleApartment ole;
    if (!ole.Started())
        return 1;
    int error = 0;
    const bool inInstallation = platform::EnterExecutableFolder(error);
    InstalledDispatcher dispatcher;
    TracedMessageSink messages;
    if (!inInstallation) {
        platform::ShowMessage(platform::ExecutableFolder() + u"\n\n" + platform::FileErrorText(error),
                              u"Cannot enter the launcher's folder", platform::MsgIcon::Error);
        return 1;
    }
    // One launcher per folder: a second start brings the first one's window forward and leaves. A
    // folder that cannot be locked (a file system without locks) runs as before: the temporary
    // names still differ per process.
    platform::InstanceLock lock;
    if (lock.Acquire(error) == platform::InstanceLock::State::HeldElsewhere) {
        platform::InstanceLock::AskHolderToComeForward();
        return 0;
    }
    platform::SetTerminateHandler(QuitMessageLoop);

    int status = 0;
    try {
        CoreAppShell shell;
        TLauncherWindows windows(shell, LoadFormLayout());
        windows.Show();
        FrontRequests front(lock, windows);
        status = RunMessageLoop();
    } catch (const std::exception& e) {
        platform::ShowException(e);
        status = 1;
    }
    platform::SetTerminateHandler({});
    return status;
}

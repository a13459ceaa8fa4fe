// The launcher's entry on Windows: COM for the shell, the image decoder and the web browser, the
// dispatcher and message boxes for the engine, then the two window layers, and the message loop
// until the main form closes.
#include "Win32Dispatcher.h"
#include "Win32MainForm.h"
#include "Win32MessageSink.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "ui/CoreAppShell.h"

#include <ole2.h>
#include <windows.h>

#include <exception>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    if (FAILED(OleInitialize(nullptr)))
        return 1;
    int error = 0;
    const bool inInstallation = platform::EnterExecutableFolder(error);
    Win32Dispatcher dispatcher;
    Win32MessageSink messages;
    if (!inInstallation) {
        platform::ShowMessage(platform::ExecutableFolder() + u"\n\n" + platform::FileErrorText(error),
                              u"Cannot enter the launcher's folder", platform::MsgIcon::Error);
        return 1;
    }
    platform::SetTerminateHandler([] { PostQuitMessage(0); });

    int status = 0;
    try {
        CoreAppShell shell;
        TLauncherWindows windows(shell, LoadFormLayout());
        windows.Show();
        MSG message;
        BOOL got;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        status = got == 0 ? static_cast<int>(message.wParam) : 1;
    } catch (const std::exception& e) {
        platform::ShowException(e);
        status = 1;
    }
    platform::SetTerminateHandler({});
    OleUninitialize();
    return status;
}

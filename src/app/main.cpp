// The launcher's entry: the application object, the dispatcher and message boxes for the engine,
// then the two window layers, and the message loop until the main form closes.
#include "DecodedImages.h"
#include "QtDispatcher.h"
#include "QtMainForm.h"
#include "QtMessageSink.h"
#include "platform/Desktop.h"
#include "platform/Exception.h"
#include "platform/Process.h"
#include "ui/CoreAppShell.h"
#include "ui/FrontRequests.h"

#include "platform/Files.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMetaObject>

#include <exception>

int main(int argc, char** argv)
{
#ifdef LAUNCHER_WEBENGINE
    // No GL context is shared: the widgets draw without GL, and a shared one would be made (with
    // the GL driver loaded) as the application starts. The web view's sandbox refuses to start as
    // root.
    if (platform::RunningAsAdministrator())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    // The installation is the launcher's own folder, whatever folder it was started from.
    int error = 0;
    const bool inInstallation = platform::EnterExecutableFolder(error);
    QApplication app(argc, argv);
    // The skin's pictures are decoded while the windows are made. Not before the application
    // object: the first thread that uses Qt becomes its main thread.
    DecodedImages::Prefetch prefetch;
    QGuiApplication::setDesktopFileName(QStringLiteral("varnoth-launcher"));
    // The main form's close ends the program, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);

    QtDispatcher dispatcher;
    QtMessageSink messages;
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
    platform::SetTerminateHandler([] {
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });

    int status = 0;
    try {
        CoreAppShell shell;
        TLauncherWindows windows(shell);
        prefetch.Finish();
        windows.Show();
        FrontRequests front(lock, windows);
        status = app.exec();
    } catch (const std::exception& e) {
        platform::ShowException(e);
        status = 1;
    }
    platform::SetTerminateHandler({});
    return status;
}

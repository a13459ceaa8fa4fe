/*
 * Builds and runs the launcher's two stacked windows, both made from the one class TMainForm.
 * TLauncherWindows creates the back layer first, which reads the settings and makes the shortcut,
 * and then the front layer, which loads the pack, fonts and language and starts the update run. A
 * form tells which layer it is by comparing itself with the global MainForm, so that pointer must
 * be set before FormCreate. The run works on its own thread and reaches the widgets through
 * runWindow.
 */
#include "MainWnd.h"

#include "ALProgressBar.h"
#include "FormRunWindow.h"
#include "ImgBtn.h"
#include "Label.h"
#include "NewsPanel.h"
#include "config/StartupSettings.h"
#include "engine/DownloaderThread.h"
#include "platform/ChildProcess.h"
#include "platform/Desktop.h"
#include "platform/Dispatcher.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Shortcut.h"
#include "ui_MainWnd.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <thread>

// Both pointers are borrowed: TLauncherWindows owns the forms, and each form clears the pointer to
// itself when it is destroyed.
TMainForm* MainForm = nullptr;
TMainForm* MainFormFG = nullptr;
bool frontDrag = false;

namespace {

void MakeDesktopShortcut(const std::u16string& name, const std::u16string& workingFolder,
                         const std::u16string& description)
{
    platform::CreateDesktopIcon(platform::ExecutablePath(), name, workingFolder, description);
}

void OpenAddress(const char* address)
{
    // A failure (no handler, an empty address) is not reported.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address)));
}

} // namespace

static void InitLayoutResources()
{
    // The layout's pictures live in a static library; this keeps them linked in.
    Q_INIT_RESOURCE(MainWnd);
}

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent), runWindow(std::make_unique<FormRunWindow>(*this)), ui(std::make_unique<Ui::TMainForm>())
{
    InitLayoutResources();
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    // The size comes from the layout, so it can be fixed only after setupUi has applied it.
    setFixedSize(size());
    // Fonts of the layout, by character height in pixels; the labels' face follows the language.
    QFont formFont(QStringLiteral("Tahoma"));
    formFont.setPixelSize(11);
    setFont(formFont);
    for (TLabel* label : {lblStatus(), downloadStatus(), speedStatus()}) {
        QFont font(QStringLiteral("Trajan Pro"));
        font.setPixelSize(11);
        label->setFont(font);
    }
}

// The order matters. The news panel goes first because its events call back into this form, and
// the run is stopped next because it still uses runWindow, the language strings and the taskbar.
// Only then are those released.
TMainForm::~TMainForm()
{
    browser.reset();
    StopThread();
    hitMask = QImage();
    pack = TPngPack();
    langStrings.Clear();
    taskbar = nullptr;
    taskbarObject.reset();
    if (MainFormFG == this)
        MainFormFG = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::StopThread()
{
    // Destroying the run asks it to stop and waits; the wait keeps serving the calls the run
    // makes to this thread, so a run blocked in Synchronize cannot deadlock it.
    thread.reset();
}

// The back layer returns early, so the pack, the news panel and the update run belong to the front
// layer alone. The front layer also relies on the settings the back layer has read by then.
void TMainForm::FormCreate()
{
    if (this == MainForm) {
        ReadStartupSettingsOrExit();
        const StartupSettings& settings = AppSettings();
        if (!settings.noShortcut)
            MakeDesktopShortcut(settings.shortcutName, platform::ExecutableFolder(), u"Play Varnoth");
        SetUpBackLayer();
        return;
    }
    pack.Load(kPackResourceId);
    LoadFonts();
    ApplyLanguage(u"");
    SetUpFrontLayer();
    CreateTaskbar();
    // Both buttons are off before the run starts; the run can switch them on again through
    // runWindow.
    StartBtn()->SetEnabled(false);
    FullCheckBtn()->SetEnabled(false);
    BuildHitMask();
    CreateNewsPanel();
    StartUpdate(false);
}

// Starts an update run in place of the current one, if there is one. A full check differs from the
// run at startup only in the fullCheck flag.
void TMainForm::StartUpdate(bool fullCheck)
{
    const StartupSettings& settings = AppSettings();
    DownloadSettings run;
    run.address = settings.address;
    run.gamePath = settings.gamePath;
    run.fullCheck = fullCheck;
    run.window = runWindow.get();
    auto next = std::make_unique<TDownloaderThread>(true, run, &SavedTimestamp());
    // The old run has ended before the new one starts, so two runs never work on the same window
    // and game folder at once. The new object is built first, so if its construction throws, the
    // old run is left as it was.
    StopThread();
    thread = std::move(next);
    thread->Start();
}

void TMainForm::CreateNewsPanel()
{
    // The flag is cleared before the panel is made, so that the first page may load inside it. The
    // panel stays hidden until that page is complete, and Panel1, whose place it takes, is seen
    // until then.
    pageLoaded = false;
    browser.reset();
    NewsPanel::Events events;
    events.documentComplete = [this](bool complete) { BrowserDocumentComplete(complete); };
    events.beforeNavigate = [this](const QUrl& address, bool& cancel) { BrowserBeforeNavigate2(address, cancel); };
    events.newWindow = [this](bool& cancel) { BrowserNewWindow2(cancel); };
    browser = NewsPanel::Create(this, Panel1()->geometry(), std::move(events));
    browser->Hide();
}

void TMainForm::BrowserDocumentComplete(bool complete)
{
    // An incomplete load leaves the panel hidden and pageLoaded false.
    if (!complete || !browser)
        return;
    pageLoaded = true;
    browser->Show();
    Panel1()->lower();
    browser->BringToFront();
    update();
}

// Until the first page is complete, navigation goes on inside the panel, which lets the page and
// its redirects load. After that each navigation is cancelled and its address opened in the
// system's browser instead.
void TMainForm::BrowserBeforeNavigate2(const QUrl& address, bool& cancel)
{
    if (!pageLoaded)
        return;
    cancel = true;
    QDesktopServices::openUrl(address);
}

void TMainForm::BrowserNewWindow2(bool& cancel)
{
    if (!pageLoaded)
        return;
    cancel = true;
    const QUrl address = browser ? browser->Address() : QUrl();
    platform::ShowMessage(address.toString().toStdU16String(), u"NewWindow2", platform::MsgIcon::Information);
}

void TMainForm::CloseBtnClick()
{
    platform::ExitProcess(0);
}

void TMainForm::MinBtnClick()
{
    // The front layer is a tool window of the back layer; not every window manager takes it along.
    if (MainFormFG)
        MainFormFG->showMinimized();
    if (MainForm)
        MainForm->showMinimized();
}

void TMainForm::WebsiteBtnClick()
{
    OpenAddress(kWebsiteAddress);
}

void TMainForm::ForumBtnClick()
{
    OpenAddress(kForumAddress);
}

void TMainForm::FbBtnClick()
{
    OpenAddress(kCommunityAddress);
}

void TMainForm::CpBtnClick()
{
    OpenAddress(kChatAddress);
}

void TMainForm::LbBtnClick()
{
    OpenAddress(kFifthAddress);
}

void TMainForm::FullCheckBtnClick()
{
    StartBtn()->SetEnabled(false);
    FullCheckBtn()->SetEnabled(false);
    StartUpdate(true);
}

void TMainForm::StartBtnClick()
{
    // The two parts are joined as they are, with no separator added between them.
    const std::u16string game = platform::ExecutableFolder() + AppSettings().gamePath;
    // A game path that names the launcher itself would only start it again.
    if (platform::NativePath(game) != platform::NativePath(platform::ExecutablePath())) {
        // Files arrive without the mark that lets them run; the game needs it.
        platform::MarkExecutable(game);
        // One argument, no shell: blanks, quotes or "$" in the folder stay part of the path.
        std::string error;
        platform::StartDetached({platform::NativePath(game)}, {}, error);
    }
    // Closing the main form leads to closeEvent, which quits the program. This happens even when
    // the game path named the launcher and nothing was started.
    if (MainForm)
        MainForm->close();
}

void TMainForm::engBtnClick()
{
    // The language number is kept in the button's Tag property in the layout; toInt() gives 0 if
    // the property is missing.
    SwitchLanguage(engBtn()->property("Tag").toInt());
}

void TMainForm::secondlangBtnClick()
{
    SwitchLanguage(secondlangBtn()->property("Tag").toInt());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Closing the main form ends the program.
    if (this == MainForm && event->isAccepted())
        QCoreApplication::quit();
}

TLabel* TMainForm::lblStatus() const
{
    return ui->lblStatus;
}

TLabel* TMainForm::downloadStatus() const
{
    return ui->downloadStatus;
}

TLabel* TMainForm::speedStatus() const
{
    return ui->speedStatus;
}

TALProgressBar* TMainForm::file_progress() const
{
    return ui->file_progress;
}

TALProgressBar* TMainForm::total_progress() const
{
    return ui->total_progress;
}

TImgBtn* TMainForm::StartBtn() const
{
    return ui->StartBtn;
}

TImgBtn* TMainForm::FullCheckBtn() const
{
    return ui->FullCheckBtn;
}

TImgBtn* TMainForm::CloseBtn() const
{
    return ui->CloseBtn;
}

TImgBtn* TMainForm::MinBtn() const
{
    return ui->MinBtn;
}

TImgBtn* TMainForm::WebsiteBtn() const
{
    return ui->WebsiteBtn;
}

TImgBtn* TMainForm::FbBtn() const
{
    return ui->FbBtn;
}

TImgBtn* TMainForm::CpBtn() const
{
    return ui->CpBtn;
}

TImgBtn* TMainForm::engBtn() const
{
    return ui->engBtn;
}

TImgBtn* TMainForm::secondlangBtn() const
{
    return ui->secondlangBtn;
}

QLabel* TMainForm::background() const
{
    return ui->background;
}

QFrame* TMainForm::Panel1() const
{
    return ui->Panel1;
}

// Each pointer is set between construction and FormCreate because FormCreate compares itself with
// MainForm. The back layer must be finished first, since it reads the settings that the front
// layer's run needs.
TLauncherWindows::TLauncherWindows()
{
    back = std::make_unique<TMainForm>();
    MainForm = back.get();
    back->FormCreate();
    front = std::make_unique<TMainForm>();
    MainFormFG = front.get();
    front->FormCreate();
}

TLauncherWindows::~TLauncherWindows()
{
    // The front layer goes first, which stops its run while the back layer still exists.
    front.reset();
    back.reset();
}

void TLauncherWindows::Show()
{
    QRect screen(0, 0, back->width(), back->height());
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screen = primary->availableGeometry();
    // Both layers get the same top left corner, so they lie exactly over each other. On a free
    // area of 1920x1040 at the origin, the centre is (959, 519), and an 800x600 window goes to
    // (559, 219). With no screen known, the result is within a pixel of the origin.
    const QPoint topLeft = screen.center() - QPoint(back->width() / 2, back->height() / 2);
    back->move(topLeft);
    front->move(topLeft);
    back->show();
    // The front layer stays above the back layer and has no taskbar entry of its own.
    front->winId();
    // A widget has a window handle only once its native window exists: show() made the back
    // layer's and winId() the front layer's. The parent is set before the front layer is shown, so
    // the window manager knows the relation from the start.
    if (front->windowHandle() && back->windowHandle())
        front->windowHandle()->setTransientParent(back->windowHandle());
    front->show();
    front->raise();
}

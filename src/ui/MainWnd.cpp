#include "MainWnd.h"

#include "FormRunWindow.h"
#include "Language.h"
#include "platform/ChildProcess.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

TMainForm* MainForm = nullptr;
TMainForm* MainFormFG = nullptr;
bool frontDrag = false;

TMainForm::TMainForm(IFormHost& host, IAppShell& shell)
    : host(host), shell(shell), runWindow(std::make_unique<TFormRunWindow>(host, langStrings, noticeStrings, taskbar))
{
}

TMainForm::~TMainForm()
{
    host.DestroyNewsPanel();
    // A run waiting to show a box must be able to end.
    platform::ReleaseMessages();
    // Destroying the run asks it to stop and waits; the wait keeps serving the calls the run
    // makes to this thread, so a run blocked in Synchronize cannot deadlock it.
    thread.reset();
    hitMask = HitMask();
    langStrings.Clear();
    noticeStrings.Clear();
    taskbar.reset();
    if (MainFormFG == this)
        MainFormFG = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate()
{
    if (this == MainForm) {
        if (!shell.ReadStartupSettings()) {
            platform::RequestTerminate();
            platform::ExitProcess(1);
        }
        const LauncherSettings settings = shell.Settings();
        if (!settings.noShortcut)
            shell.MakeDesktopShortcut(settings.shortcutName, platform::ExecutableFolder(), u"Play Varnoth");
        SetUpBackLayer();
        return;
    }
    host.LoadImagePack();
    LoadFonts(host);
    ApplyLanguage(u"");
    // The run needs only the language's texts and the bars; what it shows waits in the window's
    // queue until this layer is done and shown, so the list is fetched while the layer is made.
    // Its boxes wait until the layer is on the screen.
    platform::HoldMessages();
    StartUpdate(false);
    SetUpFrontLayer();
    CreateTaskbar();
    StartBtn().SetEnabled(false);
    FullCheckBtn().SetEnabled(false);
    BuildHitMask();
    CreateNewsPanel();
}

void TMainForm::FormShown()
{
    platform::ReleaseMessages();
}

void TMainForm::StartUpdate(bool fullCheck)
{
    auto next = shell.CreateUpdateRun(fullCheck, *runWindow);
    thread.reset();
    thread = std::move(next);
    thread->Start();
}

void TMainForm::CreateNewsPanel()
{
    pageLoaded = false;
    host.DestroyNewsPanel();
    host.CreateNewsPanel(host.Controls().Panel1);
}

void TMainForm::BrowserDocumentComplete(bool complete)
{
    if (!complete)
        return;
    pageLoaded = true;
    host.ShowNewsPanel();
}

void TMainForm::BrowserBeforeNavigate2(const std::u16string& address, bool& cancel)
{
    if (!pageLoaded)
        return;
    cancel = true;
    host.OpenAddress(address);
}

void TMainForm::BrowserNewWindow2(bool& cancel)
{
    if (!pageLoaded)
        return;
    cancel = true;
    platform::ShowMessage(host.NewsPanelAddress(), u"NewWindow2", platform::MsgIcon::Information);
}

void TMainForm::CloseBtnClick()
{
    platform::ExitProcess(0);
}

void TMainForm::MinBtnClick()
{
    // The front layer is owned by the back layer; not every window system takes it along.
    if (MainFormFG)
        MainFormFG->host.Minimize();
    if (MainForm)
        MainForm->host.Minimize();
}

void TMainForm::WebsiteBtnClick()
{
    host.OpenAddress(kWebsiteAddress);
}

void TMainForm::ForumBtnClick()
{
    host.OpenAddress(kForumAddress);
}

void TMainForm::FbBtnClick()
{
    host.OpenAddress(kCommunityAddress);
}

void TMainForm::CpBtnClick()
{
    host.OpenAddress(kChatAddress);
}

void TMainForm::LbBtnClick()
{
    host.OpenAddress(kFifthAddress);
}

void TMainForm::FullCheckBtnClick()
{
    StartBtn().SetEnabled(false);
    FullCheckBtn().SetEnabled(false);
    StartUpdate(true);
}

void TMainForm::StartBtnClick()
{
    const std::u16string game = platform::ExecutableFolder() + shell.Settings().gamePath;
    // A game path that names the launcher itself would only start it again.
    if (platform::NativePath(game) != platform::NativePath(platform::ExecutablePath())) {
        // Files arrive without the mark that lets them run; the game needs it.
        platform::MarkExecutable(game);
        // One argument, no shell: blanks, quotes or "$" in the folder stay part of the path.
        std::string error;
        platform::StartDetached({platform::NativePath(game)}, {}, error);
    }
    if (MainForm)
        MainForm->host.Close();
}

#pragma once
// TMainForm: the launcher's window. The program makes two of them from the same stored layout
// (MainWnd.ui): MainForm, the back layer, shows only the background picture with per-pixel alpha
// and drags the window; MainFormFG, the front layer, is cut to the shape of its controls, holds
// every control and does the rest of the work: languages and fonts, the news panel, the update
// runs, the game launch.
//
// Everything here runs on the GUI thread. The update run touches the front layer's labels, bars,
// buttons, string list and taskbar progress only through the dispatcher (Synchronize).
//
// Files: MainWnd.cpp (creation, update runs, click handlers, teardown), MainWndLayers.cpp (the two
// layers, region, drag mask, moving), MainWndLanguage.cpp (fonts, ApplyLanguage, language switch).
#include "Pngpack.h"
#include "platform/Controls.h"
#include "platform/StringList.h"

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <string>

namespace Ui {
class TMainForm;
}
class TDownloaderThread;
class IRunWindow;
class NewsPanel;
class TLabel;
class TALProgressBar;
class TImgBtn;
class QFrame;
class QLabel;

// The link buttons' addresses. The forum and the fifth link are not used: their buttons are hidden.
inline constexpr const char* kWebsiteAddress = "https://www.varnoth.com/";
inline constexpr const char* kCommunityAddress = "https://community.varnoth.com/";
inline constexpr const char* kChatAddress = "https://chat.varnoth.com/invite";
inline constexpr const char* kForumAddress = "";
inline constexpr const char* kFifthAddress = "";

// The desktop id under which the taskbar progress is announced.
inline constexpr const char* kDesktopId = "varnoth-launcher.desktop";

class TMainForm : public QWidget
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    // Destroys, in this order, the news panel, the update run (waiting for it), the drag mask, the
    // image pack and the string list, then the controls.
    ~TMainForm() override;

    // The creation handler: the back-layer or the front-layer sequence, by comparing itself with
    // MainForm. Fatal start-up failures end the process with status 1 from here.
    void FormCreate();

    // Starts an update run; a finished earlier run is destroyed first.
    void StartUpdate(bool fullCheck);

    // Sets the interface strings, the labels' fonts, the status line (with argument for a status
    // that carries one) and the language's button pictures for `language`.
    void ApplyLanguage(const std::u16string& argument);

    // The hit test of a press at a screen point: true when it starts a window drag. Sets frontDrag.
    bool WMNCHitTest(const QPoint& globalPos);
    // After this layer moved: the other layer follows, unless this one is only following.
    void WMMove();

    // News panel events.
    void BrowserDocumentComplete(bool complete);
    void BrowserBeforeNavigate2(const QUrl& address, bool& cancel);
    void BrowserNewWindow2(bool& cancel);

    // The layout's controls.
    TLabel* lblStatus() const;
    TLabel* downloadStatus() const;
    TLabel* speedStatus() const;
    TALProgressBar* file_progress() const;
    TALProgressBar* total_progress() const;
    TImgBtn* StartBtn() const;
    TImgBtn* FullCheckBtn() const;
    TImgBtn* CloseBtn() const;
    TImgBtn* MinBtn() const;
    TImgBtn* WebsiteBtn() const;
    TImgBtn* FbBtn() const;
    TImgBtn* CpBtn() const;
    TImgBtn* engBtn() const;
    TImgBtn* secondlangBtn() const;
    QLabel* background() const;
    QFrame* Panel1() const;

    // The window's fields.
    platform::ITaskbarList3* taskbar = nullptr;
    platform::TStringList langStrings;
    int language = 0;
    TPngPack pack;
    QImage hitMask; // 8 bits a pixel, window-sized; not black: a drag area
    std::unique_ptr<IRunWindow> runWindow; // what the update runs see of this layer
    std::unique_ptr<TDownloaderThread> thread;
    std::unique_ptr<NewsPanel> browser;
    bool pageLoaded = false;

    // The front layer's shape as given to the window system (Panel1, visible controls, minus the
    // transparent pixels of buttons and the pure white the layer paints).
    QRegion Region() const { return region; }
    // The back layer's picture, premultiplied.
    const QImage& BackPicture() const { return backPicture; }

public slots:
    void CloseBtnClick();
    void MinBtnClick();
    void WebsiteBtnClick();
    void ForumBtnClick();
    void FbBtnClick();
    void CpBtnClick();
    void LbBtnClick();
    void FullCheckBtnClick();
    void StartBtnClick();
    void engBtnClick();
    void secondlangBtnClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpBackLayer();
    void SetUpFrontLayer();
    void CreateTaskbar();
    void BuildHitMask();
    void CreateNewsPanel();
    void LoadFonts();
    void SwitchLanguage(int newLanguage);
    void StopThread();

    std::unique_ptr<Ui::TMainForm> ui;
    std::unique_ptr<platform::ITaskbarList3> taskbarObject;
    QImage backPicture;
    QRegion region;
    bool manualDrag = false;
    QPoint dragOffset;
};

// The two layers, set by the program's start while it creates them.
extern TMainForm* MainForm;
extern TMainForm* MainFormFG;
// The last hit test on the front layer found a drag area (the back layer's hit test clears it).
extern bool frontDrag;

// The program's windows: creates MainForm, runs its FormCreate, then the same for MainFormFG,
// and places both in the centre of the screen. The destructor tears them down front first.
class TLauncherWindows
{
public:
    TLauncherWindows();
    ~TLauncherWindows();
    TLauncherWindows(const TLauncherWindows&) = delete;
    TLauncherWindows& operator=(const TLauncherWindows&) = delete;
    void Show();

private:
    std::unique_ptr<TMainForm> back;
    std::unique_ptr<TMainForm> front;
};

// Registers the font in a font resource of the executable for this process; its families, or the
// process ends with the "Failure" message (caption: the failing step) and status 1.
QStringList LoadFontResource(const std::u16string& name);

// The argument of a status line shown with templateText (composed by StatusText, or, from an older
// run, the template followed by the argument); empty when the line does not match.
std::u16string StatusArgument(const std::u16string& text, const std::u16string& templateText);

#pragma once
// TMainForm: the launcher window's behaviour, the same for every toolkit. The program makes two:
// MainForm, the back layer, shows only the background picture with per-pixel alpha and drags the
// window; MainFormFG, the front layer, is cut to the shape of its controls, holds every control
// and does the rest of the work: languages and fonts, the news panel, the update runs, the game
// launch. Each talks to the window that shows it through its IFormHost.
//
// Everything here runs on the GUI thread. An update run reaches the front layer's controls only
// through its IRunWindow and the dispatcher.
//
// Files: MainWnd.cpp (creation, update runs, click handlers, news panel, teardown),
// MainWndLayers.cpp (the two layers, shape, drag mask, moving), MainWndLanguage.cpp (fonts,
// ApplyLanguage, language switch).
#include "AppShell.h"
#include "DragMask.h"
#include "FormHost.h"
#include "FormRunWindow.h"
#include "Geometry.h"
#include "platform/StringList.h"
#include "platform/Thread.h"

#include <deque>
#include <memory>
#include <string>

// The link buttons' addresses. The forum and the fifth link are not used: their buttons are hidden.
inline constexpr const char16_t* kWebsiteAddress = u"https://www.varnoth.com/";
inline constexpr const char16_t* kCommunityAddress = u"https://community.varnoth.com/";
inline constexpr const char16_t* kChatAddress = u"https://chat.varnoth.com/invite";
inline constexpr const char16_t* kForumAddress = u"";
inline constexpr const char16_t* kFifthAddress = u"";

// The image pack's background picture.
inline constexpr int32_t kBackgroundImageId = -1;
// The window's see-through colour on the front layer.
inline constexpr uint32_t kTransparentColour = 0xffffff;

class TMainForm
{
public:
    TMainForm(IFormHost& host, IAppShell& shell);
    // Destroys, in this order, the news panel, the update run (waiting for it), the drag mask and
    // the string list.
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // The creation handler: the back-layer or the front-layer sequence, by comparing itself with
    // MainForm. Fatal start-up failures end the process with status 1 from here.
    void FormCreate();
    // The host calls it once the front layer is on the screen: the run's boxes may come up now.
    void FormShown();

    // Starts an update run; a finished earlier run is destroyed first.
    void StartUpdate(bool fullCheck);

    // Sets the interface strings, the labels' face, the status line (with argument for a status
    // that carries one) and the language's button pictures for `language`.
    void ApplyLanguage(const std::u16string& argument);

    // The hit test of a press at a screen point: true when it starts a window drag.
    bool WMNCHitTest(Point screen);
    // After this layer moved: the back layer always takes the front one along; the front layer
    // takes the back one only while it is dragged by a drag area and not itself following.
    void WMMove();

    // News panel events.
    void BrowserDocumentComplete(bool complete);
    void BrowserBeforeNavigate2(const std::u16string& address, bool& cancel);
    void BrowserNewWindow2(bool& cancel);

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

    // The layout's controls (front layer).
    ILabelView& lblStatus() const { return *host.Controls().lblStatus; }
    ILabelView& downloadStatus() const { return *host.Controls().downloadStatus; }
    ILabelView& speedStatus() const { return *host.Controls().speedStatus; }
    TALProgressBar& file_progress() const { return *host.Controls().file_progress; }
    TALProgressBar& total_progress() const { return *host.Controls().total_progress; }
    TImgBtn& StartBtn() const { return *host.Controls().StartBtn; }
    TImgBtn& FullCheckBtn() const { return *host.Controls().FullCheckBtn; }
    TImgBtn& engBtn() const { return *host.Controls().engBtn; }
    TImgBtn& secondlangBtn() const { return *host.Controls().secondlangBtn; }

    // What an update run of this window shows itself in.
    IRunWindow& RunWindow() const { return *runWindow; }

    // The window's fields.
    std::unique_ptr<ITaskbar> taskbar;
    platform::TStringList langStrings;
    platform::TStringList noticeStrings; // the run's box texts in the active language
    int language = 0;
    HitMask hitMask;
    std::unique_ptr<platform::TThread> thread;
    bool pageLoaded = false;

private:
    void SetUpBackLayer();
    void SetUpFrontLayer();
    void CreateTaskbar();
    void BuildHitMask();
    void CreateNewsPanel();
    void SwitchLanguage(int newLanguage);

    // Moves this layer to where the other layer stands, remembering the place.
    void Follow(Point topLeft);

    IFormHost& host;
    IAppShell& shell;
    std::unique_ptr<TFormRunWindow> runWindow;
    // The last places the other layer moved this one to. A window system may report a move late,
    // after later ones; a report of one of these places is this layer following, never leading.
    std::deque<Point> placedAt;
};

// The two layers, set by the program's start while it creates them.
extern TMainForm* MainForm;
extern TMainForm* MainFormFG;
// The last hit test on the front layer found a drag area (the back layer's hit test clears it).
extern bool frontDrag;

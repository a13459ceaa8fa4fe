/*
 * Gives forms a window system whose every effect a test can read back. The host's constructor
 * turns the skin's layout into controls, with the real button and bar classes on counting control
 * hosts, and fills the pack with solid pictures. A form drives its host through the IFormHost
 * verbs, whose effects land in the log and the public fields. In the other direction the host
 * calls WMMove through the form pointer, which a test must set first. The shell's runs count their
 * own end in it, and it can watch a host's log to note when each run was made.
 */
#pragma once
// A window system for the window's behaviour that only records: one layer with the layout's
// controls at their places (labels, bars and buttons with their logic), an image pack of solid
// test pictures, a screen position, and a log of every verb in order ("move 40,30", "font Neckar").
// Moves are reported back at once, as Win32 does, or held until the test delivers them, as an
// X server may. Also the application shell, recording the runs it starts. Test thread only.
#include "../../assets/skin/SkinLayout.h"
#include "RecordingControlHost.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "ui/AppShell.h"
#include "ui/FormHost.h"
#include "ui/MainWnd.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RecordingLabel : public ILabelView
{
public:
    void SetCaption(const std::u16string& c) override { caption = c; }
    std::u16string Caption() const override { return caption; }
    void SetVisible(bool v) override { visible = v; }
    bool Visible() const override { return visible; }
    int Tag() const override { return tag; }
    void SetTag(int t) override { tag = t; }
    void SetFace(const std::u16string& f) override { face = f; }

    std::u16string caption;
    bool visible = true;
    int tag = 0;
    std::u16string face = u"Trajan Pro";
};

class RecordingTaskbar : public ITaskbar
{
public:
    explicit RecordingTaskbar(std::vector<std::string>& log) : log(log) {}
    void SetProgressState(TaskbarState state) override
    {
        // Only NoProgress is told apart: any other state is logged as normal, so the log cannot
        // distinguish further states.
        log.push_back(state == TaskbarState::NoProgress ? "taskbar none" : "taskbar normal");
    }
    void SetProgressValue(uint64_t completed, uint64_t total) override
    {
        log.push_back("taskbar " + std::to_string(completed) + "/" + std::to_string(total));
    }

private:
    // The host's log itself, so taskbar events stand in order with the host's own. The host must
    // outlive the taskbar.
    std::vector<std::string>& log;
};

// A picture that tells which pack image it is: its id in the colour, a transparent top-left pixel.
inline PixelBuffer PackPicture(int32_t id, int width, int height)
{
    // The product wraps in 32 bits and its low 24 bits become the colour. The factor is odd, so
    // ids less than 2^24 apart get different colours, and a picture that compares equal has the
    // expected id.
    PixelBuffer p(width, height, 0xff000000u | (static_cast<uint32_t>(id + 1000) * 2654435761u & 0x00ffffffu), true);
    p.At(0, 0) = 0;
    return p;
}

class RecordingFormHost : public IFormHost
{
public:
    RecordingFormHost()
    {
        for (const skin::Place& place : skin::kLayout) {
            auto control = std::make_unique<Control>();
            control->layout.bounds = {place.left, place.top, place.width, place.height};
            control->layout.visible = place.visible;
            switch (place.kind) {
            case skin::Kind::Image:
                control->layout.kind = ControlKind::Image;
                break;
            case skin::Kind::ProgressBar:
                control->layout.kind = ControlKind::Bar;
                control->layout.tag = 1;
                control->host = std::make_unique<RecordingControlHost>(place.width, place.height);
                control->bar = std::make_unique<TALProgressBar>(*control->host);
                break;
            case skin::Kind::Button:
                control->layout.kind = ControlKind::Button;
                // 100 is the number the form uses for the second language, whose pictures sit 100
                // higher in the pack.
                control->layout.tag = place.name == "secondlangBtn" ? 100 : 0;
                control->host = std::make_unique<RecordingControlHost>(place.width, place.height,
                                                                       platform::FromUtf8(std::string(place.name)));
                control->button = std::make_unique<TImgBtn>(*control->host);
                control->button->SetInterval(0);
                control->button->SetTag(control->layout.tag);
                control->button->SetAutoSize(true);
                // Layout pictures: opaque, the size of the control.
                control->button->SetPicture(PixelBuffer(place.width, place.height, 0xff203040u, false));
                control->layout.button = control->button.get();
                break;
            case skin::Kind::Label:
                control->layout.kind = ControlKind::Label;
                control->layout.tag = 1;
                control->label = std::make_unique<RecordingLabel>();
                control->label->tag = 1;
                break;
            case skin::Kind::Panel:
                control->layout.kind = ControlKind::Panel;
                break;
            }
            // The map borrows the pointer before ownership moves to the vector. The Control lies
            // on the heap, so the pointer stays good when the vector grows.
            byName[std::string(place.name)] = control.get();
            controls.push_back(std::move(control));
        }
        // The layout's states: Start and Full check disabled, the status line reads "Loading...".
        Button("StartBtn").SetEnabled(false);
        Button("FullCheckBtn").SetEnabled(false);
        Button("ForumBtn").SetEnabled(false);
        Label("lblStatus").caption = u"Loading...";
        formControls.lblStatus = &Label("lblStatus");
        formControls.downloadStatus = &Label("downloadStatus");
        formControls.speedStatus = &Label("speedStatus");
        formControls.file_progress = byName["file_progress"]->bar.get();
        formControls.total_progress = byName["total_progress"]->bar.get();
        formControls.StartBtn = &Button("StartBtn");
        formControls.FullCheckBtn = &Button("FullCheckBtn");
        formControls.engBtn = &Button("engBtn");
        formControls.secondlangBtn = &Button("secondlangBtn");
        formControls.Panel1 = byName["Panel1"]->layout.bounds;

        PixelBuffer background(skin::kWindowWidth, skin::kWindowHeight, 0xff405060u, true);
        // A band ten pixels wide along the top and left edges gets alpha (x + y) % 256; the rest
        // stays opaque. At 3,7 the alpha is 10, at 9,200 it is 209, and at 300,5 it has wrapped
        // round to 49.
        for (int y = 0; y < background.height; ++y)
            for (int x = 0; x < background.width; ++x)
                if (x < 10 || y < 10)
                    background.At(x, y) = static_cast<uint32_t>((x + y) % 256) << 24 | 0x00c08040u;
        pack[kBackgroundImageId] = background;
        // Twelve pictures: 50 to 52 for Full check and 53 to 55 for Start, then the same again
        // from 150 for the second language, each in its control's size.
        for (int base : {0, 100})
            for (int offset = 50; offset <= 55; ++offset) {
                const skin::Place& place = skin::Find(offset < 53 ? "FullCheckBtn" : "StartBtn");
                pack[base + offset] = PackPicture(base + offset, place.width, place.height);
            }
    }

    // The name must be in the layout and of the right kind: at throws std::out_of_range for an
    // unknown name, and a control of another kind has no label to return. After FreeControls every
    // lookup by name throws, so the back layer's host cannot be asked once its form is created.
    RecordingLabel& Label(const std::string& name) { return *byName.at(name)->label; }
    TImgBtn& Button(const std::string& name) { return *byName.at(name)->button; }
    TALProgressBar& Bar(const std::string& name) { return *byName.at(name)->bar; }
    RecordingControlHost& ControlHost(const std::string& name) { return *byName.at(name)->host; }
    Rect Bounds(const std::string& name) { return byName.at(name)->layout.bounds; }

    // The window system moved this layer (a drag, the keyboard): it reports the move.
    void SystemMove(Point p)
    {
        // The position changes before the report, because WMMove may ask ScreenTopLeft where the
        // layer now is.
        position = p;
        if (form)
            form->WMMove();
    }
    // Reports the oldest move still owed.
    void DeliverMove()
    {
        // Needs a move owed, as front on an empty deque is undefined. The entry is removed before
        // WMMove runs, since a MoveTo made in answer may queue another one.
        position = owed.front();
        owed.pop_front();
        if (form)
            form->WMMove();
    }
    int Moves() const
    {
        int n = 0;
        for (const std::string& e : log)
            n += e.starts_with("move ");
        return n;
    }
    size_t Index(const std::string& event) const
    {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i] == event)
                return i;
        // An absent event gets the position after the last one, so a test must check that Index is
        // below log.size() before it relies on an order.
        return log.size();
    }

    // IFormHost
    const FormControls& Controls() const override { return formControls; }
    std::vector<LayoutControl> LayoutControls() const override
    {
        std::vector<LayoutControl> result;
        for (const auto& c : controls)
            result.push_back(c->layout);
        return result;
    }
    void FreeControls() override
    {
        log.push_back("free controls");
        // The pointers are cleared before the controls they name are destroyed, so a later look
        // through Controls meets null and not a freed control.
        formControls = FormControls{};
        byName.clear();
        while (!controls.empty())
            controls.pop_back();
    }
    bool Enabled() const override { return enabled; }
    int ClientWidth() const override { return width; }
    int ClientHeight() const override { return height; }
    void SetClientSize(int w, int h) override
    {
        width = w;
        height = h;
        log.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    std::optional<Point> ScreenTopLeft() const override { return position; }
    void MoveTo(Point p) override
    {
        log.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
        // A late move leaves the layer where it was until DeliverMove. Otherwise the move and its
        // report happen inside this call, so the moved form's WMMove runs before the caller gets
        // control back.
        if (lateReports) {
            owed.push_back(p);
            return;
        }
        SystemMove(p);
    }
    void BringToFront() override { log.push_back("to front"); }
    void Minimize() override { log.push_back("minimise"); }
    void Close() override { log.push_back("close"); }
    void BecomeOwnedLayer() override { log.push_back("owned layer"); }
    void SetLayeredPicture(const PixelBuffer& premultiplied) override
    {
        log.push_back("layered picture");
        layeredPicture = premultiplied;
    }
    void ShowBackground(const PixelBuffer& picture) override
    {
        log.push_back("background");
        background = picture;
    }
    void SetShape(const Shape& s) override
    {
        log.push_back("shape");
        shape = s;
    }
    void SetTransparentColour(uint32_t rgb) override
    {
        log.push_back("transparent colour");
        transparentColour = rgb;
    }
    void LoadImagePack() override { log.push_back("load pack"); }
    PixelBuffer PackImage(int32_t id) const override
    {
        const auto it = pack.find(id);
        if (it == pack.end())
            throw platform::Exception("No such image!");
        return it->second;
    }
    bool RegisterFont(const std::vector<uint8_t>& file, const std::u16string& face) override
    {
        log.push_back("font " + platform::ToUtf8(face));
        return acceptFonts && !file.empty();
    }
    std::unique_ptr<ITaskbar> CreateTaskbar() override
    {
        log.push_back("create taskbar");
        if (!desktopHasTaskbar)
            return nullptr;
        return std::make_unique<RecordingTaskbar>(log);
    }
    void CreateNewsPanel(const Rect& rect) override
    {
        log.push_back("news panel created");
        newsPanel = rect;
        newsPanelExists = true;
    }
    void ShowNewsPanel() override { log.push_back("news panel shown"); }
    std::u16string NewsPanelAddress() const override { return u"https://news.varnoth.com/today"; }
    void DestroyNewsPanel() override
    {
        // Logged only if a panel exists, so a layer that never had one, or a second call, leaves
        // no entry.
        if (newsPanelExists)
            log.push_back("news panel destroyed");
        newsPanelExists = false;
    }
    void OpenAddress(const std::u16string& address) override { log.push_back("open " + platform::ToUtf8(address)); }

    TMainForm* form = nullptr; // whose WMMove hears this layer's moves
    std::vector<std::string> log;
    std::map<int32_t, PixelBuffer> pack;
    Point position{100, 50};
    bool enabled = true;
    bool desktopHasTaskbar = true;
    bool acceptFonts = true;
    bool lateReports = false;
    std::deque<Point> owed;
    int width = skin::kWindowWidth;
    int height = skin::kWindowHeight;
    PixelBuffer layeredPicture;
    PixelBuffer background;
    Shape shape;
    uint32_t transparentColour = 0;
    Rect newsPanel;
    bool newsPanelExists = false;

private:
    // Members are destroyed from the last up, so button and bar go before the host they were built
    // on.
    struct Control
    {
        LayoutControl layout;
        std::unique_ptr<RecordingControlHost> host;
        std::unique_ptr<TImgBtn> button;
        std::unique_ptr<TALProgressBar> bar;
        std::unique_ptr<RecordingLabel> label;
    };
    std::vector<std::unique_ptr<Control>> controls;
    std::map<std::string, Control*> byName;
    FormControls formControls;
};

// A run that does nothing; the shell notes what it was given and when it goes.
class RecordedRun : public platform::TThread
{
public:
    RecordedRun(int& destroyed) : TThread(true), destroyed(destroyed) {}
    ~RecordedRun() override
    {
        // The thread is ended here, while the object is still a RecordedRun with its own Execute;
        // in the base destructor that override is already gone. The count rises only after the
        // wait, so a counted run has stopped.
        TerminateAndWait();
        ++destroyed;
    }

protected:
    void Execute() override {}

private:
    int& destroyed;
};

class RecordingShell : public IAppShell
{
public:
    bool ReadStartupSettings() override { return readable; }
    LauncherSettings Settings() const override { return settings; }
    void MakeDesktopShortcut(const std::u16string& name, const std::u16string& folder,
                             const std::u16string& description) override
    {
        shortcuts.push_back(platform::ToUtf8(name + u"|" + folder + u"|" + description));
    }
    std::unique_ptr<platform::TThread> CreateUpdateRun(bool fullCheck, IRunWindow& window) override
    {
        // Without a log the count is 0. With one, it is the position the next event will take, so
        // a run made after three events has logged 3.
        runs.push_back({fullCheck, &window, log ? log->size() : 0});
        return std::make_unique<RecordedRun>(runsDestroyed);
    }

    // Kept by value, so an entry stays readable after the run itself is destroyed.
    struct Run
    {
        bool fullCheck;
        IRunWindow* window;
        size_t logged; // events in log when the run was made
    };
    const std::vector<std::string>* log = nullptr; // a host's, to place the runs among its events
    bool readable = true;
    // The game path is relative, and the Start test writes its script to that same place in the
    // tree.
    LauncherSettings settings{u"http://127.0.0.1:1/", u"bin/varnoth", u"Varnoth", false};
    std::vector<std::string> shortcuts;
    std::vector<Run> runs;
    // Raised by the runs themselves through a reference, so the shell must outlive every run it
    // made.
    int runsDestroyed = 0;
};

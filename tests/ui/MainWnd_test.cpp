// The window's behaviour against a recording host: the creation sequence of both layers, the
// front layer's shape and drag mask, dragging the two layers as one window (also when the window
// system reports moves late), the language switch with its status argument, the run's window, Full
// check, Start and the news panel's rules. The executable's string tables and fonts are the real
// ones, written into a stand-in executable.
#include "RecordingFormHost.h"
#include "engine/PendingStatus.h"
#include "support/FakeLauncher.h"
#include "support/LauncherRig.h"
#include "support/MessageRecorder.h"
#include "support/TempTree.h"
#include "ui/MainWnd.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The two layers are real TMainForm objects; only the window system and the shell are recorded.
// SetUp writes the interface resources into the executable, a test adjusts hosts or settings, then
// Create builds the layers. Members are destroyed in reverse order, so the tree outlives the
// launcher, and the shell and both hosts outlive the forms built on them.
class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig::EmbedInterface(launcher.Path());
        // frontDrag is a global that outlives each test, so a label press in one test would
        // otherwise leave the next one starting with the flag set.
        frontDrag = false;
    }

    void TearDown() override
    {
        front.reset();
        back.reset();
    }

    // Not called from SetUp, because several tests must first change what FormCreate reads: the
    // settings, a button's picture or the missing taskbar. For each layer the host's form pointer
    // and the global are set before FormCreate, so a use of either during creation finds the form.
    void Create()
    {
        back = std::make_unique<TMainForm>(backHost, shell);
        backHost.form = back.get();
        MainForm = back.get();
        back->FormCreate();
        front = std::make_unique<TMainForm>(frontHost, shell);
        frontHost.form = front.get();
        MainFormFG = front.get();
        front->FormCreate();
    }

    // A press at a point of the window, given in client coordinates of the layer.
    bool Press(TMainForm& form, RecordingFormHost& host, Point client)
    {
        // WMNCHitTest takes screen coordinates, so the layer's current position is added: client
        // 300,200 on a layer at 100,50 is asked as 400,250. True means a press there drags the
        // window, and the call may also change frontDrag.
        return form.WMNCHitTest(host.position + client);
    }

    TempTree tree;
    FakeLauncher launcher{tree.Path()};
    MessageRecorder messages;
    RecordingShell shell;
    RecordingFormHost backHost;
    RecordingFormHost frontHost;
    std::unique_ptr<TMainForm> back;
    std::unique_ptr<TMainForm> front;
};

} // namespace

TEST_F(Window, BackLayerReadsTheSettingsWritesTheShortcutAndShowsThePremultipliedPicture)
{
    Create();
    // The working folder ends in the system's separator.
    EXPECT_EQ(shell.shortcuts, std::vector<std::string>{"Varnoth|" + (tree.Path() / "").string() + "|Play Varnoth"});
    const std::vector<std::string> expected = {"load pack", "size 852x700", "layered picture", "free controls"};
    EXPECT_EQ(backHost.log, expected);
    EXPECT_EQ(backHost.Controls().lblStatus, nullptr);

    const PixelBuffer& picture = backHost.pack[kBackgroundImageId];
    // The points cover the alpha range of the test background: 0 at 0,0, then 10 at 3,7, 209 at
    // 9,200 and 255 in the middle. Each colour byte is scaled by alpha with rounding: at 3,7 the
    // red byte 192 becomes (192 * 10 + 127) / 255 = 8, while the middle keeps its colour.
    for (const Point p : {Point{0, 0}, Point{3, 7}, Point{9, 200}, Point{426, 350}}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const uint32_t in = picture.At(p.x, p.y);
        const uint32_t out = backHost.layeredPicture.At(p.x, p.y);
        const uint32_t a = in >> 24;
        EXPECT_EQ(out >> 24, a);
        for (int shift : {0, 8, 16})
            EXPECT_EQ((out >> shift) & 0xff, (((in >> shift) & 0xff) * a + 127) / 255) << shift;
    }
}

TEST_F(Window, AShortcutIsWrittenOnlyWhenTheSettingsAskForOne)
{
    shell.settings.noShortcut = true;
    Create();
    EXPECT_TRUE(shell.shortcuts.empty());
}

TEST_F(Window, FrontLayerLoadsFontsAndLanguageStartsTheFirstRunThenMakesItsShape)
{
    // The shell notes the length of this log when a run is created, which places the run among the
    // front layer's events without adding one of its own.
    shell.log = &frontHost.log;
    Create();
    const auto& log = frontHost.log;
    // Index returns the log's size for an event that never came. The order checks below would
    // accept that for the later event of a pair, so each name is looked for first.
    for (const char* event : {"load pack", "font Trajan Pro", "font Neckar", "owned layer", "background", "shape",
                              "transparent colour", "create taskbar", "taskbar none", "news panel created"})
        EXPECT_LT(frontHost.Index(event), log.size()) << event;
    EXPECT_LT(frontHost.Index("load pack"), frontHost.Index("font Trajan Pro"));
    EXPECT_LT(frontHost.Index("font Neckar"), frontHost.Index("owned layer"));
    EXPECT_LT(frontHost.Index("shape"), frontHost.Index("transparent colour"));
    EXPECT_LT(frontHost.Index("transparent colour"), frontHost.Index("create taskbar"));
    EXPECT_LT(frontHost.Index("create taskbar"), frontHost.Index("news panel created"));
    EXPECT_EQ(frontHost.newsPanel, frontHost.Bounds("Panel1"));
    EXPECT_EQ(frontHost.transparentColour, 0xffffffu);
    EXPECT_EQ(frontHost.background, frontHost.pack[kBackgroundImageId]);

    // The first language, before the run's first status.
    EXPECT_EQ(frontHost.Label("lblStatus").caption, u"Checking files, please wait...");
    for (const char* label : {"lblStatus", "downloadStatus", "speedStatus"})
        EXPECT_EQ(frontHost.Label(label).face, u"Trajan Pro") << label;
    EXPECT_EQ(front->langStrings.Count(), 13);
    EXPECT_FALSE(front->StartBtn().Enabled());
    EXPECT_FALSE(front->FullCheckBtn().Enabled());
    EXPECT_EQ(front->StartBtn().Picture(), frontHost.pack[53]);
    EXPECT_EQ(front->FullCheckBtn().Picture(), frontHost.pack[50]);
    EXPECT_EQ(front->StartBtn().OverPict().Graphic(), frontHost.pack[55]);
    EXPECT_EQ(front->StartBtn().DownPict().Graphic(), frontHost.pack[54]);

    ASSERT_EQ(shell.runs.size(), 1u);
    EXPECT_FALSE(shell.runs[0].fullCheck);
    EXPECT_EQ(shell.runs[0].window, &front->RunWindow());
    // As soon as the texts it shows are there: the layer is made while the list is fetched.
    EXPECT_GT(shell.runs[0].logged, frontHost.Index("font Neckar"));
    // logged is a count and Index a position: if "font Neckar" is at position 2, a run made
    // straight after it has logged 3, and an "owned layer" that comes next takes position 3.
    // Equality therefore still means the run came first.
    EXPECT_LE(shell.runs[0].logged, frontHost.Index("owned layer"));
    ASSERT_TRUE(front->thread);
    EXPECT_FALSE(front->pageLoaded);
}

TEST_F(Window, FrontLayerShapeHoldsVisibleControlsWithoutTheirTransparentPixels)
{
    // A picture without an alpha channel is never cut, whatever its alpha bytes say.
    PixelBuffer noAlpha = PackPicture(7, 24, 22);
    noAlpha.hasAlpha = false;
    // Done before Create, which takes the shape from the pictures the controls have by then. The
    // picture's top-left pixel has alpha 0, and that is the point the close case probes.
    frontHost.Button("CloseBtn").SetPicture(noAlpha);
    Create();
    const Shape& shape = frontHost.shape;
    const auto centre = [&](const char* name) { return frontHost.Bounds(name).Centre(); };
    const Rect start = frontHost.Bounds("StartBtn");
    struct Case
    {
        const char* what;
        Point point;
        bool inShape;
    };
    // The layout's own button pictures are opaque, while a pack picture has a clear top-left
    // pixel. Start's corner can only be missing from the shape if the language's pictures were set
    // before the shape was taken.
    const Case cases[] = {
        {"status line", centre("lblStatus"), true},
        {"file bar", centre("file_progress"), true},
        {"Start", centre("StartBtn"), true},
        {"Start's transparent corner", {start.left, start.top}, false},
        {"close (no alpha channel)", {frontHost.Bounds("CloseBtn").left, frontHost.Bounds("CloseBtn").top}, true},
        {"news panel, though hidden", {830, 10}, true},
        {"background only", {300, 200}, false},
        {"hidden forum button", {20, 45}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape.Contains(c.point), c.inShape) << c.what;
}

TEST_F(Window, OnlyLabelsAndBarsOfTheFrontLayerDragTheWindow)
{
    Create();
    const auto centre = [&](const char* name) { return frontHost.Bounds(name).Centre(); };
    struct Case
    {
        const char* what;
        Point point;
        bool drags;
    };
    // Start follows the total bar, whose press set frontDrag, so its false shows that a press on a
    // button clears the flag and does not merely leave it unset.
    const Case cases[] = {
        {"status line", centre("lblStatus"), true},    {"transfer line", centre("downloadStatus"), true},
        {"speed line", centre("speedStatus"), true},   {"file bar", centre("file_progress"), true},
        {"total bar", centre("total_progress"), true}, {"Start", centre("StartBtn"), false},
        {"close", centre("CloseBtn"), false},          {"background only", {300, 200}, false},
        {"hidden forum button", {20, 45}, false},      {"outside the window", {900, 10}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Press(*front, frontHost, c.point), c.drags) << c.what;
        EXPECT_EQ(frontDrag, c.drags) << c.what;
    }
    // The back layer drags everywhere and clears the front's flag.
    ASSERT_TRUE(Press(*front, frontHost, centre("lblStatus")));
    EXPECT_TRUE(Press(*back, backHost, {300, 200}));
    EXPECT_FALSE(frontDrag);

    // A disabled layer answers nothing and leaves the flag alone.
    ASSERT_TRUE(Press(*front, frontHost, centre("lblStatus")));
    backHost.enabled = false;
    EXPECT_FALSE(Press(*back, backHost, {300, 200}));
    EXPECT_TRUE(frontDrag);
}

// frontDrag says which layer leads. A label press sets it, so the front layer's moves carry the
// back one; a press on the back layer clears it, and the back layer's moves carry the front. The
// hosts report at once here, so the follower's WMMove runs inside the leader's and must not answer
// with another move.
TEST_F(Window, LayersMoveTogetherWhicheverOneIsDragged)
{
    Create();
    const Point label = frontHost.Bounds("lblStatus").Centre();

    ASSERT_TRUE(Press(*front, frontHost, label));
    frontHost.SystemMove({140, 80});
    EXPECT_EQ(backHost.position, (Point{140, 80}));

    ASSERT_TRUE(Press(*back, backHost, {300, 200}));
    backHost.SystemMove({75, 60});
    EXPECT_EQ(frontHost.position, (Point{75, 60}));
    EXPECT_EQ(backHost.Moves(), 1) << "the front layer's report of following does not move the back one again";

    // The front layer moved while the back one leads does not take it along.
    frontHost.SystemMove({0, 0});
    EXPECT_EQ(backHost.position, (Point{75, 60}));
}

TEST_F(Window, BackLayerMovedWithoutAPressTakesTheFrontLayerAlongAfterALabelDrag)
{
    Create();
    ASSERT_TRUE(Press(*front, frontHost, frontHost.Bounds("total_progress").Centre()));
    frontHost.SystemMove({140, 80});
    ASSERT_EQ(backHost.position, (Point{140, 80}));
    // The flag is still set once the drag is over. The moves below reach the back layer while the
    // flag names the front as leader, so the back layer has to tell a move of its own from one it
    // made as follower.
    ASSERT_TRUE(frontDrag);

    // The window manager moves the back layer (a keyboard move, a move from the taskbar): no press.
    backHost.SystemMove({400, 300});
    EXPECT_EQ(frontHost.position, (Point{400, 300}));
    backHost.SystemMove({410, 290});
    EXPECT_EQ(frontHost.position, (Point{410, 290}));
    EXPECT_EQ(backHost.position, (Point{410, 290})) << "the following front layer does not send the back one back";

    // The next label drag leads again.
    ASSERT_TRUE(Press(*front, frontHost, frontHost.Bounds("lblStatus").Centre()));
    frontHost.SystemMove({20, 30});
    EXPECT_EQ(backHost.position, (Point{20, 30}));
}

TEST_F(Window, LateMoveReportsNeverPullALayerBack)
{
    Create();
    // With lateReports set, MoveTo only queues the position in owed and leaves the layer where it
    // was. The dragged layer, moved through SystemMove, still reports at once, so it can be
    // several steps ahead when its follower hears of the first move.
    backHost.lateReports = true;
    frontHost.lateReports = true;

    // A label drag: the back layer's reports of following arrive after the front moved on.
    ASSERT_TRUE(Press(*front, frontHost, frontHost.Bounds("lblStatus").Centre()));
    for (const Point p : {Point{110, 60}, Point{120, 70}, Point{130, 80}})
        frontHost.SystemMove(p);
    // The first report delivered says 110,60 while the front layer is already at 130,80. Taking it
    // for a move of the back layer's own would send the front back to 110,60, and that order would
    // then wait in frontHost.owed, which is checked to be empty.
    while (!backHost.owed.empty())
        backHost.DeliverMove();
    EXPECT_EQ(backHost.position, (Point{130, 80}));
    EXPECT_EQ(frontHost.position, (Point{130, 80}));
    EXPECT_TRUE(frontHost.owed.empty()) << "the front layer was never moved by its follower";

    // The window manager moves the back layer with the front flag still set; the front's reports
    // come late.
    for (const Point p : {Point{200, 100}, Point{210, 110}, Point{220, 120}})
        backHost.SystemMove(p);
    // The front layer's late reports arrive with its flag set, as if it led a drag. A step such as
    // 200,100 must be known as one the back layer asked for, or it would pull that layer away from
    // 220,120.
    while (!frontHost.owed.empty())
        frontHost.DeliverMove();
    EXPECT_EQ(frontHost.position, (Point{220, 120}));
    EXPECT_EQ(backHost.position, (Point{220, 120}));
    EXPECT_TRUE(backHost.owed.empty()) << "the back layer was never moved by its follower";
}

TEST_F(Window, ADisabledLayerDoesNotMoveTheOther)
{
    Create();
    // The press comes before the layer is disabled, since a disabled layer answers false to it. It
    // clears frontDrag, so only the disabling keeps the front layer from following.
    ASSERT_TRUE(Press(*back, backHost, {300, 200}));
    backHost.enabled = false;
    backHost.SystemMove({5, 5});
    EXPECT_EQ(frontHost.Moves(), 0);
}

TEST_F(Window, LanguageSwitchCarriesTheStatusArgumentAndTheButtonPictures)
{
    Create();
    IRunWindow& run = front->RunWindow();
    RecordingLabel& status = frontHost.Label("lblStatus");
    // The sign of the index tells the kind of status: -4 is string 4 with an argument in place of
    // %s, a positive index is a text without one. The label's tag keeps the index, which lets a
    // language switch pick the same string from the other table and fill in the same file name.
    run.SetStatusIndex(-4);
    run.SetCaption(RunLabel::Status, StatusText(run.LangString(4), u"data\\world.pak"));
    ASSERT_EQ(status.caption, u"Downloading data\\world.pak");

    front->secondlangBtnClick();
    // 100 is the tag the host gives secondlangBtn and also the distance between the languages'
    // pictures in the pack: 53 in the first language is 153 here, and 50 is 150.
    EXPECT_EQ(front->language, 100);
    EXPECT_EQ(status.caption, u"تحميل data\\world.pak");
    EXPECT_EQ(run.LangString(4), u"تحميل %s");
    // The boxes' notices follow the language too; one the tables do not carry is empty.
    EXPECT_EQ(run.LangString(kNoticeStrings + 1).substr(0, 12), u"القرص ممتلئ.");
    EXPECT_EQ(run.LangString(kNoticeStrings + 9), u"");
    for (const char* label : {"lblStatus", "downloadStatus", "speedStatus"})
        EXPECT_EQ(frontHost.Label(label).face, u"Neckar") << label;
    EXPECT_EQ(front->StartBtn().Picture(), frontHost.pack[153]) << "disabled: the disabled picture";
    EXPECT_EQ(front->StartBtn().UpPict().Graphic(), frontHost.pack[154]);
    EXPECT_EQ(front->StartBtn().DownPict().Graphic(), frontHost.pack[154]);
    EXPECT_EQ(front->StartBtn().OverPict().Graphic(), frontHost.pack[155]);
    EXPECT_EQ(front->FullCheckBtn().Picture(), frontHost.pack[150]);

    // The active language's button changes nothing.
    status.caption = u"unchanged";
    front->secondlangBtnClick();
    EXPECT_EQ(status.caption, u"unchanged");
    status.caption = u"تحميل data\\world.pak";

    // Enabled first, so the switch back has to choose the up pictures, 54 and 51, where the
    // earlier switch chose the disabled ones.
    run.SetButtonsEnabled(true);
    front->engBtnClick();
    EXPECT_EQ(front->language, 0);
    EXPECT_EQ(status.caption, u"Downloading data\\world.pak");
    EXPECT_EQ(status.face, u"Trajan Pro");
    EXPECT_EQ(run.LangString(kNoticeStrings + 1).substr(0, 17), u"The disk is full.");
    EXPECT_EQ(front->StartBtn().Picture(), frontHost.pack[54]) << "enabled: the up picture";
    EXPECT_EQ(front->FullCheckBtn().Picture(), frontHost.pack[51]);
}

TEST_F(Window, ApplyLanguageFollowsTheStatusIndex)
{
    Create();
    RecordingLabel& status = frontHost.Label("lblStatus");
    struct Case
    {
        int tag;
        std::u16string argument;
        std::u16string shown;
        std::u16string face;
    };
    // Index 7 shows string 7 as it stands, while -5 takes string 5 and puts a.pak into it. For 0
    // the argument x must leave no trace.
    const Case cases[] = {
        {0, u"x", u"kept", u"kept face"}, // no status of the table: neither text nor face changes
        {7, u"", u"جميع الملفات محدثة", u"Neckar"},
        {-5, u"a.pak", u"إستخراج a.pak", u"Neckar"},
    };
    front->language = 100;
    for (const Case& c : cases) {
        status.tag = c.tag;
        status.caption = u"kept";
        status.face = u"kept face";
        front->ApplyLanguage(c.argument);
        EXPECT_EQ(status.caption, c.shown) << c.tag;
        EXPECT_EQ(status.face, c.face) << c.tag;
    }
}

TEST_F(Window, ALanguageWithoutItsButtonPicturesShowsTheErrorAndTheWindowCarriesOn)
{
    Create();
    // Taken out after Create, so the layers come up normally and only the switch meets the gap.
    // The host's PackImage throws for a missing id, and the click handler has to turn that into
    // one message box and not let the exception out.
    frontHost.pack.erase(152);
    front->secondlangBtnClick();
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "No such image!");
    EXPECT_EQ(front->FullCheckBtn().Picture(), frontHost.pack[150]) << "the pictures before the missing one are set";
}

TEST_F(Window, RunWindowShowsTheRunInTheLayersControls)
{
    Create();
    IRunWindow& run = front->RunWindow();
    run.SetStatusIndex(-2);
    EXPECT_EQ(frontHost.Label("lblStatus").tag, -2);
    run.SetCaption(RunLabel::Transfer, u"5 MB of 20 MB (25%)");
    run.SetCaption(RunLabel::Speed, u"1.5 MB/s");
    run.SetLabelVisible(RunLabel::Speed, false);
    EXPECT_EQ(frontHost.Label("downloadStatus").caption, u"5 MB of 20 MB (25%)");
    EXPECT_EQ(frontHost.Label("speedStatus").caption, u"1.5 MB/s");
    EXPECT_FALSE(frontHost.Label("speedStatus").visible);
    EXPECT_TRUE(frontHost.Label("downloadStatus").visible);

    // Both values exceed the largest unsigned 32-bit number, 4,294,967,295, so sizes above 4 GB
    // must pass through the run's window uncut.
    run.SetBarMax(RunBar::File, 10'000'000'000);
    run.SetBarPosition(RunBar::File, 5'000'000'000);
    run.SetBarMax(RunBar::Total, 7);
    EXPECT_EQ(frontHost.Bar("file_progress").Position(), 5'000'000'000);
    EXPECT_EQ(run.BarMax(RunBar::File), 10'000'000'000);
    EXPECT_EQ(run.BarMax(RunBar::Total), 7);
    EXPECT_EQ(frontHost.Bar("total_progress").Position(), 0);

    run.SetButtonsEnabled(true);
    EXPECT_TRUE(front->StartBtn().Enabled());
    EXPECT_TRUE(front->FullCheckBtn().Enabled());

    frontHost.log.clear();
    run.SetTaskbarState(TaskbarState::Normal);
    run.SetTaskbarValue(3, 10);
    EXPECT_EQ(frontHost.log, (std::vector<std::string>{"taskbar normal", "taskbar 3/10"}));
}

// A frame of the run sets both bars together: each bar is drawn once, with the window's next
// paint, and nothing is drawn before the frame ends.
TEST_F(Window, ARunsFrameDrawsEachBarOnceAtItsEnd)
{
    Create();
    IRunWindow& run = front->RunWindow();
    RecordingControlHost& file = frontHost.ControlHost("file_progress");
    RecordingControlHost& total = frontHost.ControlHost("total_progress");
    file.paints = file.invalidates = total.paints = total.invalidates = 0;
    run.BeginFrame();
    run.SetBarMax(RunBar::File, 100);
    run.SetBarPosition(RunBar::File, 40);
    run.SetBarPosition(RunBar::Total, 3);
    EXPECT_EQ(file.paints + file.invalidates + total.paints + total.invalidates, 0);
    run.EndFrame();
    EXPECT_EQ(file.paints, 0);
    // Maximum and position were both set on this bar, yet the frame asks for one paint. Invalidate
    // leaves the drawing to the window's next paint, whereas PaintNow would draw inside the call.
    EXPECT_EQ(file.invalidates, 1);
    EXPECT_EQ(total.paints, 0);
    EXPECT_EQ(total.invalidates, 1);
    run.SetBarPosition(RunBar::File, 50);
    EXPECT_EQ(file.paints, 1) << "outside a frame a setter paints before it returns";
}

TEST_F(Window, TaskbarVerbsDoNothingWhereTheDesktopHasNoTaskbar)
{
    // The host is asked for a taskbar during Create and answers null, so the field has to be set
    // first. The verbs must then cope with a null taskbar.
    frontHost.desktopHasTaskbar = false;
    Create();
    EXPECT_EQ(front->taskbar, nullptr);
    frontHost.log.clear();
    front->RunWindow().SetTaskbarState(TaskbarState::Normal);
    front->RunWindow().SetTaskbarValue(1, 2);
    EXPECT_TRUE(frontHost.log.empty());
}

TEST_F(Window, FullCheckDisablesBothButtonsAndReplacesTheFinishedRun)
{
    Create();
    front->RunWindow().SetButtonsEnabled(true);
    // Kept for comparison alone and never followed: after the click the run it points to has been
    // destroyed, as the count of 1 confirms.
    const platform::TThread* first = front->thread.get();
    front->FullCheckBtnClick();
    EXPECT_FALSE(front->StartBtn().Enabled());
    EXPECT_FALSE(front->FullCheckBtn().Enabled());
    ASSERT_EQ(shell.runs.size(), 2u);
    EXPECT_TRUE(shell.runs[1].fullCheck);
    EXPECT_EQ(shell.runs[1].window, &front->RunWindow());
    EXPECT_NE(front->thread.get(), first);
    EXPECT_EQ(shell.runsDestroyed, 1);
}

TEST_F(Window, StartRunsTheGameFromTheInstallationFolderAndClosesTheMainForm)
{
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in game is a /bin/sh script; launcher.exe starting a Windows game from its folder is "
                    "checked by the e2e-windows run";
#endif
    // The script stands at the game path of the shell's default settings and writes its file
    // relative to its working folder. Finding started.txt in the root of the tree shows that the
    // game was started from the installation folder and not from bin.
    tree.Write("bin/varnoth", "#!/bin/sh\necho \"started in $(pwd)\" > started.txt\n");
    Create();
    ScopedCurrentDir cwd(tree.Path());
    frontHost.log.clear();
    front->StartBtnClick();
    EXPECT_EQ(backHost.log.back(), "close");
    // The game is a process of its own and may still be starting when the click returns, so the
    // test polls for its file for up to ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!tree.Exists("started.txt") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(tree.Exists("started.txt"));
    EXPECT_EQ(tree.Read("started.txt"), "started in " + tree.Path().string() + "\n");
}

TEST_F(Window, MinimiseTakesBothLayers)
{
    Create();
    front->MinBtnClick();
    EXPECT_EQ(frontHost.log.back(), "minimise");
    EXPECT_EQ(backHost.log.back(), "minimise");
}

TEST_F(Window, NewsPanelAndLinksHandAddressesToTheDefaultBrowser)
{
    Create();
    frontHost.log.clear();
    bool cancel = false;
    // Until the first page is complete the panel navigates freely: cancel stays false and no
    // address goes to the browser. Only a completion reported with true sets pageLoaded and shows
    // the panel. From then on a navigation is cancelled and its address opened outside, so the
    // panel keeps its page.
    front->BrowserBeforeNavigate2(u"https://news.varnoth.com/", cancel);
    EXPECT_FALSE(cancel);
    front->BrowserNewWindow2(cancel);
    EXPECT_FALSE(cancel);
    front->BrowserDocumentComplete(false); // an inner frame, or a failed load
    EXPECT_FALSE(front->pageLoaded);
    EXPECT_TRUE(frontHost.log.empty());

    front->BrowserDocumentComplete(true);
    EXPECT_TRUE(front->pageLoaded);
    front->BrowserBeforeNavigate2(u"https://news.varnoth.com/patch-notes", cancel);
    EXPECT_TRUE(cancel);
    cancel = false;
    front->BrowserNewWindow2(cancel);
    EXPECT_TRUE(cancel);
    // The request for a new window brings no address, so the message box shows the one the host
    // gives for the panel. Nothing is opened for it, as the complete log at the end confirms.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "NewWindow2");
    EXPECT_EQ(messages.Messages()[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(messages.Messages()[0].text, "https://news.varnoth.com/today");

    front->WebsiteBtnClick();
    front->FbBtnClick();
    front->CpBtnClick();
    front->ForumBtnClick();
    front->LbBtnClick();
    const std::vector<std::string> expected = {"news panel shown",
                                               "open https://news.varnoth.com/patch-notes",
                                               "open https://www.varnoth.com/",
                                               "open https://community.varnoth.com/",
                                               "open https://chat.varnoth.com/invite",
                                               "open ",
                                               "open "};
    EXPECT_EQ(frontHost.log, expected);
}

TEST_F(Window, TeardownEndsTheRunAndTheNewsPanelAndForgetsTheLayers)
{
    Create();
    // The front layer owns the only run, so the count of 1 is its doing. The back layer is still
    // alive at this point, as in TearDown.
    front.reset();
    EXPECT_EQ(MainFormFG, nullptr);
    EXPECT_EQ(shell.runsDestroyed, 1);
    EXPECT_EQ(frontHost.log.back(), "news panel destroyed");
    back.reset();
    EXPECT_EQ(MainForm, nullptr);
}

// The launcher window in process, on Qt's offscreen platform, against the real batch script under
// php -S: the Qt host of both layers (per-pixel-alpha picture, shape, fonts, widgets), whole update
// runs driving the widgets, a language switch in the middle of a download, dragging, Full check,
// Start and the news panel's web addresses. The installation folder's name holds blanks, quotes and
// "$", and a program named like its first word sits beside it.
#include "ui/CoreAppShell.h"
#include "NewsPanel.h"
#include "QtALProgressBar.h"
#include "QtDispatcher.h"
#include "QtImgBtn.h"
#include "QtLabel.h"
#include "QtMainForm.h"
#include "config/StartupSettings.h"
#include "support/FakeLauncher.h"
#include "support/LauncherRig.h"
#include "support/MessageRecorder.h"
#include "support/OffscreenApp.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Lies below the build folder, so the pictures the tests save stay out of the source tree.
const fs::path kScreenshots = fs::path(LAUNCHER_BINARY_DIR) / "screenshots";

// Polls a condition while serving the GUI thread's events by hand. The tests run on that thread
// without an event loop of their own, so calls the update run posts to it get through while
// somebody pumps events like this. A condition that already holds returns true without dispatching
// anything. The limit is looked at after the condition, so something that came true in the last
// pass still counts even if that pass overran.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Each pass handles the pending events for at most 20 ms and returns at once when there
        // are none, so the condition is looked at often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Loads a picture of the skin by its number, which goes straight into the file name: -1 reads
// "-1.png", the window's background. ARGB32 keeps the colour channels unmultiplied, which the
// premultiplication check in the creation test starts from.
QImage PackPicture(int id)
{
    return QImage(
               QString::fromStdString(
                   (fs::path(LAUNCHER_SOURCE_DIR) / "assets/skin/png/pack" / (std::to_string(id) + ".png")).string()))
        .convertToFormat(QImage::Format_ARGB32);
}

bool SameImage(const QImage& a, const QImage& b)
{
    // QImage's == treats pictures of different pixel formats as unequal, so both sides are brought
    // to one format before their pixels are compared.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// What the player sees with a compositor: the back layer's picture over a desktop colour, the
// front layer's painting inside its shape above it.
QImage Compose(const QtMainForm& back, QtMainForm& front)
{
    // The shot takes the back layer's size and is filled with an opaque colour first, so the
    // picture's half-transparent edge blends with something, as it would on a desktop.
    QImage shot(back.BackPicture().size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor(0x4a, 0x58, 0x66));
    QPainter painter(&shot);
    painter.drawImage(0, 0, back.BackPicture());
    // grab() paints the whole widget whatever its mask, so the front layer's white holes would
    // cover the picture below without this clip.
    painter.setClipRegion(front.Region());
    painter.drawPixmap(0, 0, front.grab());
    return shot;
}

void SaveShot(const QtMainForm* back, QtMainForm* front, const std::string& name)
{
    fs::create_directories(kScreenshots);
    Compose(*back, *front).save(QString::fromStdString((kScreenshots / (name + ".png")).string()));
}

// Records the addresses handed to the default browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher()
    {
        // Handlers are registered per scheme, so http and https each need one. Qt calls the
        // handler by its name through the meta-object system, which is why Open is a slot, the
        // class has Q_OBJECT and the test includes its .moc output.
        QDesktopServices::setUrlHandler("https", this, "Open");
        QDesktopServices::setUrlHandler("http", this, "Open");
    }
    ~UrlCatcher() override
    {
        // The registration is global to the process and holds a pointer to this object, so it has
        // to end before the object does.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

// The published sample game, shared by every test of the program.
struct Published
{
    // Declared first because the two paths below are built from it, and members are initialised in
    // the order of their declaration.
    TempTree tree;
    fs::path game = tree.Path() / "game";
    fs::path served = tree.Path() / "served";
    Published()
    {
        rig::WriteSampleGame(game);
        rig::PublishGame(game, served);
    }
};

// Gives each test its own installation folder, home folder, PHP server and launcher program, while
// the published game is built once for the suite and read by them all. SetUp prepares the files
// and the environment but opens no window; Create() does that and thereby starts the update run. A
// test therefore sets up its server faults first, calls Create(), and then drives the widgets
// while WaitUntil serves the run's calls.
class LauncherWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { published = std::make_unique<Published>(); }
    // Released here and not left to static destruction, so the published tree goes as soon as the
    // suite's last test is over.
    static void TearDownTestSuite() { published.reset(); }

    void SetUp() override
    {
        fs::create_directories(install);
        fs::create_directories(home / "Desktop");
        // Split at its first blank, the game's path would name this program.
        tree.Write("Varnoth", "#!/bin/sh\ntouch decoy-ran\n");
        // The decoy has to be executable. Without this bit a wrongly split command would merely
        // fail to start, and the missing "decoy-ran" file would prove nothing.
        fs::permissions(tree.Path() / "Varnoth", fs::perms::owner_exec, fs::perm_options::add);
        // The server comes before the settings, which need its address, and the launcher file
        // before the two steps that write to its path.
        server = std::make_unique<PhpServer>(published->served);
        launcher.emplace(install);
        rig::EmbedInterface(launcher->Path());
        rig::WriteSettings(launcher->Path(), server->BaseUrl());
        // The environment belongs to the whole process, so the real HOME is kept for TearDown.
        // With HOME redirected, the desktop shortcut lands in the test's own tree. XDG_CONFIG_HOME
        // is cleared because, where set, it takes precedence over the configuration folder below
        // HOME.
        savedHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        qunsetenv("XDG_CONFIG_HOME");
        cwd.emplace(install);
        // The value outlives a single test, so it is put back to zero; otherwise a run could start
        // with the timestamp an earlier test left.
        SavedTimestamp() = 0;
    }

    void TearDown() override
    {
        // The windows go first, because their run may still be working with the current folder and
        // HOME, which the next two lines put back. After a test that closed the windows itself
        // this reset does nothing.
        windows.reset();
        cwd.reset();
        qputenv("HOME", savedHome);
    }

    // Kept apart from SetUp so that a test can add faults to the server before the run begins.
    void Create()
    {
        windows = std::make_unique<TLauncherWindows>(shell);
        windows->Show();
    }

    QtMainForm* Back() const { return windows->Back(); }
    QtMainForm* Front() const { return windows->Front(); }

    bool WaitForRunEnd() const
    {
        // Asks for both the enabled button and the finished thread, so that a test neither goes on
        // while the run's thread is still alive nor before the widgets show the end. It needs a
        // created window. It also serves a second run, since Full check disables the button and
        // replaces the thread before its click returns.
        return WaitUntil([] { return MainFormFG->StartBtn().Enabled() && MainFormFG->thread->Finished(); });
    }

    // Compares an installed file with the published one at the same relative path, so a truncated
    // or damaged copy fails as well as a missing one.
    bool Installed(const std::string& relative) const { return rig::SameFiles(published->game, install, relative); }

    static std::unique_ptr<Published> published;
    TempTree tree;
    // The blanks, both kinds of quotes and "$" each need care in a command line or a desktop
    // entry. The part before the first blank, "Varnoth", is exactly the name of the decoy program
    // in the same folder.
    fs::path install = tree.Path() / "Varnoth \"Gold\" $HOME 'x'";
    fs::path home = tree.Path() / "home";
    std::unique_ptr<PhpServer> server;
    std::optional<FakeLauncher> launcher;
    std::optional<ScopedCurrentDir> cwd;
    QByteArray savedHome;
    QtDispatcher dispatcher;
    MessageRecorder messages;
    CoreAppShell shell;
    // Declared after the shell it was built with, and after the dispatcher and the message
    // recorder, so it is destroyed before them even if TearDown did not empty it.
    std::unique_ptr<TLauncherWindows> windows;
};

std::unique_ptr<Published> LauncherWindow::published;

} // namespace

// Looks at the window in the state between its creation and the first dispatched event. No step
// before the final wait serves events, so the run cannot change a label or a button under the
// checks.
TEST_F(LauncherWindow, CreationBuildsBothLayersAndShowsCheckingInTrajanProBeforeTheFirstStatus)
{
    Create();
    // Nothing has been dispatched yet: the run's first status waits for the GUI thread.
    QtMainForm* back = Back();
    QtMainForm* front = Front();
    ASSERT_TRUE(back && front);
    EXPECT_EQ(MainForm, &back->Form());
    EXPECT_EQ(MainFormFG, &front->Form());

    // The back layer has no child widgets at all; what it shows comes from its picture, and the
    // controls belong to the front layer.
    EXPECT_TRUE(back->findChildren<QWidget*>().isEmpty());
    const QImage picture = PackPicture(-1);
    ASSERT_EQ(back->BackPicture().size(), picture.size());
    for (const QPoint p : {QPoint(0, 0), QPoint(426, 350), QPoint(20, 80), QPoint(426, 650), QPoint(12, 130)}) {
        const QRgb in = picture.pixel(p);
        const QRgb out = back->BackPicture().pixel(p);
        // The layer keeps its colours multiplied by alpha and rounded to the nearest value. A
        // channel of 200 at alpha 128 gives (200 * 128 + 127) / 255 = 100; alpha 0 gives 0 and
        // alpha 255 leaves the channel as it was. Checking red and blue separately would also show
        // swapped channels.
        const int a = qAlpha(in);
        EXPECT_EQ(qAlpha(out), a) << p.x() << "," << p.y();
        EXPECT_EQ(qRed(out), (qRed(in) * a + 127) / 255) << p.x() << "," << p.y();
        EXPECT_EQ(qBlue(out), (qBlue(in) * a + 127) / 255) << p.x() << "," << p.y();
    }
    // The window's mask follows the picture: the transparent corner lies outside it, the middle
    // inside.
    EXPECT_FALSE(back->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(back->mask().contains(QPoint(426, 350)));

    EXPECT_EQ(front->lblStatus()->text(), "Checking files, please wait...");
    EXPECT_EQ(front->lblStatus()->Tag(), 1);
    for (QtLabel* label : {front->lblStatus(), front->downloadStatus(), front->speedStatus()}) {
        // The font asked for and the font used are two things. family() returns the requested
        // name, while QFontInfo reports the family Qt resolved it to, here the substitute that
        // stands in for Trajan Pro.
        EXPECT_EQ(label->font().family(), "Trajan Pro");
        EXPECT_EQ(QFontInfo(label->font()).family(), "Quattrocento");
        EXPECT_EQ(label->font().pixelSize(), 11);
    }
    EXPECT_EQ(front->Form().langStrings.Count(), 13);
    EXPECT_FALSE(front->StartBtn()->Enabled());
    EXPECT_FALSE(front->FullCheckBtn()->Enabled());
    EXPECT_TRUE(SameImage(front->StartBtn()->Picture(), PackPicture(53)));
    EXPECT_TRUE(SameImage(front->FullCheckBtn()->Picture(), PackPicture(50)));
    EXPECT_TRUE(SameImage(front->StartBtn()->OverImage(), PackPicture(55)));
    EXPECT_TRUE(front->windowFlags() & Qt::Tool);
    // The news panel exists from the start but stays hidden until a page has loaded completely.
    ASSERT_TRUE(front->Browser());
    EXPECT_FALSE(front->Browser()->Visible());
    EXPECT_FALSE(front->Form().pageLoaded);
    ASSERT_TRUE(front->Form().thread);
    EXPECT_EQ(back->geometry().topLeft(), front->geometry().topLeft());

    const std::string shortcut = rig::ReadFile(home / "Desktop/Varnoth.desktop");
    EXPECT_NE(shortcut.find("Comment=Play Varnoth\n"), std::string::npos) << shortcut;
    // Two layers of escaping meet here. In the file a quote reads \\" and a dollar sign \\$:
    // reading the entry's string value turns the double backslash into one, and reading the quoted
    // argument then removes that one. Blanks and single quotes need nothing inside the double
    // quotes.
    EXPECT_NE(shortcut.find("Exec=\"" + tree.Path().string() + "/Varnoth \\\\\"Gold\\\\\" \\\\$HOME 'x'/launcher\"\n"),
              std::string::npos)
        << shortcut;
    // Path is no command line, so the folder stands there as it is, without quotes or escapes.
    EXPECT_NE(shortcut.find("Path=" + install.string() + "/\n"), std::string::npos) << shortcut;

    SaveShot(back, front, "start-en");
    // Called directly, so the switch happens before any status from the run could arrive, and it
    // has to translate the text set at creation.
    front->secondlangBtnClick();
    EXPECT_EQ(front->lblStatus()->text(), QString::fromUtf8("فحص الملفات"));
    SaveShot(back, front, "start-ar");
    ASSERT_TRUE(WaitForRunEnd());
}

// Checks two answers for the same points: whether the front layer's shape contains them, and
// whether a press there would drag the window. Labels and bars do both, buttons belong to the
// shape but do not drag, and the remaining points fall through to the back layer.
TEST_F(LauncherWindow, FrontLayerShapeAndDragMaskSeparateDragAreasFromButtons)
{
    Create();
    QtMainForm* front = Front();
    const auto centre = [](QWidget* w) { return w->geometry().center(); };
    struct Case
    {
        const char* what;
        QPoint point;
        bool inShape;
        bool drags; // on the front layer
    };
    const Case cases[] = {
        {"status line", centre(front->lblStatus()), true, true},
        {"transfer line", centre(front->downloadStatus()), true, true},
        {"speed line", centre(front->speedStatus()), true, true},
        {"file bar", centre(front->file_progress()), true, true},
        {"total bar", centre(front->total_progress()), true, true},
        {"Start", centre(front->StartBtn()), true, false},
        {"Full check", centre(front->FullCheckBtn()), true, false},
        {"close", centre(front->CloseBtn()), true, false},
        {"web site", centre(front->WebsiteBtn()), true, false},
        {"Start's transparent corner", front->StartBtn()->geometry().topLeft() + QPoint(1, 1), false, false},
        {"background only", QPoint(300, 200), false, false},
        {"hidden forum button", QPoint(20, 45), false, false},
    };
    const QPoint origin = front->geometry().topLeft();
    for (const Case& c : cases) {
        EXPECT_EQ(front->Region().contains(c.point), c.inShape) << c.what;
        // The regions are in window coordinates but WMNCHitTest takes screen coordinates, so the
        // layer's position is added.
        const QPoint screen = origin + c.point;
        EXPECT_EQ(front->Form().WMNCHitTest({screen.x(), screen.y()}), c.drags) << c.what;
        // The hit test does more than answer: it also sets the global flag that tells which layer
        // leads the next move.
        EXPECT_EQ(frontDrag, c.drags) << c.what;
    }
    // The shape keeps none of the pure white the layer paints.
    const QImage painted = front->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Clipped to the painted picture so that no pixel is read outside it. The comparison below
    // masks off the top byte, which carries no colour.
    for (const QRect& r : front->Region().intersected(painted.rect()))
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ASSERT_NE(painted.pixel(x, y) & 0xffffffu, 0xffffffu) << x << "," << y;

    // The back layer drags everywhere and clears the front's flag.
    const QPoint screen = origin + QPoint(300, 200);
    EXPECT_TRUE(MainForm->WMNCHitTest({screen.x(), screen.y()}));
    EXPECT_FALSE(frontDrag);
    ASSERT_TRUE(WaitForRunEnd());
}

namespace {

// A left press at a point of a layer, given in its client coordinates, as the window system
// delivers it.
void PressAt(QtMainForm* layer, QPoint client)
{
    const QPointF local(client);
    const QPointF global(layer->geometry().topLeft() + client);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so frontDrag already has its new value when this returns. The
    // press merely chooses the leading layer; the tests then move the window themselves.
    QCoreApplication::sendEvent(layer, &press);
    // The list of held buttons describes the state after the event, hence NoButton for the release
    // although the left button caused it.
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(layer, &release);
}

} // namespace

// Follows the leading layer in both directions. A press decides through frontDrag which layer
// leads, and the other one takes over its position.
TEST_F(LauncherWindow, LayersMoveTogetherWhicheverOneIsDragged)
{
    Create();
    QtMainForm* back = Back();
    QtMainForm* front = Front();
    const QPoint start = back->geometry().topLeft();

    PressAt(front, front->lblStatus()->geometry().center());
    ASSERT_TRUE(frontDrag);
    front->move(start + QPoint(40, 30));
    EXPECT_TRUE(WaitUntil([&] { return back->geometry().topLeft() == start + QPoint(40, 30); }, 5000));

    PressAt(back, QPoint(300, 200));
    ASSERT_FALSE(frontDrag);
    // Offsets count from the first position, not from the last one. The back layer goes from
    // +40,+30 to -25,+10, a shift of -65,-20 that the front layer has to make too.
    back->move(start + QPoint(-25, 10));
    EXPECT_TRUE(WaitUntil([&] { return front->geometry().topLeft() == start + QPoint(-25, 10); }, 5000));
    // Once settled neither moves the other again.
    QCoreApplication::processEvents();
    EXPECT_EQ(back->geometry().topLeft(), start + QPoint(-25, 10));
    EXPECT_EQ(front->geometry().topLeft(), start + QPoint(-25, 10));

    // The front layer moved while the back one leads (frontDrag false) does not take it along.
    front->move(start);
    QCoreApplication::processEvents();
    EXPECT_EQ(back->geometry().topLeft(), start + QPoint(-25, 10));
    ASSERT_TRUE(WaitForRunEnd());
}

// The label press leaves frontDrag true, so the flag still names the front layer as leader when
// the back one moves by itself. The front layer must follow nevertheless, and must not pull the
// back layer to its old place.
TEST_F(LauncherWindow, BackLayerMovedWithoutAPressTakesTheFrontLayerAlongAfterALabelDrag)
{
    Create();
    QtMainForm* back = Back();
    QtMainForm* front = Front();
    const QPoint start = back->geometry().topLeft();

    PressAt(front, front->total_progress()->geometry().center());
    ASSERT_TRUE(frontDrag);
    front->move(start + QPoint(40, 30));
    // The first drag has to settle before the second move, or a late follow-up of the one could be
    // taken for the effect of the other.
    ASSERT_TRUE(WaitUntil([&] { return back->geometry().topLeft() == start + QPoint(40, 30); }, 5000));

    // A window-manager or keyboard move of the back layer: no press reaches the window.
    back->move(start + QPoint(90, 70));
    EXPECT_TRUE(WaitUntil([&] { return front->geometry().topLeft() == start + QPoint(90, 70); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(back->geometry().topLeft(), start + QPoint(90, 70));
    ASSERT_TRUE(WaitForRunEnd());
}

namespace {

// Watches a button for the moment it becomes enabled and notes what the window showed then.
class EnableWatcher : public QObject
{
public:
    // Borrows both pointers and owns neither. Qt drops the filter by itself when this object is
    // destroyed, which happens at the end of the test body, before TearDown removes the windows.
    EnableWatcher(QtMainForm* form, QtImgBtn* button) : form(form), button(button) { button->installEventFilter(this); }
    struct Seen
    {
        int64_t filePosition, fileMax, totalPosition, totalMax;
        QString status;
    };
    std::vector<Seen> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt sends this event for enabling and disabling alike, after the state has changed, so
        // the button's own state tells which it was. The filter runs inside the call that enables
        // the button, and the values noted are those of that very moment; waiting for the run's
        // end would show just the final state.
        if (event->type() == QEvent::EnabledChange && button->isEnabled()) {
            seen.push_back({form->file_progress()->Position(), form->file_progress()->Max(),
                            form->total_progress()->Position(), form->total_progress()->Max(),
                            form->lblStatus()->text()});
        }
        // False lets the event go on to the button, which still has to react to the change.
        return false;
    }

private:
    QtMainForm* form;
    QtImgBtn* button;
};

} // namespace

TEST_F(LauncherWindow, FirstRunInstallsTheGameAndEnablesTheButtonsOnlyAfterItsFinalSteps)
{
    Create();
    // No events have been served since Create(), so the watcher is in place before the run can
    // enable anything.
    EnableWatcher watcher(Front(), Front()->StartBtn());
    ASSERT_TRUE(WaitForRunEnd());

    // Exactly one entry: the button came on once and did not flicker during the run.
    ASSERT_EQ(watcher.seen.size(), 1u);
    const auto& seen = watcher.seen.front();
    // Both bars stand at 1 of 1, which is full, and the closing text is already there when the
    // button comes on. A player who clicks at the first chance thus finds the final steps done.
    EXPECT_EQ(seen.filePosition, 1);
    EXPECT_EQ(seen.fileMax, 1);
    EXPECT_EQ(seen.totalPosition, 1);
    EXPECT_EQ(seen.totalMax, 1);
    EXPECT_EQ(seen.status, "You may start the game");
    EXPECT_TRUE(Front()->FullCheckBtn()->Enabled());
    EXPECT_TRUE(SameImage(Front()->StartBtn()->Picture(), PackPicture(54)));
    EXPECT_TRUE(SameImage(Front()->FullCheckBtn()->Picture(), PackPicture(51)));

    for (const char* file :
         {rig::kGamePath, rig::kBigFile, "data/maps/north.map", "data/maps/south.map", "readme.txt", rig::kOnceFile})
        EXPECT_TRUE(Installed(file)) << file;
    EXPECT_TRUE(fs::exists(install / "bin/data.dat"));
    EXPECT_TRUE(messages.Messages().empty());
    SaveShot(Back(), Front(), "done-en");
}

TEST_F(LauncherWindow, StatusLineKeepsItsFileNameThroughLanguageSwitches)
{
    // The big file stalls half way, holding the run at its "Downloading" status; so does the batch
    // of small files after its first bytes.
    server->AddFault("data/world.pak.bz2", {.times = 1, .stallAfter = 4 << 20, .stallMs = 4000});
    server->AddFault("/download.php", {.times = 1, .stallAfter = 100, .stallMs = 3000});
    Create();
    QtMainForm* front = Front();
    // Three conditions together mark the middle of the big file: the tag -4, which goes with
    // string 4 and a file name filled in, the name itself, and a bar that has moved.
    ASSERT_TRUE(WaitUntil([&] {
        return front->lblStatus()->Tag() == -4 && front->lblStatus()->text() == "Downloading data\\world.pak" &&
               front->file_progress()->Position() > 0;
    }));
    SaveShot(Back(), front, "mid-en");

    // From here to the next wait no events are served, so the run cannot write to the label and
    // each text below comes from the language switch alone.
    front->secondlangBtnClick();
    EXPECT_EQ(front->Form().language, 100);
    EXPECT_EQ(front->lblStatus()->text(), QString::fromUtf8("تحميل data\\world.pak"));
    // The stored string keeps its "%s"; the label alone carries the file name in its place.
    EXPECT_EQ(front->Form().langStrings.Get(4), u"تحميل %s");
    for (QtLabel* label : {front->lblStatus(), front->downloadStatus(), front->speedStatus()}) {
        EXPECT_EQ(label->font().family(), "Neckar");
        EXPECT_EQ(QFontInfo(label->font()).family(), "Lemonada");
        EXPECT_EQ(label->font().pixelSize(), 11);
    }
    // The second language's pictures lie 100 above the first one's: the disabled Start button goes
    // from 53 to 153, the enabled one from 54 to 154. The button shows 153 as long as it is
    // disabled, while the others are already loaded for later.
    EXPECT_TRUE(SameImage(front->StartBtn()->Picture(), PackPicture(153)));
    EXPECT_TRUE(SameImage(front->StartBtn()->UpImage(), PackPicture(154)));
    EXPECT_TRUE(SameImage(front->StartBtn()->DownImage(), PackPicture(154)));
    EXPECT_TRUE(SameImage(front->FullCheckBtn()->Picture(), PackPicture(150)));
    SaveShot(Back(), front, "mid-ar");

    // The active language's button changes nothing.
    front->lblStatus()->setText("unchanged");
    front->secondlangBtnClick();
    EXPECT_EQ(front->lblStatus()->text(), "unchanged");
    // The real line is put back before the next switch, whose result must again carry this file
    // name.
    front->lblStatus()->setText(QString::fromUtf8("تحميل data\\world.pak"));

    front->engBtnClick();
    EXPECT_EQ(front->Form().language, 0);
    EXPECT_EQ(front->lblStatus()->text(), "Downloading data\\world.pak");
    EXPECT_EQ(front->lblStatus()->font().family(), "Trajan Pro");

    // The run goes on in the second language and puts its file names in place of "%s".
    front->secondlangBtnClick();
    // Waits for a different text under the same tag, that is, for a line the run itself has
    // written since the switch.
    ASSERT_TRUE(WaitUntil([&] {
        return front->lblStatus()->Tag() == -4 &&
               front->lblStatus()->text() != QString::fromUtf8("تحميل data\\world.pak");
    }));
    EXPECT_TRUE(front->lblStatus()->text().startsWith(QString::fromUtf8("تحميل ")))
        << front->lblStatus()->text().toStdString();
    EXPECT_FALSE(front->lblStatus()->text().contains("%s")) << front->lblStatus()->text().toStdString();

    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(front->lblStatus()->text(), QString::fromUtf8("يمكنك أن تبدأ اللعبة"));
    EXPECT_TRUE(SameImage(front->StartBtn()->Picture(), PackPicture(154)));
    SaveShot(Back(), front, "done-ar");
    EXPECT_TRUE(Installed(rig::kBigFile));
}

TEST_F(LauncherWindow, FullCheckStartsASecondRunThatRepairsTheInstallation)
{
    Create();
    ASSERT_TRUE(WaitForRunEnd());
    // Kept purely to compare addresses later; it is not followed after Full check has replaced the
    // thread.
    const platform::TThread* first = MainFormFG->thread.get();
    const std::string dataDat = rig::ReadFile(install / "bin/data.dat");

    // Same size, same time: only a full check sees it. The once file is the player's own.
    std::string map = rig::ReadFile(install / "data/maps/north.map");
    // Flipping the lowest bit of one byte is sure to change the content while the size stays the
    // same.
    map[10] ^= 1;
    std::ofstream(install / "data/maps/north.map", std::ios::binary | std::ios::trunc) << map;
    // Comes after the write, whose temporary stream has closed at the end of its statement;
    // writing later would set a new time and give the change away without a full check.
    fs::last_write_time(install / "data/maps/north.map", fs::last_write_time(published->game / "data/maps/north.map"));
    fs::remove(install / "readme.txt");
    std::ofstream(install / rig::kOnceFile, std::ios::trunc) << "[video]\nwidth=640\n";

    Front()->FullCheckBtnClick();
    // The buttons are off as soon as the click returns, with no event served in between.
    // WaitForRunEnd relies on this: otherwise it could see the first run's enabled button and
    // return too early.
    EXPECT_FALSE(Front()->StartBtn()->Enabled());
    EXPECT_FALSE(Front()->FullCheckBtn()->Enabled());
    EXPECT_NE(MainFormFG->thread.get(), first);
    ASSERT_TRUE(WaitForRunEnd());

    EXPECT_TRUE(Installed("data/maps/north.map"));
    EXPECT_TRUE(Installed("readme.txt"));
    // The changed map and the deleted text file come back from the server, but the player's
    // settings must survive the full check.
    EXPECT_EQ(rig::ReadFile(install / rig::kOnceFile), "[video]\nwidth=640\n");
    EXPECT_EQ(rig::ReadFile(install / "bin/data.dat"), dataDat);
    EXPECT_EQ(Front()->lblStatus()->text(), "You may start the game");
}

TEST_F(LauncherWindow, StartRunsTheGameFromTheInstallationFolderAndClosesTheWindow)
{
    Create();
    ASSERT_TRUE(WaitForRunEnd());
    Front()->StartBtnClick();
    EXPECT_FALSE(Back()->isVisible());
    // The game is a process of its own and writes its marker some time after the click has
    // returned, so the test waits for the file.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(install / rig::kStartedMarker); }, 10000));
    EXPECT_EQ(rig::ReadFile(install / rig::kStartedMarker), "started in " + install.string() + "\n");
    // The decoy touches a relative path, so its file would appear in whatever folder it was
    // started from. Both likely ones are looked at: the installation folder and the one above it.
    EXPECT_FALSE(fs::exists(install / "decoy-ran"));
    EXPECT_FALSE(fs::exists(tree.Path() / "decoy-ran"));
}

TEST_F(LauncherWindow, ClosingTheWindowsDuringADownloadWaitsForTheRunWithoutHanging)
{
    // The run is inside a transfer and calls into the GUI thread while the windows go.
    server->AddFault("data/world.pak.bz2", {.times = 1, .stallAfter = 4 << 20, .stallMs = 1000});
    Create();
    ASSERT_TRUE(WaitUntil([this] { return Front()->lblStatus()->Tag() == -4; }));
    // Runs on the GUI thread, the same one the run's calls are waiting for. If the destructor
    // merely blocked until the thread ended, each side would wait for the other and the test would
    // hang here.
    windows.reset();
    // The global form pointers are cleared with the windows, so code that looks at them afterwards
    // finds null and not a destroyed form.
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(MainFormFG, nullptr);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(LauncherWindow, MinimiseTakesBothLayersAndRestoringTheBackLayerBringsTheFrontOne)
{
    Create();
    Front()->MinBtnClick();
    EXPECT_TRUE(Back()->isMinimized());
    EXPECT_TRUE(Front()->isMinimized());
    // Restores the back layer alone; the front one has to come back as a consequence.
    Back()->showNormal();
    EXPECT_FALSE(Front()->isMinimized());
    ASSERT_TRUE(WaitForRunEnd());
}

// Follows the panel through its two phases. Until the whole page has loaded, navigation stays
// inside the panel; after that, addresses are cancelled there and handed to the default browser,
// where UrlCatcher records them.
TEST_F(LauncherWindow, NewsPanelAndLinksHandAddressesToTheDefaultBrowser)
{
    Create();
    UrlCatcher catcher;
    QtMainForm* front = Front();

    bool cancel = false;
    front->Form().BrowserBeforeNavigate2(u"https://news.varnoth.com/", cancel);
    EXPECT_FALSE(cancel);
    front->Form().BrowserNewWindow2(cancel);
    EXPECT_FALSE(cancel);
    front->Form().BrowserDocumentComplete(false); // an inner frame, or a failed load
    EXPECT_FALSE(front->Browser()->Visible());
    EXPECT_TRUE(catcher.urls.isEmpty());

    // The argument tells the complete page from a part of it. True sets pageLoaded, shows the
    // panel and thereby changes what the next navigation does.
    front->Form().BrowserDocumentComplete(true);
    EXPECT_TRUE(front->Form().pageLoaded);
    EXPECT_TRUE(front->Browser()->Visible());
    front->Form().BrowserBeforeNavigate2(u"https://news.varnoth.com/patch-notes", cancel);
    EXPECT_TRUE(cancel);
    // The flag is passed by reference and still true from the call before, so it is cleared to
    // make the next result the call's own.
    cancel = false;
    front->Form().BrowserNewWindow2(cancel);
    EXPECT_TRUE(cancel);
    // A new window is cancelled too, but with a message that names the panel's current address; it
    // adds nothing to the caught addresses.
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "NewWindow2");
    EXPECT_EQ(messages.Messages()[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(messages.Messages()[0].text, front->Browser()->Address().toString().toStdString());

    front->WebsiteBtnClick();
    front->FbBtnClick();
    front->CpBtnClick();
    front->ForumBtnClick(); // empty: nothing opens
    const auto url = [](const char16_t* address) { return QUrl(QString::fromStdU16String(address)); };
    const QList<QUrl> expected = {QUrl("https://news.varnoth.com/patch-notes"), url(kWebsiteAddress),
                                  url(kCommunityAddress), url(kChatAddress)};
    // Compares the whole list in order, so it also proves that the first page's address, the new
    // window and the empty forum address opened nothing.
    EXPECT_EQ(catcher.urls, expected);
    ASSERT_TRUE(WaitForRunEnd());
}

#include "QtMainForm_test.moc"

// The image button's Qt host: real pointer events reach the logic, clicks on a left release inside
// the control, drawing blended over the parent, pictures decoded by Qt (palette and deep images),
// the stored layout's properties and the frame timer.
#include "QtImgBtn.h"
#include "QtPixels.h"

#include "support/MessageRecorder.h"
#include "support/OffscreenApp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Four distinct opaque colours, so that one pixel of the shown picture tells which state's picture
// is up.
constexpr QRgb kUp = 0xffc04020;
constexpr QRgb kOver = 0xffe0c040;
constexpr QRgb kDown = 0xff804010;
constexpr QRgb kDis = 0xff606060;

QImage Solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Through a real PNG stream, as pictures arrive from files and the image pack.
QImage ThroughPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QImage::fromData(bytes, "PNG");
}

// Delivers the event directly, so the button has already reacted when this returns. The default
// position lies inside the test buttons; a test that wants a release outside passes its own.
void Send(QWidget& w, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton, QPoint pos = {5, 5})
{
    const QPointF local(pos);
    const QPointF global(w.mapToGlobal(pos));
    switch (type) {
    case QEvent::Enter: {
        QEnterEvent e(local, local, global);
        QCoreApplication::sendEvent(&w, &e);
        break;
    }
    case QEvent::Leave: {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(&w, &e);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // Qt's buttons() lists what is held after the event, so a press includes its own button
        // and a release does not.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent e(type, local, local, global, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
        break;
    }
    default:
        // FAIL() returns from the function, which works only because Send returns void.
        FAIL() << "not a pointer event";
    }
}

// A 30 x 30 button with one solid colour per state; the timer is off so that only the test ticks.
struct Button
{
    Button()
    {
        btn.setObjectName("TestBtn");
        btn.resize(30, 30);
        btn.SetInterval(0);
        btn.LoadUpPict(Solid(30, 30, kUp));
        btn.LoadOverPict(Solid(30, 30, kOver));
        btn.LoadDownPict(Solid(30, 30, kDown));
        btn.LoadDisPict(Solid(30, 30, kDis));
        btn.SetEnabled(true);
    }
    // A null picture has no pixel to read; 0 stands for it and equals none of the opaque state
    // colours.
    QRgb Shown() const { return btn.Picture().isNull() ? 0 : btn.Picture().pixel(0, 0); }
    QtImgBtn btn;
};

// Three frames of 30 x 30 and the strip that encodes them, through a PNG stream.
struct Strip
{
    Strip()
    {
        for (int k = 0; k < 3; ++k) {
            QImage f(30, 30, QImage::Format_ARGB32);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x) {
                    // Only frame 0 has a varying alpha, and it wraps: column 28 gives 252 and
                    // column 29 gives 261 % 256 = 5. The later frames are opaque, so a decoder
                    // that used their own alpha would differ from Expected.
                    const int alpha = k == 0 ? (x * 9) % 256 : 255;
                    f.setPixel(x, y, qRgba((x * 7 + k * 50) % 256, (y * 5 + k * 90) % 256, (x * y + k) % 256, alpha));
                }
            frames.push_back(f);
        }
        image = QImage(30, 90, QImage::Format_ARGB32);
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x) {
                    QRgb colour = frames[k].pixel(x, y);
                    // Frames after the first are stored as the XOR of their colour with the frame
                    // before. At pixel (0, 0) red is 50 in frame 1 and 100 in frame 2, so the
                    // strip holds 50 ^ 100 = 86, and 86 ^ 50 gives 100 back. The alpha byte is
                    // filler from 17 to 63 that must not reach the picture.
                    if (k > 0)
                        colour = ((colour ^ frames[k - 1].pixel(x, y)) & 0x00ffffff) | (uint32_t(17 * k + y) << 24);
                    image.setPixel(x, k * 30 + y, colour);
                }
        image = ThroughPng(image);
    }
    // What the button should show for frame k: that frame's own colours with the alpha of frame 0.
    QImage Expected(int k) const
    {
        QImage e = frames[k];
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                e.setPixel(x, y, (e.pixel(x, y) & 0x00ffffff) | (frames[0].pixel(x, y) & 0xff000000));
        return e;
    }
    std::vector<QImage> frames;
    QImage image;
};

bool SamePixels(const QImage& a, const QImage& b)
{
    // Both sides are converted first because QImage's comparison also treats a difference in
    // format as a difference.
    return a.size() == b.size() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(QtImgBtn, PointerEventsReachTheButton)
{
    struct Step
    {
        QEvent::Type type;
        Qt::MouseButton button;
        QRgb shown;
        TImgBtnState state;
        bool pressed;
    };
    // The rows run in order on one button, each starting from the state the last one left. A right
    // press changes nothing. Once pressed, the button stays down while the pointer leaves and
    // comes back. A left release shows the up picture, not the over one, even with the pointer
    // inside. Releasing another button clears the pressed flag but leaves the down picture and
    // state.
    const std::vector<Step> steps = {
        {QEvent::Enter, Qt::LeftButton, kOver, ibsOver, false},
        {QEvent::MouseButtonPress, Qt::RightButton, kOver, ibsOver, false},
        {QEvent::MouseButtonPress, Qt::LeftButton, kDown, ibsDown, true},
        {QEvent::Leave, Qt::LeftButton, kDown, ibsDown, true},
        {QEvent::Enter, Qt::LeftButton, kDown, ibsDown, true},
        {QEvent::MouseButtonRelease, Qt::LeftButton, kUp, ibsUp, false},
        {QEvent::Leave, Qt::LeftButton, kUp, ibsUp, false},
        {QEvent::MouseButtonPress, Qt::LeftButton, kDown, ibsDown, true},
        {QEvent::MouseButtonRelease, Qt::BackButton, kDown, ibsDown, false},
    };
    Button b;
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        Send(b.btn, s.type, s.button);
        EXPECT_EQ(b.Shown(), s.shown);
        EXPECT_EQ(b.btn.Control().State(), s.state);
        EXPECT_EQ(b.btn.Control().Pressed(), s.pressed);
    }
}

TEST(QtImgBtn, ClicksOnLeftReleaseInsideBeforeShowingUp)
{
    Button b;
    int clicks = 0;
    QRgb shownAtClick = 0;
    // The handler notes the picture at the moment of the signal, which proves that Click is
    // emitted while the button still shows its down picture.
    QObject::connect(&b.btn, &QtImgBtn::Click, [&] {
        ++clicks;
        shownAtClick = b.Shown();
    });
    Send(b.btn, QEvent::MouseButtonPress);
    Send(b.btn, QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shownAtClick, kDown);

    Send(b.btn, QEvent::MouseButtonPress);
    // x = 40 is outside the 30-pixel button, so this release does not click; neither does the
    // right button's press and release after it.
    Send(b.btn, QEvent::MouseButtonRelease, Qt::LeftButton, {40, 5});
    Send(b.btn, QEvent::MouseButtonPress, Qt::RightButton);
    Send(b.btn, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
}

TEST(QtImgBtn, ClickHandlerMayDestroyTheButton)
{
    auto owner = std::make_unique<QWidget>();
    auto* btn = new QtImgBtn(owner.get());
    btn->resize(30, 30);
    // Resetting the owner deletes the button, its child, in the middle of the button's own release
    // event. The release handling must therefore not touch the button once Click has been emitted,
    // and after the second Send btn dangles, so only owner is checked.
    QObject::connect(btn, &QtImgBtn::Click, [&] { owner.reset(); });
    Send(*btn, QEvent::MouseButtonPress);
    Send(*btn, QEvent::MouseButtonRelease);
    EXPECT_EQ(owner, nullptr);
}

TEST(QtImgBtn, DrawsItsPictureBlendedOverItsParent)
{
    QWidget parent;
    parent.resize(40, 40);
    parent.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    parent.setPalette(palette);
    QtImgBtn btn(&parent);
    btn.SetInterval(0);
    btn.resize(10, 10);
    btn.SetAutoSize(true);
    btn.move(5, 5);
    QImage picture = Solid(10, 10, qRgba(255, 0, 0, 255));
    // The single transparent pixel lands at (5, 5) of the parent because the button was moved
    // there; (6, 6) is the opaque pixel beside it.
    picture.setPixel(0, 0, qRgba(255, 0, 0, 0));
    btn.LoadUpPict(picture);
    btn.SetEnabled(true);
    EXPECT_EQ(btn.size(), QSize(10, 10));

    const QImage shot = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(6, 6), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 255)) << "a transparent pixel shows the parent";
    EXPECT_EQ(shot.pixel(20, 20), qRgb(0, 0, 255));
}

TEST(QtImgBtn, DecodesPaletteStripsLikeTrueColourOnes)
{
    // An optimiser may store a strip of few colours with a palette; its colours must decode the same.
    QImage strip(30, 60, QImage::Format_RGB32);
    strip.fill(qRgb(0x10, 0x20, 0x30));
    // The lower half is frame 1 as XOR differences: the left 15 columns change the colour and the
    // right ones, being zero, keep that of frame 0.
    for (int y = 30; y < 60; ++y)
        for (int x = 0; x < 30; ++x)
            strip.setPixel(x, y, x < 15 ? qRgb(0x01, 0x02, 0x03) : qRgb(0, 0, 0));
    // The strip has only three colours, so they all fit in the palette, and threshold dithering
    // keeps them from being mixed into patterns.
    const QImage indexed = strip.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);

    Button b;
    b.btn.SetFramesCount(2);
    b.btn.LoadUpPict(indexed);
    b.btn.Control().OnTimer();
    b.btn.Control().OnTimer();
    // The second tick has brought up frame 1: 0x10 ^ 0x01 = 0x11, 0x20 ^ 0x02 = 0x22 and 0x30 ^
    // 0x03 = 0x33.
    EXPECT_EQ(b.btn.Picture().pixel(0, 0), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(b.btn.Picture().pixel(20, 29), qRgb(0x10, 0x20, 0x30));
}

TEST(QtImgBtn, ShowsStripsWithDeepChannelsUncut)
{
    MessageRecorder messages;
    Button b;
    b.btn.SetFramesCount(3);
    // With 16 bits per channel the strip is not split into frames: the whole 30 x 90 picture is
    // still shown after a tick, and nothing is reported.
    const QImage deep = Strip().image.convertToFormat(QImage::Format_RGBA64);
    b.btn.LoadUpPict(deep);
    b.btn.Control().OnTimer();
    EXPECT_EQ(b.btn.Picture().size(), QSize(30, 90));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(QtImgBtn, StoredLayoutFillsThePicturesWithoutTheSetters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Strip strip;
    const QString stripFile = dir.filePath("strip.png");
    const QString firstFile = dir.filePath("first.png");
    ASSERT_TRUE(strip.image.save(stripFile));
    ASSERT_TRUE(Solid(30, 30, kDis).save(firstFile));

    MessageRecorder messages;
    QtImgBtn btn;
    btn.SetInterval(0);
    btn.setGeometry(721, 452, 30, 30);
    EXPECT_TRUE(btn.setProperty("AutoSize", true));
    // The count is written before the strip, because the strip is cut into frames as it arrives.
    EXPECT_TRUE(btn.setProperty("FramesCount", 3u));
    EXPECT_TRUE(btn.setProperty("Tag", 100));
    EXPECT_TRUE(btn.setProperty("UpPictFile", stripFile));
    EXPECT_TRUE(btn.setProperty("OverPict", Solid(30, 30, kOver)));
    EXPECT_TRUE(btn.setProperty("PictureFile", firstFile));
    // Writing the up and over pictures has not replaced what is shown; that comes from PictureFile
    // until a pointer event changes it.
    EXPECT_EQ(btn.Picture().pixel(0, 0), kDis) << "the layout's picture is shown first";
    EXPECT_EQ(btn.UpImage().size(), QSize(30, 90));
    EXPECT_EQ(btn.Control().Tag(), 100);

    // The frames were cut when the picture arrived: leaving shows frame 0 at once, before any tick.
    Send(btn, QEvent::Enter);
    EXPECT_EQ(btn.Picture().pixel(0, 0), kOver);
    Send(btn, QEvent::Leave);
    EXPECT_TRUE(SamePixels(btn.Picture(), strip.Expected(0)));
    EXPECT_TRUE(messages.Messages().empty());

    // A layout that disables the widget the Qt way still goes through SetEnabled.
    btn.setEnabled(false);
    EXPECT_FALSE(btn.Enabled());
    EXPECT_EQ(btn.Control().State(), ibsDisabled);
    btn.setEnabled(true);
    EXPECT_TRUE(btn.Enabled());
    EXPECT_EQ(btn.Control().State(), ibsUp);
}

TEST(QtImgBtn, TimerCyclesTheFramesAndStopsAtIntervalZero)
{
    const Strip strip;
    Button b;
    b.btn.SetFramesCount(3);
    b.btn.LoadUpPict(strip.image);
    // Button set the interval to zero, so loading a strip of several frames does not start the
    // timer by itself.
    EXPECT_FALSE(b.btn.TimerActive());
    b.btn.SetInterval(5);
    EXPECT_TRUE(b.btn.TimerActive());
    // A set, because the same frame may be sampled many times between ticks. The loop ends once
    // all three indices have turned up, or after ten seconds.
    std::set<uint32_t> seen;
    QElapsedTimer deadline;
    deadline.start();
    while (seen.size() < 3 && deadline.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        seen.insert(b.btn.Control().FrameIndex());
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(b.btn.Picture().size(), QSize(30, 30));
    b.btn.SetInterval(0);
    EXPECT_FALSE(b.btn.TimerActive());
    EXPECT_EQ(b.btn.Interval(), 0u);
}

TEST(QtImgBtn, ANewButtonsTimerRunsEverySecond)
{
    // The timer already runs on a newly constructed button, which is why tests that tick by hand
    // set the interval to zero first.
    QtImgBtn btn;
    EXPECT_TRUE(btn.TimerActive());
    EXPECT_EQ(btn.Interval(), 1000u);
}

/*
 * Drives an image button with hand-made pointer events and timer ticks and checks which picture it
 * shows, the state it reports and when it clicks. The later tests are mainly about animation
 * strips: Strip builds three frames and their encoded picture, the button cuts that into frames,
 * and ticks show them in turn. Order matters there, since a picture is checked and cut against the
 * frame count in force when it arrives; a count set later takes effect at the next tick. Size
 * complaints end up in a MessageRecorder, so a test can also prove that none was made.
 */
#include "ImgBtn.h"

#include "platform/Exception.h"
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
    // PNG is lossless and stores colour apart from alpha, so the XOR bands of a strip come back
    // bit for bit.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QImage::fromData(bytes, "PNG");
}

// sendEvent delivers to the widget at once, with no search for the widget under the point, so a
// release can be sent with a position outside the button.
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
        // As in real Qt events, the button being released is no longer among the held ones.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent e(type, local, local, global, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
        break;
    }
    default:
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
        btn.SetUpPict(Solid(30, 30, kUp));
        btn.SetOverPict(Solid(30, 30, kOver));
        btn.SetDownPict(Solid(30, 30, kDown));
        btn.SetDisPict(Solid(30, 30, kDis));
        // Comes last: enabling puts the button into the up state and shows the up picture set
        // above.
        btn.SetEnabled(true);
    }
    // One pixel is enough for solid pictures. 0 stands for no picture and equals none of the four
    // colours.
    QRgb Shown() const { return btn.Picture().isNull() ? 0 : btn.Picture().pixel(0, 0); }
    TImgBtn btn;
};

} // namespace

TEST(ImgBtn, FollowsThePointerTheLeftButtonAndEnabled)
{
    enum Step
    {
        Enter,
        Leave,
        PressLeft,
        ReleaseLeft,
        PressRight,
        ReleaseRight,
        Disable,
        Enable,
    };
    struct Expect
    {
        Step step;
        QRgb shown;
        TImgBtnState state;
        bool pressed;
    };
    struct Script
    {
        const char* name;
        std::vector<Expect> steps;
    };
    // The rules behind the table: a press survives leaving and re-entering; a left release shows
    // up even with the pointer inside, and over returns with the next Enter; a right release
    // clears the pressed flag but leaves the down picture until the pointer leaves; enabling under
    // the pointer shows up, not over.
    const std::vector<Script> scripts = {
        {"hover and click",
         {{Enter, kOver, ibsOver, false},
          {PressLeft, kDown, ibsDown, true},
          {ReleaseLeft, kUp, ibsUp, false},
          {Leave, kUp, ibsUp, false},
          {Enter, kOver, ibsOver, false}}},
        {"press, leave, re-enter, release",
         {{Enter, kOver, ibsOver, false},
          {PressLeft, kDown, ibsDown, true},
          {Leave, kDown, ibsDown, true},
          {Enter, kDown, ibsDown, true},
          {ReleaseLeft, kUp, ibsUp, false}}},
        {"release outside",
         {{PressLeft, kDown, ibsDown, true},
          {Leave, kDown, ibsDown, true},
          {ReleaseLeft, kUp, ibsUp, false},
          {Enter, kOver, ibsOver, false}}},
        {"right button changes no picture",
         {{Enter, kOver, ibsOver, false},
          {PressRight, kOver, ibsOver, false},
          {ReleaseRight, kOver, ibsOver, false},
          {Leave, kUp, ibsUp, false}}},
        {"right release clears the press",
         {{PressLeft, kDown, ibsDown, true}, {ReleaseRight, kDown, ibsDown, false}, {Leave, kUp, ibsUp, false}}},
        {"disabled ignores the pointer",
         {{Disable, kDis, ibsDisabled, false},
          {Enter, kDis, ibsDisabled, false},
          {PressLeft, kDis, ibsDisabled, false},
          {ReleaseLeft, kDis, ibsDisabled, false},
          {Leave, kDis, ibsDisabled, false}}},
        {"enabled while hovered shows up",
         {{Enter, kOver, ibsOver, false},
          {Disable, kDis, ibsDisabled, false},
          {Enable, kUp, ibsUp, false},
          {Leave, kUp, ibsUp, false},
          {Enter, kOver, ibsOver, false}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        Button b;
        EXPECT_EQ(b.Shown(), kUp);
        int n = 0;
        for (const Expect& e : script.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            switch (e.step) {
            case Enter:
                Send(b.btn, QEvent::Enter);
                break;
            case Leave:
                Send(b.btn, QEvent::Leave);
                break;
            case PressLeft:
                Send(b.btn, QEvent::MouseButtonPress);
                break;
            case ReleaseLeft:
                Send(b.btn, QEvent::MouseButtonRelease);
                break;
            case PressRight:
                Send(b.btn, QEvent::MouseButtonPress, Qt::RightButton);
                break;
            case ReleaseRight:
                Send(b.btn, QEvent::MouseButtonRelease, Qt::RightButton);
                break;
            case Disable:
                b.btn.SetEnabled(false);
                break;
            case Enable:
                b.btn.SetEnabled(true);
                break;
            }
            EXPECT_EQ(b.Shown(), e.shown);
            EXPECT_EQ(b.btn.State(), e.state);
            EXPECT_EQ(b.btn.Pressed(), e.pressed);
        }
    }
}

TEST(ImgBtn, DisabledHandlersChangeNothingEvenWhenCalledDirectly)
{
    // Qt keeps pointer events from a disabled widget; the handlers must hold on their own.
    Button b;
    b.btn.SetEnabled(false);
    b.btn.MouseDown(Qt::LeftButton, Qt::NoModifier, 1, 1);
    EXPECT_FALSE(b.btn.Pressed());
    b.btn.OnMouseEnter(&b.btn);
    b.btn.MouseUp(Qt::LeftButton, Qt::NoModifier, 1, 1);
    EXPECT_EQ(b.Shown(), kDis);
    EXPECT_EQ(b.btn.State(), ibsDisabled);
}

TEST(ImgBtn, ClicksOnLeftReleaseInsideBeforeShowingUp)
{
    Button b;
    int clicks = 0;
    QRgb shownAtClick = 0;
    QObject::connect(&b.btn, &TImgBtn::Click, [&] {
        ++clicks;
        // The picture is noted inside the handler because afterwards the button shows up again:
        // kDown here proves that the click is signalled first.
        shownAtClick = b.Shown();
    });
    Send(b.btn, QEvent::MouseButtonPress);
    Send(b.btn, QEvent::MouseButtonRelease);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shownAtClick, kDown);

    Send(b.btn, QEvent::MouseButtonPress);
    // x = 40 lies outside the 30-pixel width, so this release ends the press without a click.
    Send(b.btn, QEvent::MouseButtonRelease, Qt::LeftButton, {40, 5});
    Send(b.btn, QEvent::MouseButtonPress, Qt::RightButton);
    Send(b.btn, QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
}

TEST(ImgBtn, ClickHandlerMayDestroyTheButton)
{
    auto owner = std::make_unique<QWidget>();
    auto* btn = new TImgBtn(owner.get());
    btn->resize(30, 30);
    // Deleting the parent deletes the button in the middle of its own release handling, which
    // normally goes on to show up; after the signal it must not touch the members of a destroyed
    // button.
    QObject::connect(btn, &TImgBtn::Click, [&] { owner.reset(); });
    Send(*btn, QEvent::MouseButtonPress);
    Send(*btn, QEvent::MouseButtonRelease);
    EXPECT_EQ(owner, nullptr);
}

TEST(ImgBtn, DrawsItsPictureBlendedOverItsParent)
{
    QWidget parent;
    parent.resize(40, 40);
    parent.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0, 0, 255));
    parent.setPalette(palette);
    // Declared after its parent and so destroyed before it; the other way round the parent would
    // delete an object on the stack.
    TImgBtn btn(&parent);
    btn.SetInterval(0);
    btn.resize(10, 10);
    btn.SetAutoSize(true);
    btn.move(5, 5);
    QImage picture = Solid(10, 10, qRgba(255, 0, 0, 255));
    picture.setPixel(0, 0, qRgba(255, 0, 0, 0));
    btn.SetUpPict(picture);
    btn.SetEnabled(true);
    EXPECT_EQ(btn.size(), QSize(10, 10));

    const QImage shot = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(6, 6), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 255)) << "a transparent pixel shows the parent";
    EXPECT_EQ(shot.pixel(20, 20), qRgb(0, 0, 255));
}

// --- animation strips ---------------------------------------------------------------------------

namespace {

// Three frames of 30 x 30 and the strip that encodes them: band 0 is frame 0 with its alpha, band k
// holds frame k XOR frame k-1 in its colour bytes and an alpha that must be ignored.
struct Strip
{
    Strip()
    {
        for (int k = 0; k < 3; ++k) {
            QImage f(30, 30, QImage::Format_ARGB32);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x) {
                    // Alpha varies by column in frame 0 alone, so a decoder that loses it or takes
                    // it from another band is noticed.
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
                    // Worked at pixel 0,0: red is 0, 50 and 100 in the three frames, so the bands
                    // store 0, 50 and 50 XOR 100 = 86, and decoding gives 50 XOR 86 = 100 again.
                    // The mask clears the alpha byte, which then gets 17 * k + y, a filler that
                    // would show if it were used.
                    if (k > 0)
                        colour = ((colour ^ frames[k - 1].pixel(x, y)) & 0x00ffffff) | (uint32_t(17 * k + y) << 24);
                    image.setPixel(x, k * 30 + y, colour);
                }
        image = ThroughPng(image);
    }
    // Frame k as the button must show it: its own colour, the alpha of frame 0.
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
    // Both are converted to one format first, as QImage counts images of different formats as
    // unequal even when their pixels match.
    return a.size() == b.size() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(ImgBtn, DecodesAnXorStripIntoFramesThatCarryTheFirstBandsAlpha)
{
    const Strip strip;
    ASSERT_EQ(strip.image.size(), QSize(30, 90));
    ASSERT_TRUE(strip.image.hasAlphaChannel());

    MessageRecorder messages;
    Button b;
    // Count before picture: the strip is cut as it arrives, 90 rows into 3 bands of the button's
    // 30.
    b.btn.SetFramesCount(3);
    b.btn.SetUpPict(strip.image);
    // Four ticks show frames 0, 1, 2 and 0 again, so the return to the start is covered too.
    for (int tick = 0; tick < 4; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        b.btn.OnTimer(&b.btn);
        EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(tick % 3)));
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(ImgBtn, DecodesPaletteStripsLikeTrueColourOnes)
{
    // An optimiser may store a strip of few colours with a palette; its colours must decode the same.
    QImage frame0 = Solid(30, 30, qRgb(0x10, 0x20, 0x30));
    QImage strip(30, 60, QImage::Format_RGB32);
    strip.fill(qRgb(0x10, 0x20, 0x30));
    // Band 1 changes the left half alone: 0x10 XOR 0x01 is 0x11, 0x20 XOR 0x02 is 0x22, 0x30 XOR
    // 0x03 is 0x33. XOR with 0 leaves the right half as in frame 0.
    for (int y = 30; y < 60; ++y)
        for (int x = 0; x < 30; ++x)
            strip.setPixel(x, y, x < 15 ? qRgb(0x01, 0x02, 0x03) : qRgb(0, 0, 0));
    // The strip has three colours, which fit a palette, and threshold dithering mixes none, so the
    // indexed copy keeps them.
    const QImage indexed = strip.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    ASSERT_EQ(indexed.format(), QImage::Format_Indexed8);

    Button b;
    b.btn.SetFramesCount(2);
    b.btn.SetUpPict(indexed);
    b.btn.OnTimer(&b.btn);
    b.btn.OnTimer(&b.btn);
    EXPECT_EQ(b.btn.Picture().pixel(0, 0), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(b.btn.Picture().pixel(20, 29), qRgb(0x10, 0x20, 0x30));
}

TEST(ImgBtn, ShowsStripsWithDeepChannelsUncut)
{
    MessageRecorder messages;
    Button b;
    b.btn.SetFramesCount(3);
    const QImage deep = Strip().image.convertToFormat(QImage::Format_RGBA64);
    b.btn.SetUpPict(deep);
    b.btn.OnTimer(&b.btn);
    // The full height means that the strip was not cut, even though its size fits three frames;
    // nor is it reported as a mismatch.
    EXPECT_EQ(b.btn.Picture().size(), QSize(30, 90));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(ImgBtn, KeepsTheFrameIndexAcrossStatesAndCountChanges)
{
    const Strip strip;
    Button b;
    b.btn.SetFramesCount(3);
    b.btn.SetUpPict(strip.image);
    b.btn.SetOverPict(strip.image);
    b.btn.OnTimer(&b.btn); // shows frame 0
    b.btn.OnTimer(&b.btn); // shows frame 1, index now 2
    // The index names the frame the next tick will show, not the one on display.
    EXPECT_EQ(b.btn.FrameIndex(), 2u);
    Send(b.btn, QEvent::Enter);
    EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(2))) << "the over state continues at the same frame";

    // Zero counts as one and keeps the lists: every tick shows their first frame.
    b.btn.SetFramesCount(0);
    EXPECT_EQ(b.btn.FramesCount(), 1u);
    // The lower count also starts again at frame 0; the old index 2 would lie outside a count of
    // one.
    EXPECT_EQ(b.btn.FrameIndex(), 0u);
    for (int tick = 0; tick < 2; ++tick) {
        b.btn.OnTimer(&b.btn);
        EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(0)));
    }
}

TEST(ImgBtn, WithOneFrameEveryTickShowsTheStatePictureAgain)
{
    Button b;
    Send(b.btn, QEvent::Enter);
    for (int tick = 0; tick < 3; ++tick) {
        b.btn.OnTimer(&b.btn);
        EXPECT_EQ(b.Shown(), kOver);
        EXPECT_EQ(b.btn.FrameIndex(), 0u);
    }
}

TEST(ImgBtn, ReportsAPictureOfTheWrongSizeOncePerRebuild)
{
    MessageRecorder messages;
    TImgBtn btn;
    btn.setObjectName("StartBtn");
    btn.SetInterval(0);
    btn.resize(114, 116);
    const QImage wrong = ThroughPng(Solid(100, 50, kUp));
    btn.SetUpPict(wrong);
    ASSERT_EQ(messages.Messages().size(), 1u);
    const RecordedMessage m = messages.Messages()[0];
    // The caption gives the picture's size, then the size wanted: the button's width by its height
    // times the frame count, here 116 * 1.
    EXPECT_EQ(m.caption, "100x50; 114x116");
    EXPECT_EQ(m.text, "Wymiarowości się nie zgadzają w \"StartBtn\".");
    EXPECT_EQ(m.icon, platform::MsgIcon::None);

    btn.OnTimer(&btn); // the first tick rebuilds every list
    // This second tick adds no message: one came with the picture and one with the first tick, so
    // a running timer does not repeat the complaint.
    btn.OnTimer(&btn);
    EXPECT_EQ(messages.Messages().size(), 2u);
    btn.SetEnabled(true);
    EXPECT_EQ(btn.Picture().size(), QSize(100, 50)) << "the state shows its picture unchanged";
}

TEST(ImgBtn, TreatsAFrameCountThatWrapsRoundAsAMismatch)
{
    // 2^31 + 3 frames of 30 rows is 90 rows modulo 2^32; cutting that many would run far past the rows.
    MessageRecorder messages;
    const Strip strip;
    Button b;
    b.btn.SetFramesCount(2147483651u);
    b.btn.SetUpPict(strip.image);
    ASSERT_EQ(messages.Messages().size(), 1u);
    // The wanted height is worked out and shown in 64 bits, 2147483651 * 30; the wrapped value
    // would have matched the strip and raised no message.
    EXPECT_EQ(messages.Messages()[0].caption, "30x90; 30x64424509530");
}

TEST(ImgBtn, AStripSetBeforeItsCountIsCutAtTheNextTick)
{
    MessageRecorder messages;
    const Strip strip;
    Button b;
    b.btn.OnTimer(&b.btn); // lists built for one frame
    b.btn.SetUpPict(strip.image);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "30x90; 30x30");
    // No picture arrives after this, so the next tick has to notice the new count and cut the
    // strip that was refused before, without a second message.
    b.btn.SetFramesCount(3);
    b.btn.OnTimer(&b.btn);
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(0)));
}

TEST(ImgBtn, EnablingShowsTheStatePictureItselfNotAFrame)
{
    const Strip strip;
    Button b;
    b.btn.SetFramesCount(3);
    b.btn.SetUpPict(strip.image);
    b.btn.OnTimer(&b.btn);
    ASSERT_EQ(b.btn.Picture().size(), QSize(30, 30));
    // The button is enabled already, and still the call swaps the frame for the whole 30 x 90
    // strip. It leaves the frame index alone, so the next tick goes on with frame 1.
    b.btn.SetEnabled(true);
    EXPECT_EQ(b.btn.Picture().size(), QSize(30, 90));
    b.btn.OnTimer(&b.btn);
    EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(1)));
}

TEST(ImgBtn, RefusesChangeNoticesFromForeignPictures)
{
    Button b;
    // Assign runs this callback, which passes the foreign picture to the button; OnChange has to
    // tell its own pictures from others and throw, and the exception comes out through Assign.
    TPicture stranger([&](TPicture* p) { b.btn.OnChange(p); });
    try {
        stranger.Assign(Solid(30, 30, kUp));
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid picture!");
    }
}

TEST(ImgBtn, StoredLayoutFillsThePicturesWithoutTheSetters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Strip strip;
    const QString stripFile = dir.filePath("strip.png");
    const QString firstFile = dir.filePath("first.png");
    ASSERT_TRUE(strip.image.save(stripFile));
    ASSERT_TRUE(Solid(30, 30, kDis).save(firstFile));

    MessageRecorder messages;
    TImgBtn btn;
    btn.SetInterval(0);
    // The size must be that of one frame, since the strip's 90 rows are checked against 3 * 30.
    btn.setGeometry(721, 452, 30, 30);
    EXPECT_TRUE(btn.setProperty("AutoSize", true));
    // Has to precede the strip, which is cut by this count as soon as it is loaded.
    EXPECT_TRUE(btn.setProperty("FramesCount", 3u));
    EXPECT_TRUE(btn.setProperty("UpPictFile", stripFile));
    EXPECT_TRUE(btn.setProperty("OverPict", Solid(30, 30, kOver)));
    EXPECT_TRUE(btn.setProperty("PictureFile", firstFile));
    EXPECT_EQ(btn.Picture().pixel(0, 0), kDis) << "the layout's picture is shown first";
    EXPECT_EQ(btn.UpImage().size(), QSize(30, 90));

    // The frames were cut when the picture arrived: leaving shows frame 0 at once, before any tick.
    Send(btn, QEvent::Enter);
    EXPECT_EQ(btn.Picture().pixel(0, 0), kOver);
    Send(btn, QEvent::Leave);
    EXPECT_TRUE(SamePixels(btn.Picture(), strip.Expected(0)));
    EXPECT_TRUE(messages.Messages().empty());

    // A layout that disables the widget the Qt way still goes through SetEnabled.
    btn.setEnabled(false);
    EXPECT_FALSE(btn.Enabled());
    EXPECT_EQ(btn.State(), ibsDisabled);
    btn.setEnabled(true);
    EXPECT_TRUE(btn.Enabled());
    EXPECT_EQ(btn.State(), ibsUp);
}

TEST(ImgBtn, TimerCyclesTheFramesAndStopsAtIntervalZero)
{
    const Strip strip;
    Button b;
    b.btn.SetFramesCount(3);
    b.btn.SetUpPict(strip.image);
    EXPECT_FALSE(b.btn.TimerActive());
    b.btn.SetInterval(5);
    EXPECT_TRUE(b.btn.TimerActive());
    std::set<uint32_t> seen;
    QElapsedTimer deadline;
    deadline.start();
    // The indices come round again, so one missed between two looks is caught on a later turn; ten
    // seconds bound the wait if the timer does not run.
    while (seen.size() < 3 && deadline.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        seen.insert(b.btn.FrameIndex());
    }
    EXPECT_EQ(seen.size(), 3u);
    // 30 rows and not 90: the ticks showed frames cut from the strip.
    EXPECT_EQ(b.btn.Picture().size(), QSize(30, 30));
    b.btn.SetInterval(0);
    EXPECT_FALSE(b.btn.TimerActive());
    EXPECT_EQ(b.btn.Interval(), 0u);
}

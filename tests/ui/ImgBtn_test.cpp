// The image button's logic: the state table driven by the pointer, the left button and Enabled;
// XOR-coded animation strips cut into frames; the size check and its message; the frame index
// kept across states and count changes.
#include "RecordingControlHost.h"
#include "platform/Exception.h"
#include "support/MessageRecorder.h"
#include "ui/ImgBtn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One colour for each state's picture, so a single pixel tells which of them is shown.
constexpr uint32_t kUp = 0xffc04020;
constexpr uint32_t kOver = 0xffe0c040;
constexpr uint32_t kDown = 0xff804010;
constexpr uint32_t kDis = 0xff606060;

PixelBuffer Solid(int w, int h, uint32_t colour)
{
    return PixelBuffer(w, h, colour, true);
}

// A 30 x 30 button with one solid colour per state; no timer ticks but the test's own.
struct Button
{
    Button()
    {
        // A new button has an interval of 1000; zero stops the timer, so frames advance only when
        // a test calls OnTimer.
        btn.SetInterval(0);
        btn.SetUpPict(Solid(30, 30, kUp));
        btn.SetOverPict(Solid(30, 30, kOver));
        btn.SetDownPict(Solid(30, 30, kDown));
        btn.SetDisPict(Solid(30, 30, kDis));
        // Enabling puts the current state's picture on show, so every test that uses this fixture
        // starts from the up picture.
        btn.SetEnabled(true);
    }
    // An empty picture has no pixel to read and gives 0, which equals none of the four state
    // colours.
    uint32_t Shown() const { return btn.Picture().Empty() ? 0 : btn.Picture().At(0, 0); }
    // Has the size of the pictures, because a picture whose size does not fit the control brings
    // up a message. It also has to be built before the button that takes it.
    RecordingControlHost host{30, 30};
    TImgBtn btn{host};
};

// Three frames of 30 x 30 and the strip that encodes them: band 0 is frame 0 with its alpha, band k
// holds frame k XOR frame k-1 in its colour bytes and an alpha that must be ignored.
struct Strip
{
    static uint32_t Argb(int a, int r, int g, int b)
    {
        return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
    Strip()
    {
        for (int k = 0; k < 3; ++k) {
            PixelBuffer f(30, 30, 0, true);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x) {
                    // Frame 0's alpha changes from column to column, so a decoder that loses it or
                    // takes another band's is noticed. The later frames hold 255 here, which
                    // Expected() replaces.
                    const int alpha = k == 0 ? (x * 9) % 256 : 255;
                    // Each channel depends on position and frame in its own way, so swapped
                    // channels, shifted rows or a wrong frame number change the pixels.
                    f.At(x, y) = Argb(alpha, (x * 7 + k * 50) % 256, (y * 5 + k * 90) % 256, (x * y + k) % 256);
                }
            frames.push_back(f);
        }
        // The bands are stacked downwards: 3 frames of 30 rows make 90 rows, and row y of band k
        // is row k * 30 + y.
        image = PixelBuffer(30, 90, 0, true);
        for (int k = 0; k < 3; ++k)
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x) {
                    uint32_t colour = frames[k].At(x, y);
                    // Band 0 goes in as it is, since there is no frame before it. For the others
                    // the mask throws away the XORed alpha and puts in 17 * k + y, for example 17
                    // in the first row of band 1, a value that must not turn up in any decoded
                    // frame.
                    if (k > 0)
                        colour = ((colour ^ frames[k - 1].At(x, y)) & 0x00ffffff) | (uint32_t(17 * k + y) << 24);
                    image.At(x, k * 30 + y) = colour;
                }
    }
    // Frame k as the button must show it: its own colour, the alpha of frame 0.
    PixelBuffer Expected(int k) const
    {
        PixelBuffer e = frames[k];
        // Joins the colour bytes of frame k with the alpha byte of frame 0, pixel by pixel.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                e.At(x, y) = (e.At(x, y) & 0x00ffffff) | (frames[0].At(x, y) & 0xff000000);
        return e;
    }
    std::vector<PixelBuffer> frames;
    PixelBuffer image;
};

// Exact comparison of size and all four bytes of each pixel; the other fields of the buffers are
// left out.
bool SamePixels(const PixelBuffer& a, const PixelBuffer& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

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
        uint32_t shown;
        TImgBtnState state;
        // Checked apart from the state because the two can differ: releasing the right button
        // clears the press while the button still shows its down picture.
        bool pressed;
    };
    struct Script
    {
        const char* name;
        std::vector<Expect> steps;
    };
    // The less obvious rules: leaving while pressed keeps the down picture; a release shows the up
    // picture even with the pointer inside, and the over picture only returns with the next Enter;
    // enabling a hovered button also gives the up picture first.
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
        // Each script gets a fresh button, so no hover or press is carried over from the one
        // before.
        Button b;
        EXPECT_EQ(b.Shown(), kUp);
        int n = 0;
        for (const Expect& e : script.steps) {
            // Counts from 1 and adds to the script's trace, so a failure names both the script and
            // the step.
            SCOPED_TRACE("step " + std::to_string(++n));
            switch (e.step) {
            case Enter:
                b.btn.OnMouseEnter();
                break;
            case Leave:
                b.btn.OnMouseLeave();
                break;
            case PressLeft:
                b.btn.MouseDown(MouseButton::Left, 5, 5);
                break;
            case ReleaseLeft:
                // The coordinates are the same for every press and release. That the pointer is
                // outside is told by the Leave step alone.
                b.btn.MouseUp(MouseButton::Left, 5, 5);
                break;
            case PressRight:
                b.btn.MouseDown(MouseButton::Right, 5, 5);
                break;
            case ReleaseRight:
                b.btn.MouseUp(MouseButton::Right, 5, 5);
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
    // A host may deliver pointer events to a disabled control; the handlers must hold on their own.
    Button b;
    b.btn.SetEnabled(false);
    // A press that got through here would still be set when the button is enabled again.
    b.btn.MouseDown(MouseButton::Left, 1, 1);
    EXPECT_FALSE(b.btn.Pressed());
    b.btn.OnMouseEnter();
    b.btn.MouseUp(MouseButton::Left, 1, 1);
    EXPECT_EQ(b.Shown(), kDis);
    EXPECT_EQ(b.btn.State(), ibsDisabled);
}

TEST(ImgBtn, EnabledGoesToTheBaseControlAfterThePicture)
{
    Button b;
    // Drops the requests made while the fixture was set up, so the count below belongs to the
    // SetEnabled call.
    b.host.invalidates = 0;
    b.btn.SetEnabled(false);
    EXPECT_FALSE(b.host.baseEnabled);
    EXPECT_FALSE(b.btn.Enabled());
    EXPECT_GE(b.host.invalidates, 1) << "the new picture is drawn";
    b.btn.SetEnabled(true);
    EXPECT_TRUE(b.host.baseEnabled);
}

TEST(ImgBtn, AutoSizeTakesTheShownPicturesSize)
{
    // The host is smaller than each picture, so a change of size can only come from the button.
    RecordingControlHost host(10, 10);
    TImgBtn btn(host);
    btn.SetPicture(Solid(24, 22, kUp));
    EXPECT_EQ(host.width, 10) << "without AutoSize the control keeps its size";
    // Switching it on takes over the size of the picture already shown, without waiting for the
    // next one.
    btn.SetAutoSize(true);
    EXPECT_EQ(host.width, 24);
    EXPECT_EQ(host.height, 22);
    // Once on, it follows each new picture that is not empty.
    btn.SetPicture(Solid(30, 31, kUp));
    EXPECT_EQ(host.width, 30);
    EXPECT_EQ(host.height, 31);
    btn.SetPicture(PixelBuffer());
    EXPECT_EQ(host.width, 30) << "an empty picture leaves the size";
}

TEST(ImgBtn, DecodesAnXorStripIntoFramesThatCarryTheFirstBandsAlpha)
{
    const Strip strip;
    MessageRecorder messages;
    Button b;
    // The count goes in before the picture, so the strip of 90 rows already matches 3 frames of 30
    // and no message comes up.
    b.btn.SetFramesCount(3);
    b.btn.SetUpPict(strip.image);
    // The fourth tick has to show frame 0 again, which proves the wrap after the last frame.
    for (int tick = 0; tick < 4; ++tick) {
        SCOPED_TRACE("tick " + std::to_string(tick));
        b.btn.OnTimer();
        EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(tick % 3)));
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(ImgBtn, AStripWhoseLowerBandsAreZeroGivesFramesEqualToTheFirst)
{
    Strip strip;
    // Clears the colour bytes and leaves the alpha. XOR with zero changes nothing, so each frame
    // repeats the one before it, while the alpha left in these bands must still be ignored.
    for (int y = 30; y < 90; ++y)
        for (int x = 0; x < 30; ++x)
            strip.image.At(x, y) &= 0xff000000u;
    Button b;
    b.btn.SetFramesCount(3);
    b.btn.SetUpPict(strip.image);
    for (int tick = 0; tick < 3; ++tick) {
        b.btn.OnTimer();
        EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(0))) << tick;
    }
}

TEST(ImgBtn, ShowsStripsWhoseColourBytesWereRoundedUncut)
{
    MessageRecorder messages;
    Button b;
    b.btn.SetFramesCount(3);
    PixelBuffer deep = Strip().image;
    // Says that the colour bytes are no longer the exact stored ones. XOR needs exact bytes: an
    // error of one bit would pass into every later frame, so the strip is shown whole, 90 rows
    // high and without a message.
    deep.plainColourBytes = false;
    b.btn.SetUpPict(deep);
    b.btn.OnTimer();
    EXPECT_EQ(b.btn.Picture().height, 90);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST(ImgBtn, KeepsTheFrameIndexAcrossStatesAndCountChanges)
{
    const Strip strip;
    Button b;
    b.btn.SetFramesCount(3);
    b.btn.SetUpPict(strip.image);
    // Both states get the same strip, so the frame shown after a change of state reveals the index
    // alone.
    b.btn.SetOverPict(strip.image);
    b.btn.OnTimer(); // shows frame 0
    b.btn.OnTimer(); // shows frame 1, index now 2
    EXPECT_EQ(b.btn.FrameIndex(), 2u);
    // The over picture appears at frame 2 without a tick: the states share one index, and a change
    // of state does not reset it.
    b.btn.OnMouseEnter();
    EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(2))) << "the over state continues at the same frame";

    // Zero counts as one and keeps the lists: every tick shows their first frame.
    b.btn.SetFramesCount(0);
    EXPECT_EQ(b.btn.FramesCount(), 1u);
    EXPECT_EQ(b.btn.FrameIndex(), 0u);
    for (int tick = 0; tick < 2; ++tick) {
        // With a count of one the index stays at 0, but the frames cut for three remain, so the
        // picture is a frame of 30 rows and not the whole strip.
        b.btn.OnTimer();
        EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(0)));
    }
}

TEST(ImgBtn, WithOneFrameEveryTickShowsTheStatePictureAgain)
{
    Button b;
    b.btn.OnMouseEnter();
    for (int tick = 0; tick < 3; ++tick) {
        // Taking the index modulo a count of one gives 0 each time, and a tick must not fall back
        // to the up picture while the pointer is over the button.
        b.btn.OnTimer();
        EXPECT_EQ(b.Shown(), kOver);
        EXPECT_EQ(b.btn.FrameIndex(), 0u);
    }
}

TEST(ImgBtn, ReportsAPictureOfTheWrongSizeOncePerRebuild)
{
    MessageRecorder messages;
    // The third argument is the control's name, which the message text has to quote.
    RecordingControlHost host(114, 116, u"StartBtn");
    TImgBtn btn(host);
    btn.SetInterval(0);
    btn.SetUpPict(Solid(100, 50, kUp));
    ASSERT_EQ(messages.Messages().size(), 1u);
    const RecordedMessage m = messages.Messages()[0];
    // The picture's size comes first, then the one expected: the control's width by its height
    // times the frame count, here one.
    EXPECT_EQ(m.caption, "100x50; 114x116");
    EXPECT_EQ(m.text, "Wymiarowości się nie zgadzają w \"StartBtn\".");
    EXPECT_EQ(m.icon, platform::MsgIcon::None);

    btn.OnTimer(); // the first tick rebuilds every list
    btn.OnTimer();
    // One message came from setting the picture and one from the rebuild at the first tick. The
    // second tick rebuilds nothing and must stay silent.
    EXPECT_EQ(messages.Messages().size(), 2u);
    btn.SetEnabled(true);
    EXPECT_EQ(btn.Picture().width, 100) << "the state shows its picture unchanged";
    EXPECT_EQ(btn.Picture().height, 50);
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
    // 30 x 2147483651 is 64424509530, printed in full. The product has to be formed in more than
    // 32 bits; otherwise it would come out as 90 and the strip would seem to fit.
    EXPECT_EQ(messages.Messages()[0].caption, "30x90; 30x64424509530");
}

TEST(ImgBtn, AStripSetBeforeItsCountIsCutAtTheNextTick)
{
    MessageRecorder messages;
    const Strip strip;
    Button b;
    b.btn.OnTimer(); // lists built for one frame
    // With the lists already built, the new picture is checked at once against the count still in
    // force: one frame of 30 rows against 90.
    b.btn.SetUpPict(strip.image);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].caption, "30x90; 30x30");
    b.btn.SetFramesCount(3);
    b.btn.OnTimer();
    // With three frames the same strip fits, so the rebuild adds no second message.
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(0)));
}

TEST(ImgBtn, EnablingShowsTheStatePictureItselfNotAFrame)
{
    const Strip strip;
    Button b;
    b.btn.SetFramesCount(3);
    b.btn.SetUpPict(strip.image);
    b.btn.OnTimer();
    ASSERT_EQ(b.btn.Picture().height, 30);
    // The button is already enabled, yet the call shows the state's picture again, the whole strip
    // of 90 rows. The index stays where it was, so the next tick goes on with frame 1.
    b.btn.SetEnabled(true);
    EXPECT_EQ(b.btn.Picture().height, 90);
    b.btn.OnTimer();
    EXPECT_TRUE(SamePixels(b.btn.Picture(), strip.Expected(1)));
}

TEST(ImgBtn, RefusesChangeNoticesFromForeignPictures)
{
    Button b;
    // A picture that does not belong to the button but reports its changes to it.
    TPicture stranger([&](TPicture* p) { b.btn.OnChange(p); });
    try {
        // Assign calls the notice, and the exception thrown in OnChange passes through it to this
        // test. The line after it runs only if nothing was thrown.
        stranger.Assign(Solid(30, 30, kUp));
        FAIL() << "no exception";
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid picture!");
    }
}

TEST(ImgBtn, IntervalDrivesTheHostsTimerAndZeroStopsIt)
{
    const Strip strip;
    RecordingControlHost host(30, 30);
    TImgBtn btn(host);
    EXPECT_EQ(btn.Interval(), 1000u) << "a new button ticks every second";
    btn.SetFramesCount(3);
    btn.SetUpPict(strip.image);
    btn.SetInterval(5);
    EXPECT_EQ(host.timerInterval, 5u);
    for (uint32_t tick = 0; tick < 6; ++tick) {
        // Read before the tick, the index is the frame about to be shown: 0, 1, 2 and then 0
        // again.
        EXPECT_EQ(btn.FrameIndex(), tick % 3);
        // The host only records the interval, so the test delivers the ticks itself.
        btn.OnTimer();
    }
    EXPECT_EQ(btn.Picture().height, 30);
    btn.SetInterval(0);
    EXPECT_EQ(host.timerInterval, 0u);
    EXPECT_EQ(btn.Interval(), 0u);
}

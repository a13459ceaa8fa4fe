// The progress bar's paint, pixel by pixel, on its own bitmap: the bar's rectangle for every
// direction and for values beyond 32 and 64 bits, the peak on the moving edge, the bar copied
// without blending, the decoration on top, the setters' rules.
#include "RecordingControlHost.h"
#include "ui/ALProgressBar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Four opaque colours that differ from each other, so an exact comparison of one pixel tells which
// layer it came from.
constexpr uint32_t kBackground = 0xff102030;
constexpr uint32_t kBar = 0xffc08020;
constexpr uint32_t kPeak = 0xff20e040;
constexpr uint32_t kDecoration = 0xffe010c0;

PixelBuffer Solid(int w, int h, uint32_t colour)
{
    return PixelBuffer(w, h, colour, true);
}

// A bar on a host of the default size whose paint requests paint it.
struct Bar
{
    Bar()
    {
        // The lambda keeps this, so a Bar has to stay where it was constructed; a copy would go on
        // painting the original.
        host.paint = [this] { bar.Paint(); };
    }
    // The picture as the screen gets it.
    const PixelBuffer& Render()
    {
        // Paints once more whatever the setters did before. Tests that check what a setter or a
        // release left behind count the host's paints and read Bitmap() instead. The result refers
        // to the bar's own bitmap, so it is only good until the next paint.
        bar.Paint();
        return bar.Bitmap();
    }
    // Declared before the bar, because members are built in this order and the bar's constructor
    // is handed the host.
    RecordingControlHost host{TALProgressBar::kDefaultWidth, TALProgressBar::kDefaultHeight};
    TALProgressBar bar{host};
};

// Bounding box of the pixels of one colour, and how many there are.
struct Area
{
    Rect box;
    int count = 0;
};

// Scans the whole image for exact matches. Stray pixels widen the box without filling it, so
// comparing count with the area of the box shows whether the colour forms one solid rectangle.
Area Find(const PixelBuffer& image, uint32_t colour)
{
    Area area;
    // Starts inside out, so the first match sets all four edges. Without a match the count stays 0
    // and the box keeps its default, which the cases with an empty expected rectangle rely on.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) == colour) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
                ++area.count;
            }
    // right and bottom are the last matching pixels, hence the + 1: a single match at (18, 0)
    // gives a box of 1 x 1, not 0 x 0.
    if (area.count)
        area.box = {left, top, right - left + 1, bottom - top + 1};
    return area;
}

// Rectangles are compared as text, so a failed expectation prints both of them readably, such as
// (0,48 20x52).
std::string Describe(const Rect& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + ")";
}

using Dir = TALProgressBar::TProgressDirection;
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

struct Size
{
    int width;
    int height;
};

struct BarCase
{
    const char* name;
    Size size;
    Dir direction;
    int64_t min;
    int64_t max;
    int64_t position;
    // The length is the extent along the direction times (position - min) / (max - min), cut to
    // whole pixels and held between nothing and the full extent. One third of 40 gives 13. A
    // quarter gives 10, which starts at 40 - 10 = 30 when the bar grows from the right or from the
    // bottom.
    Rect bar; // empty: no bar at all
};

} // namespace

TEST(ALProgressBar, FillsTheRectangleThatPositionAndDirectionGive)
{
    const Size square{40, 40};
    // 218 rows halve exactly to 109, so the large-number cases have a whole expected length. 218
    // times 2'000'000'000'000'000'000 does not fit in 64 bits, and kInt64Max - kInt64Min does not
    // fit in a signed 64-bit integer, so neither step may be done in plain int64_t arithmetic.
    const Size tall{10, 218};
    const std::vector<BarCase> cases = {
        {"position at min", square, TALProgressBar::pdLeftToRight, 0, 100, 0, {}},
        {"position below min", square, TALProgressBar::pdLeftToRight, 0, 100, -5, {}},
        {"position at max", square, TALProgressBar::pdLeftToRight, 0, 100, 100, {0, 0, 40, 40}},
        {"position beyond max", square, TALProgressBar::pdLeftToRight, 0, 100, 250, {0, 0, 40, 40}},
        {"max equals min", square, TALProgressBar::pdLeftToRight, 50, 50, 80, {}},
        {"max below min", square, TALProgressBar::pdLeftToRight, 100, 0, 50, {}},
        {"negative min", square, TALProgressBar::pdLeftToRight, -100, 100, 0, {0, 0, 20, 40}},
        {"length truncates", square, TALProgressBar::pdLeftToRight, 0, 3, 1, {0, 0, 13, 40}},
        {"left to right", square, TALProgressBar::pdLeftToRight, 0, 100, 25, {0, 0, 10, 40}},
        {"right to left", square, TALProgressBar::pdRightToLeft, 0, 100, 25, {30, 0, 10, 40}},
        {"top to bottom", square, TALProgressBar::pdTopToBottom, 0, 100, 25, {0, 0, 40, 10}},
        {"bottom to top", square, TALProgressBar::pdBottomToTop, 0, 100, 25, {0, 30, 40, 10}},
        {"beyond 32 bits", tall, TALProgressBar::pdBottomToTop, 0, 10'000'000'000, 5'000'000'000, {0, 109, 10, 109}},
        {"product beyond 64 bits",
         tall,
         TALProgressBar::pdBottomToTop,
         0,
         4'000'000'000'000'000'000,
         2'000'000'000'000'000'000,
         {0, 109, 10, 109}},
        {"range beyond 64 bits", tall, TALProgressBar::pdTopToBottom, kInt64Min, kInt64Max, 0, {0, 0, 10, 109}},
        {"whole 64-bit range full",
         tall,
         TALProgressBar::pdTopToBottom,
         kInt64Min,
         kInt64Max,
         kInt64Max,
         {0, 0, 10, 218}},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bar b;
        // The background comes first because it gives the control its size; the bar picture is
        // made equally large.
        b.bar.SetBackground(Solid(c.size.width, c.size.height, kBackground));
        b.bar.SetBar(Solid(c.size.width, c.size.height, kBar));
        b.bar.SetProgressDirection(c.direction);
        // Limits and position arrive one at a time and each setter paints, so the bar also has to
        // get through the mixed ranges in between, such as a new min with the old max.
        b.bar.SetMin(c.min);
        b.bar.SetMax(c.max);
        b.bar.SetPosition(c.position);

        const PixelBuffer& shot = b.Render();
        ASSERT_EQ(shot.width, c.size.width);
        ASSERT_EQ(shot.height, c.size.height);
        const Area filled = Find(shot, kBar);
        EXPECT_EQ(Describe(filled.box), Describe(c.bar));
        EXPECT_EQ(filled.count, c.bar.width * c.bar.height) << "the bar is not one solid rectangle";
        // Whatever is not bar must be untouched background, so a third colour anywhere fails here.
        EXPECT_EQ(Find(shot, kBackground).count, c.size.width * c.size.height - filled.count);
    }
}

TEST(ALProgressBar, ShowsThePeakOnlyStrictlyBetweenMinAndMax)
{
    struct Case
    {
        const char* name;
        int64_t min;
        int64_t max;
        int64_t position;
        // The peak needs min < position < max. With max below min no position qualifies, so 50
        // between 100 and 0 shows none.
        bool peak;
    };
    const std::vector<Case> cases = {
        {"at min", 0, 100, 0, false},         {"inside", 0, 100, 50, true},       {"just below max", 0, 100, 99, true},
        {"at max", 0, 100, 100, false},       {"beyond max", 0, 100, 101, false}, {"max below min", 100, 0, 50, false},
        {"negative min", -50, 50, -10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bar b;
        b.bar.SetBackground(Solid(20, 100, kBackground));
        b.bar.SetBar(Solid(20, 100, kBar));
        // The peak is smaller than the control and differs in colour from bar and background, so
        // one matching pixel is enough to prove that it was drawn.
        b.bar.SetPeak(Solid(10, 6, kPeak));
        b.bar.SetProgressDirection(TALProgressBar::pdBottomToTop);
        b.bar.SetMin(c.min);
        b.bar.SetMax(c.max);
        b.bar.SetPosition(c.position);
        EXPECT_EQ(Find(b.Render(), kPeak).count > 0, c.peak);
    }
}

TEST(ALProgressBar, CentresThePeakOnTheMovingEdgeAndShiftsItByItsOffsets)
{
    struct Case
    {
        Dir direction;
        int peakX;
        int peakY;
        // Along the direction the peak is centred on the edge, across it on the control. From the
        // left the edge is at 5, so x is 5 - 10 / 2 = 0 and y is (100 - 6) / 2 = 47; from the
        // right the edge is at 15 and x is 10. From the bottom the edge is at 75, so y is 75 - 3 =
        // 72, and the offsets 3 and -19 move (5, 72) to (8, 53).
        Rect peak;
    };
    // 20 x 100 control at a quarter: f is 5 across and 25 along; peak 10 x 6.
    const std::vector<Case> cases = {
        {TALProgressBar::pdLeftToRight, 0, 0, {0, 47, 10, 6}},   {TALProgressBar::pdRightToLeft, 0, 0, {10, 47, 10, 6}},
        {TALProgressBar::pdTopToBottom, 0, 0, {5, 22, 10, 6}},   {TALProgressBar::pdBottomToTop, 0, 0, {5, 72, 10, 6}},
        {TALProgressBar::pdBottomToTop, 3, -19, {8, 53, 10, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.peak));
        Bar b;
        b.bar.SetBackground(Solid(20, 100, kBackground));
        b.bar.SetBar(Solid(20, 100, kBar));
        b.bar.SetPeak(Solid(10, 6, kPeak));
        b.bar.SetPeakX(c.peakX);
        b.bar.SetPeakY(c.peakY);
        b.bar.SetProgressDirection(c.direction);
        // Min and max are left at their defaults; the expected boxes count on 25 being a quarter
        // of that range.
        b.bar.SetPosition(25);
        const Area peak = Find(b.Render(), kPeak);
        EXPECT_EQ(Describe(peak.box), Describe(c.peak));
        // All 10 x 6 pixels must be there, so neither the bar nor the background may cover a part
        // of the peak.
        EXPECT_EQ(peak.count, 60);
    }
}

TEST(ALProgressBar, HalvesTowardZeroAndScalesThePeakIntoTheResult)
{
    // A peak taller than the control: (20 - 25) / 2 is -2, not -3, so with an offset of 2 the peak's
    // first row lands on the control's first row, squeezed from 25 rows into 24.
    PixelBuffer peak = Solid(4, 25, 0xff2040ff);
    // Only the first row gets the colour that is searched for, which makes the vertical place of
    // the peak readable from a single row.
    for (int x = 0; x < 4; ++x)
        peak.At(x, 0) = kPeak;
    Bar b;
    b.bar.SetBackground(Solid(40, 20, kBackground));
    b.bar.SetBar(Solid(40, 20, kBar));
    b.bar.SetPeak(peak);
    b.bar.SetPeakY(2);
    // Half of 40 columns puts the edge at 20, and the peak of 4 columns then covers 18 to 21.
    // Column 19, probed below, lies inside it.
    b.bar.SetPosition(50);
    const PixelBuffer& shot = b.Render();
    // Rounding the half down to -3 would start the peak at row -1 and push the marked row out of
    // the picture.
    EXPECT_EQ(shot.At(19, 0), kPeak);
    // The peak reaches the control's last row, past the rows the bar alone would show there.
    EXPECT_EQ(shot.At(19, 19), 0xff2040ffu);
    // One row and four columns: the scaling neither doubles the marked row nor drops it.
    EXPECT_EQ(Describe(Find(shot, kPeak).box), Describe({18, 0, 4, 1}));
}

TEST(ALProgressBar, CopiesTheBarWithoutBlendingAndDrawsTheDecorationOnTop)
{
    // Colour values with alpha 0 behind them: a blended draw would show the background instead.
    const PixelBuffer invisibleBar = Solid(30, 30, 0x00c08020);
    PixelBuffer ring = Solid(6, 6, kDecoration);
    ring.At(2, 2) = 0x00000000; // a hole that shows what lies below

    // Both ways of giving the bar its picture must lead to the same pixels, since the copying
    // belongs to the paint and not to the setter.
    for (const bool viaLayout : {false, true}) {
        SCOPED_TRACE(viaLayout ? "stored layout" : "setters");
        Bar b;
        b.bar.SetBackground(Solid(30, 30, kBackground));
        if (viaLayout)
            b.bar.LoadBar(invisibleBar);
        else
            b.bar.SetBar(invisibleBar);
        b.bar.SetDecoration(ring);
        b.bar.SetDecorX(20);
        b.bar.SetDecorY(-2);
        b.bar.SetPosition(50);

        const PixelBuffer& shot = b.Render();
        // The stored pixel is 0x00c08020 and the result 0xffc08020: the colour bytes come through
        // unchanged and the finished picture is opaque.
        EXPECT_EQ(shot.At(5, 5), kBar);
        // Half of 30 columns is 15, so column 14 is the last one of the bar and column 15 is
        // background again.
        EXPECT_EQ(shot.At(14, 20), kBar);
        EXPECT_EQ(shot.At(15, 20), kBackground);
        // With offsets 20 and -2, control pixel (20, 0) shows pixel (0, 2) of the decoration. In
        // the same way (25, 3) shows its last pixel (5, 5), and (22, 0) shows the hole at (2, 2).
        EXPECT_EQ(shot.At(20, 0), kDecoration);
        EXPECT_EQ(shot.At(25, 3), kDecoration);
        EXPECT_EQ(shot.At(22, 0), kBackground) << "the decoration's transparent pixel must show through";
        // Two of the six rows lie above the control and are clipped, which leaves 6 x 4 pixels
        // less the hole, 23 in all.
        EXPECT_EQ(Find(shot, kDecoration).count, 6 * 4 - 1);
    }
}

TEST(ALProgressBar, BlendsTranslucentPicturesByTheirAlphaRoundedToTheNearest)
{
    // Half-transparent decoration and peak over an opaque background: s * a / 255 + d * (255 - a) / 255,
    // each product rounded to the nearest.
    Bar b;
    b.bar.SetBackground(Solid(10, 10, 0xff102030));
    b.bar.SetDecoration(Solid(2, 2, 0x80e010c0));
    const PixelBuffer& shot = b.Render();
    // Adding 127 before dividing by 255 rounds each product by itself, not their sum. For red,
    // 0xe0 over 0x10 gives 28799 / 255 = 112 and 2159 / 255 = 8, together 120.
    const auto blend = [](int s, int d) { return (s * 0x80 + 127) / 255 + (d * 0x7f + 127) / 255; };
    EXPECT_EQ(shot.At(0, 0), 0xff000000u | uint32_t(blend(0xe0, 0x10)) << 16 | uint32_t(blend(0x10, 0x20)) << 8 |
                                 uint32_t(blend(0xc0, 0x30)));
    // Outside the 2 x 2 decoration the background must come through exactly, with no rounding
    // loss.
    EXPECT_EQ(shot.At(5, 5), 0xff102030u);
}

TEST(ALProgressBar, BackgroundSetterMakesItOpaqueAndTakesItsSize)
{
    const PixelBuffer translucent = Solid(33, 218, 0x10405060);
    Bar b;
    // The default size differs from the picture's in both directions, so the checks below can only
    // pass if the setter resized the host.
    EXPECT_EQ(b.host.width, 200);
    EXPECT_EQ(b.host.height, 20);
    b.bar.SetBackground(translucent);
    EXPECT_EQ(b.host.width, 33);
    EXPECT_EQ(b.host.height, 218);
    // The picture went in with alpha 0x10; the setter drops the alpha channel rather than
    // multiplying the colours by it.
    EXPECT_FALSE(b.bar.Background().hasAlpha);
    EXPECT_EQ(b.Render().At(10, 100), 0xff405060u) << "colour kept as stored, not darkened";
}

TEST(ALProgressBar, StoredLayoutPutsImagesStraightInWithoutResizingOrPainting)
{
    const PixelBuffer translucent = Solid(33, 218, 0x80405060);
    Bar b;
    b.host.width = 33;
    b.host.height = 218;
    b.bar.LoadBackground(translucent);
    b.bar.LoadBar(translucent);
    b.bar.LoadPeak(Solid(33, 9, 0x90ffd060));
    // Counts from the construction on, so neither the constructor nor any of the three Load calls
    // may paint.
    EXPECT_EQ(b.host.paints, 0);
    EXPECT_EQ(b.host.width, 33);
    EXPECT_EQ(b.host.height, 218);
    // The opposite of SetBackground, which makes the picture opaque: here the alpha stays as it
    // was stored.
    EXPECT_TRUE(b.bar.Background().hasAlpha);
    EXPECT_EQ(b.bar.Background().At(0, 0), translucent.At(0, 0));
    EXPECT_EQ(b.bar.Peak().At(3, 3) >> 24, 0x90u);
}

TEST(ALProgressBar, EverySetterPaintsBeforeItReturns)
{
    Bar b;
    b.bar.SetBackground(Solid(20, 100, kBackground));
    b.bar.SetBar(Solid(20, 100, kBar));
    // Starts with another direction than the one set in the list, so that setter makes a real
    // change.
    b.bar.SetProgressDirection(TALProgressBar::pdTopToBottom);
    // The entries run in this order on one bar and their effects add up to position 40, max 80 and
    // min -5, which the last check uses. The small peak and decoration hide only some columns, so
    // the bar's bounding box stays whole.
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"SetPosition", [&] { b.bar.SetPosition(40); }},
        {"SetMax", [&] { b.bar.SetMax(80); }},
        {"SetMin", [&] { b.bar.SetMin(-5); }},
        {"SetProgressDirection", [&] { b.bar.SetProgressDirection(TALProgressBar::pdBottomToTop); }},
        {"SetBar", [&] { b.bar.SetBar(Solid(20, 100, kBar)); }},
        {"SetPeak", [&] { b.bar.SetPeak(Solid(8, 8, kPeak)); }},
        {"SetDecoration", [&] { b.bar.SetDecoration(Solid(4, 4, kDecoration)); }},
        {"SetPeakX", [&] { b.bar.SetPeakX(1); }},
        {"SetPeakY", [&] { b.bar.SetPeakY(1); }},
        {"SetDecorX", [&] { b.bar.SetDecorX(1); }},
        {"SetDecorY", [&] { b.bar.SetDecorY(1); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        // Cleared before each call, so the count of 1 belongs to this setter alone: it may neither
        // skip the paint nor paint twice.
        b.host.paints = 0;
        set();
        EXPECT_EQ(b.host.paints, 1);
    }
    // The last paint already shows the last values: 45 of 85 from the bottom is 52 rows of 100.
    EXPECT_EQ(Describe(Find(b.bar.Bitmap(), kBar).box), Describe({0, 48, 20, 52}));
}

// A run's frame sets position and maximum of both bars together: each bar is drawn once, with the
// rest of the window, for the values it ends with; a frame that changed nothing draws nothing.
TEST(ALProgressBar, HeldSettersPaintOnceWhenReleased)
{
    Bar b;
    b.bar.SetBackground(Solid(20, 100, kBackground));
    b.bar.SetBar(Solid(20, 100, kBar));
    // The two picture setters above have already painted.
    b.host.paints = 0;

    b.bar.HoldPaints();
    b.bar.SetMax(200);
    b.bar.SetPosition(10);
    b.bar.SetPosition(50);
    // While held, the setters neither paint nor ask the host for a repaint.
    EXPECT_EQ(b.host.paints, 0);
    EXPECT_EQ(b.host.invalidates, 0);
    b.bar.ReleasePaints();
    EXPECT_EQ(b.host.paints, 0);
    // Three held changes end in one request. The release itself paints nothing; the Paint call
    // below plays the part of the window's redraw.
    EXPECT_EQ(b.host.invalidates, 1);
    b.bar.Paint();
    EXPECT_EQ(Describe(Find(b.bar.Bitmap(), kBar).box), Describe({0, 0, 5, 100})); // 50 of 200

    // A hold without a change must not ask for a repaint, so the count stays at 1.
    b.bar.HoldPaints();
    b.bar.ReleasePaints();
    EXPECT_EQ(b.host.invalidates, 1);

    b.bar.SetPosition(60); // outside a frame, as before
    EXPECT_EQ(b.host.paints, 1);
}

/*
 * Renders a progress bar control without a screen and checks its pixels. Background, bar, peak and
 * decoration get flat colours, Render grabs the widget as an image, and Find turns one colour into
 * a bounding box and a count, so that position, clipping and drawing order can be read off the
 * result. Two ways in are compared: setters, which repaint at once, and the property names of a
 * stored layout, which put values in as they are. Counting the setters' repaints needs a window
 * that is really exposed, so that test waits for one first.
 */
#include "ALProgressBar.h"

#include "support/OffscreenApp.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVariant>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Find compares whole pixels, and an RGB32 image reports alpha 0xff, so these colours must be
// opaque and differ from one another.
constexpr QRgb kBackground = 0xff102030;
constexpr QRgb kBar = 0xffc08020;
constexpr QRgb kPeak = 0xff20e040;
constexpr QRgb kDecoration = 0xffe010c0;

// ARGB32 is not premultiplied, so the colour bytes survive even behind alpha 0, which the test of
// the unblended bar relies on.
QImage Solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QImage Render(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Bounding box of the pixels of one colour, and how many there are.
struct Area
{
    // Stays a null rectangle when the colour is absent; Describe prints that just like the empty
    // bar of a case, as (0,0 0x0).
    QRect box;
    int count = 0;
};

Area Find(const QImage& image, QRgb colour)
{
    Area area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) {
                area.box |= QRect(x, y, 1, 1);
                ++area.count;
            }
    return area;
}

std::string Describe(const QRect& r)
{
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

using Dir = TALProgressBar::TProgressDirection;
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

struct BarCase
{
    const char* name;
    QSize size;
    Dir direction;
    int64_t min;
    int64_t max;
    int64_t position;
    QRect bar; // empty: no bar at all
};

} // namespace

TEST(ALProgressBar, FillsTheRectangleThatPositionAndDirectionGive)
{
    const QSize square(40, 40);
    const QSize tall(10, 218);
    // The expected length is extent * (position - min) / (max - min), truncated: 40 * 1 / 3 is 13,
    // and from -100 to 100 position 0 gives 40 * 100 / 200 = 20. Bars that run right to left or
    // upwards are anchored at the far edge, so a length of 10 starts at 30. In the large cases the
    // product alone, such as 218 * 2*10^18, exceeds 64 bits, while the result is still 109.
    const std::vector<BarCase> cases = {
        {"position at min", square, TALProgressBar::pdLeftToRight, 0, 100, 0, {}},
        {"position below min", square, TALProgressBar::pdLeftToRight, 0, 100, -5, {}},
        {"position at max", square, TALProgressBar::pdLeftToRight, 0, 100, 100, QRect(0, 0, 40, 40)},
        {"position beyond max", square, TALProgressBar::pdLeftToRight, 0, 100, 250, QRect(0, 0, 40, 40)},
        {"max equals min", square, TALProgressBar::pdLeftToRight, 50, 50, 80, {}},
        {"max below min", square, TALProgressBar::pdLeftToRight, 100, 0, 50, {}},
        {"negative min", square, TALProgressBar::pdLeftToRight, -100, 100, 0, QRect(0, 0, 20, 40)},
        {"length truncates", square, TALProgressBar::pdLeftToRight, 0, 3, 1, QRect(0, 0, 13, 40)},
        {"left to right", square, TALProgressBar::pdLeftToRight, 0, 100, 25, QRect(0, 0, 10, 40)},
        {"right to left", square, TALProgressBar::pdRightToLeft, 0, 100, 25, QRect(30, 0, 10, 40)},
        {"top to bottom", square, TALProgressBar::pdTopToBottom, 0, 100, 25, QRect(0, 0, 40, 10)},
        {"bottom to top", square, TALProgressBar::pdBottomToTop, 0, 100, 25, QRect(0, 30, 40, 10)},
        {"beyond 32 bits", tall, TALProgressBar::pdBottomToTop, 0, 10'000'000'000, 5'000'000'000,
         QRect(0, 109, 10, 109)},
        {"product beyond 64 bits", tall, TALProgressBar::pdBottomToTop, 0, 4'000'000'000'000'000'000,
         2'000'000'000'000'000'000, QRect(0, 109, 10, 109)},
        {"range beyond 64 bits", tall, TALProgressBar::pdTopToBottom, kInt64Min, kInt64Max, 0, QRect(0, 0, 10, 109)},
        {"whole 64-bit range full", tall, TALProgressBar::pdTopToBottom, kInt64Min, kInt64Max, kInt64Max,
         QRect(0, 0, 10, 218)},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        TALProgressBar bar;
        bar.SetBackground(Solid(c.size.width(), c.size.height(), kBackground));
        bar.SetBar(Solid(c.size.width(), c.size.height(), kBar));
        bar.SetProgressDirection(c.direction);
        bar.SetMin(c.min);
        bar.SetMax(c.max);
        bar.SetPosition(c.position);

        const QImage shot = Render(bar);
        ASSERT_EQ(shot.size(), c.size);
        const Area filled = Find(shot, kBar);
        EXPECT_EQ(Describe(filled.box), Describe(c.bar));
        // A box can also enclose gaps or scattered pixels; a count equal to its area means a full
        // rectangle. Without a bar both sides are 0.
        EXPECT_EQ(filled.count, c.bar.width() * c.bar.height()) << "the bar is not one solid rectangle";
        EXPECT_EQ(Find(shot, kBackground).count, c.size.width() * c.size.height() - filled.count);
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
        bool peak;
    };
    // Position 50 lies between 100 and 0 as numbers, yet a reversed range has no inside and shows
    // no peak.
    const std::vector<Case> cases = {
        {"at min", 0, 100, 0, false},         {"inside", 0, 100, 50, true},       {"just below max", 0, 100, 99, true},
        {"at max", 0, 100, 100, false},       {"beyond max", 0, 100, 101, false}, {"max below min", 100, 0, 50, false},
        {"negative min", -50, 50, -10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TALProgressBar bar;
        bar.SetBackground(Solid(20, 100, kBackground));
        bar.SetBar(Solid(20, 100, kBar));
        bar.SetPeak(Solid(10, 6, kPeak));
        bar.SetProgressDirection(TALProgressBar::pdBottomToTop);
        bar.SetMin(c.min);
        bar.SetMax(c.max);
        bar.SetPosition(c.position);
        // Presence is enough here, as the peak may be clipped: at 99 the edge is in row 1 and the
        // peak's top at 1 - 3 = -2, which leaves 4 of its 6 rows.
        EXPECT_EQ(Find(Render(bar), kPeak).count > 0, c.peak);
    }
}

TEST(ALProgressBar, CentresThePeakOnTheMovingEdgeAndShiftsItByItsOffsets)
{
    // Along the bar the peak's middle sits on the edge, across it in the control's middle. Left to
    // right: x = 5 - 5 = 0, y = (100 - 6) / 2 = 47. Bottom to top: y = 100 - 25 - 3 = 72, x = (20
    // - 10) / 2 = 5; the offsets 3 and -19 are then added, giving 8 and 53.
    struct Case
    {
        Dir direction;
        int peakX;
        int peakY;
        QRect peak;
    };
    // 20 x 100 control at a quarter: f is 5 across and 25 along; peak 10 x 6.
    const std::vector<Case> cases = {
        {TALProgressBar::pdLeftToRight, 0, 0, QRect(0, 47, 10, 6)},
        {TALProgressBar::pdRightToLeft, 0, 0, QRect(10, 47, 10, 6)},
        {TALProgressBar::pdTopToBottom, 0, 0, QRect(5, 22, 10, 6)},
        {TALProgressBar::pdBottomToTop, 0, 0, QRect(5, 72, 10, 6)},
        {TALProgressBar::pdBottomToTop, 3, -19, QRect(8, 53, 10, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.peak));
        TALProgressBar bar;
        bar.SetBackground(Solid(20, 100, kBackground));
        bar.SetBar(Solid(20, 100, kBar));
        bar.SetPeak(Solid(10, 6, kPeak));
        bar.SetPeakX(c.peakX);
        bar.SetPeakY(c.peakY);
        bar.SetProgressDirection(c.direction);
        // Min and max keep their defaults, 0 and 100, so 25 is a quarter.
        bar.SetPosition(25);
        const Area peak = Find(Render(bar), kPeak);
        EXPECT_EQ(Describe(peak.box), Describe(c.peak));
        EXPECT_EQ(peak.count, 60);
    }
}

TEST(ALProgressBar, HalvesTowardZeroAndScalesThePeakIntoTheResult)
{
    // A peak taller than the control: (20 - 25) / 2 is -2, not -3, so with an offset of 2 the peak's
    // first row lands on the control's first row, squeezed from 25 rows into 24.
    QImage peak = Solid(4, 25, 0xff2040ff);
    // A first row of another colour shows where the top of the peak ends up.
    for (int x = 0; x < 4; ++x)
        peak.setPixel(x, 0, kPeak);
    TALProgressBar bar;
    bar.SetBackground(Solid(40, 20, kBackground));
    bar.SetBar(Solid(40, 20, kBar));
    bar.SetPeak(peak);
    bar.SetPeakY(2);
    // The edge is at 40 / 2 = 20 and half the peak's width is 2, so the peak takes columns 18 to
    // 21.
    bar.SetPosition(50);
    const QImage shot = Render(bar);
    EXPECT_EQ(shot.pixel(19, 0), kPeak);
    EXPECT_EQ(shot.pixel(19, 19), 0xff2040ffu);
    EXPECT_EQ(Find(shot, kPeak).box, QRect(18, 0, 4, 1));
}

TEST(ALProgressBar, CopiesTheBarWithoutBlendingAndDrawsTheDecorationOnTop)
{
    // Colour values with alpha 0 behind them: a blended draw would show the background instead.
    const QImage invisibleBar = Solid(30, 30, qRgba(0xc0, 0x80, 0x20, 0));
    QImage ring = Solid(6, 6, kDecoration);
    ring.setPixel(2, 2, qRgba(0, 0, 0, 0)); // a hole that shows what lies below

    for (const bool viaLayout : {false, true}) {
        SCOPED_TRACE(viaLayout ? "stored layout" : "setters");
        TALProgressBar bar;
        bar.SetBackground(Solid(30, 30, kBackground));
        if (viaLayout)
            bar.setProperty("Bar", invisibleBar);
        else
            bar.SetBar(invisibleBar);
        bar.SetDecoration(ring);
        bar.SetDecorX(20);
        // At -2 the top two rows of the ring are cut off: its rows 2 to 5 show in rows 0 to 3, the
        // hole at 2,2 lands on 22,0, and 6 * 4 - 1 = 23 pixels remain.
        bar.SetDecorY(-2);
        bar.SetPosition(50);

        const QImage shot = Render(bar);
        EXPECT_EQ(shot.pixel(5, 5), kBar);
        // Half of 30 columns is 15, so column 14 is the last one of the bar.
        EXPECT_EQ(shot.pixel(14, 20), kBar);
        EXPECT_EQ(shot.pixel(15, 20), kBackground);
        EXPECT_EQ(shot.pixel(20, 0), kDecoration);
        EXPECT_EQ(shot.pixel(25, 3), kDecoration);
        EXPECT_EQ(shot.pixel(22, 0), kBackground) << "the decoration's transparent pixel must show through";
        EXPECT_EQ(Find(shot, kDecoration).count, 6 * 4 - 1);
    }
}

TEST(ALProgressBar, BackgroundSetterMakesItOpaqueAndTakesItsSize)
{
    // With alpha 0x10, blending onto black would leave about 0x04 of the red 0x40; the setter must
    // drop the alpha and keep the colour bytes.
    const QImage translucent = Solid(33, 218, qRgba(0x40, 0x50, 0x60, 0x10));
    TALProgressBar bar;
    EXPECT_EQ(bar.size(), QSize(200, 20));
    bar.SetBackground(translucent);
    EXPECT_EQ(bar.size(), QSize(33, 218));
    EXPECT_FALSE(bar.Background().hasAlphaChannel());
    EXPECT_EQ(Render(bar).pixel(10, 100), qRgb(0x40, 0x50, 0x60)) << "colour kept as stored, not darkened";
}

TEST(ALProgressBar, StoredLayoutWritesImagesStraightInWithoutResizingOrPainting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage translucent = Solid(33, 218, qRgba(0x40, 0x50, 0x60, 0x80));
    const QString peakFile = dir.filePath("peak.png");
    ASSERT_TRUE(Solid(33, 9, qRgba(0xff, 0xd0, 0x60, 0x90)).save(peakFile));

    TALProgressBar bar;
    bar.setGeometry(659, 109, 33, 218);
    int paints = 0;
    struct Counter : QObject
    {
        int* paints;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    bar.installEventFilter(&counter);

    // setProperty returns true just for a property the class declares, so these checks also catch
    // a misspelt or missing name. The values are converted on the way, a pixmap to an image and a
    // string to the enum.
    EXPECT_TRUE(bar.setProperty("Background", translucent));
    EXPECT_TRUE(bar.setProperty("Bar", QPixmap::fromImage(translucent)));
    EXPECT_TRUE(bar.setProperty("PeakFile", peakFile));
    EXPECT_TRUE(bar.setProperty("Direction", "pdBottomToTop"));
    EXPECT_TRUE(bar.setProperty("Max", 100));
    EXPECT_TRUE(bar.setProperty("PeakOffsetY", 19));

    EXPECT_EQ(paints, 0);
    EXPECT_EQ(bar.geometry(), QRect(659, 109, 33, 218));
    // SetBackground would have removed the alpha channel; the stored layout keeps the image as it
    // came.
    EXPECT_TRUE(bar.Background().hasAlphaChannel());
    EXPECT_EQ(bar.Background().pixel(0, 0), translucent.pixel(0, 0));
    EXPECT_EQ(bar.Bar().size(), QSize(33, 218));
    EXPECT_EQ(bar.Peak().size(), QSize(33, 9));
    EXPECT_EQ(qAlpha(bar.Peak().pixel(3, 3)), 0x90);
    EXPECT_EQ(bar.Direction(), TALProgressBar::pdBottomToTop);
    EXPECT_EQ(bar.Max(), 100);
    EXPECT_EQ(bar.PeakOffsetY(), 19);
}

TEST(ALProgressBar, EverySetterRepaintsBeforeItReturns)
{
    TALProgressBar bar;
    bar.SetBackground(Solid(20, 100, kBackground));
    bar.show();
    QElapsedTimer deadline;
    deadline.start();
    // A repaint draws nothing until the window is exposed, and that news arrives through the event
    // loop; five seconds bound the wait.
    while (!(bar.windowHandle() && bar.windowHandle()->isExposed()) && deadline.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(bar.windowHandle() && bar.windowHandle()->isExposed());
    // Paints still queued from showing the window are handled now, before the counter is attached.
    QCoreApplication::processEvents();

    struct Counter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    bar.installEventFilter(&counter);

    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"SetPosition", [&] { bar.SetPosition(40); }},
        {"SetMax", [&] { bar.SetMax(80); }},
        {"SetMin", [&] { bar.SetMin(-5); }},
        {"SetProgressDirection", [&] { bar.SetProgressDirection(TALProgressBar::pdTopToBottom); }},
        {"SetBar", [&] { bar.SetBar(Solid(20, 100, kBar)); }},
        {"SetPeak", [&] { bar.SetPeak(Solid(8, 8, kPeak)); }},
        {"SetDecoration", [&] { bar.SetDecoration(Solid(4, 4, kDecoration)); }},
        {"SetPeakX", [&] { bar.SetPeakX(1); }},
        {"SetPeakY", [&] { bar.SetPeakY(1); }},
        {"SetDecorX", [&] { bar.SetDecorX(1); }},
        {"SetDecorY", [&] { bar.SetDecorY(1); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        counter.paints = 0;
        set();
        // No events are processed between the setter and this check, so a paint merely scheduled
        // for later would count as 0, and two repaints in one setter as 2.
        EXPECT_EQ(counter.paints, 1);
    }
}

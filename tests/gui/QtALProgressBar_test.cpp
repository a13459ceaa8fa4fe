// The progress bar's Qt host: the stored layout's properties, painting before a setter returns,
// and the picture on screen: the same as Qt's own drawing of the same images.
#include "QtALProgressBar.h"
#include "QtPixels.h"

#include "support/OffscreenApp.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QVariant>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr QRgb kBackground = 0xff102030;
constexpr QRgb kBar = 0xffc08020;
constexpr QRgb kPeak = 0xff20e040;
constexpr QRgb kDecoration = 0xffe010c0;

QImage Solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// QImage reports a file it cannot read by being null, not by throwing, so a wrong name shows up
// only when the result is checked.
QImage LayoutPicture(const char* name)
{
    return QImage(QString(LAUNCHER_SOURCE_DIR "/assets/skin/png/layout/") + name + ".png");
}

} // namespace

TEST(QtALProgressBar, StoredLayoutWritesImagesStraightInWithoutResizingOrPainting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage translucent = Solid(33, 218, qRgba(0x40, 0x50, 0x60, 0x80));
    const QString peakFile = dir.filePath("peak.png");
    ASSERT_TRUE(Solid(33, 9, qRgba(0xff, 0xd0, 0x60, 0x90)).save(peakFile));

    QtALProgressBar bar;
    bar.setGeometry(659, 109, 33, 218);
    int paints = 0;
    // A local struct cannot use the test's local variables, so the counter gets a pointer to the
    // total. Its filter returns false to let the events continue to the widget.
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

    // setProperty returns true only when the class declares the property and the value can be
    // written to it; a misspelt name would give false. Each result is therefore checked.
    EXPECT_TRUE(bar.setProperty("Background", translucent));
    // The same kind of picture may come as a QImage, a QPixmap or a file name, and the enumeration
    // as the name of its value.
    EXPECT_TRUE(bar.setProperty("Bar", QPixmap::fromImage(translucent)));
    EXPECT_TRUE(bar.setProperty("PeakFile", peakFile));
    EXPECT_TRUE(bar.setProperty("Direction", "pdBottomToTop"));
    EXPECT_TRUE(bar.setProperty("Max", 100));
    EXPECT_TRUE(bar.setProperty("PeakOffsetY", 19));

    EXPECT_EQ(paints, 0);
    EXPECT_EQ(bar.geometry(), QRect(659, 109, 33, 218));
    EXPECT_TRUE(bar.Background().hasAlphaChannel());
    EXPECT_EQ(bar.Background().pixel(0, 0), translucent.pixel(0, 0));
    EXPECT_EQ(bar.Bar().size(), QSize(33, 218));
    EXPECT_EQ(bar.Peak().size(), QSize(33, 9));
    // The alpha of 0x90 has to survive both the PNG file and the property.
    EXPECT_EQ(qAlpha(bar.Peak().pixel(3, 3)), 0x90);
    EXPECT_EQ(bar.Control().Direction(), TALProgressBar::pdBottomToTop);
    EXPECT_EQ(bar.Control().Max(), 100);
    EXPECT_EQ(bar.Control().PeakOffsetY(), 19);
}

TEST(QtALProgressBar, EverySetterRepaintsBeforeItReturns)
{
    QtALProgressBar bar;
    TALProgressBar& control = bar.Control();
    // Unlike the stored layout's property, this setter gives the widget the size of its picture.
    control.SetBackground(FromQImage(Solid(20, 100, kBackground)));
    EXPECT_EQ(bar.size(), QSize(20, 100));
    bar.show();
    QElapsedTimer deadline;
    deadline.start();
    // A window that is not yet exposed gets no paint from a repaint, so wait for it, for five
    // seconds at most. windowHandle() may be null until the native window exists.
    while (!(bar.windowHandle() && bar.windowHandle()->isExposed()) && deadline.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(bar.windowHandle() && bar.windowHandle()->isExposed());
    // Let the first paints caused by showing the window pass before counting begins.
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
        {"SetPosition", [&] { control.SetPosition(40); }},
        {"SetMax", [&] { control.SetMax(80); }},
        {"SetMin", [&] { control.SetMin(-5); }},
        {"SetProgressDirection", [&] { control.SetProgressDirection(TALProgressBar::pdTopToBottom); }},
        {"SetBar", [&] { control.SetBar(FromQImage(Solid(20, 100, kBar))); }},
        {"SetPeak", [&] { control.SetPeak(FromQImage(Solid(8, 8, kPeak))); }},
        {"SetDecoration", [&] { control.SetDecoration(FromQImage(Solid(4, 4, kDecoration))); }},
        {"SetPeakX", [&] { control.SetPeakX(1); }},
        {"SetPeakY", [&] { control.SetPeakY(1); }},
        {"SetDecorX", [&] { control.SetDecorX(1); }},
        {"SetDecorY", [&] { control.SetDecorY(1); }},
    };
    // No events are processed inside this loop, so a paint that was merely queued would leave the
    // count at 0, and a setter that painted twice would make it 2.
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        counter.paints = 0;
        set();
        EXPECT_EQ(counter.paints, 1);
    }
}

TEST(QtALProgressBar, ShowsWhatQtWouldDrawFromTheSameImages)
{
    // The skin's translucent peak and decoration over its background and bar, mid-way up; the
    // reference composes the same pictures with QPainter.
    const QImage background = LayoutPicture("file_progress_background");
    const QImage barImage = LayoutPicture("file_progress_bar");
    const QImage peak = LayoutPicture("file_progress_peak");
    const QImage decoration = LayoutPicture("file_progress_decoration");
    ASSERT_FALSE(peak.isNull());
    ASSERT_FALSE(decoration.isNull());

    // An odd height as well, so that the peak is squeezed into one row less.
    for (const QSize peakSize : {peak.size(), QSize(peak.width() - 1, peak.height() - 1)}) {
        SCOPED_TRACE(peakSize.height());
        const QImage peakPicture = peak.scaled(peakSize);
        QtALProgressBar bar;
        bar.setGeometry(0, 0, background.width(), background.height());
        bar.LoadBackground(background);
        bar.LoadBar(barImage);
        bar.LoadPeak(peakPicture);
        bar.LoadDecoration(decoration);
        bar.setProperty("Direction", "pdBottomToTop");
        bar.setProperty("PeakOffsetY", 19);
        bar.setProperty("Position", 37);
        // grab() renders the widget without showing it. Converting to RGB32 drops the alpha, so
        // that the comparison below is of colours alone.
        const QImage shown = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);

        const int w = background.width();
        const int h = background.height();
        // Rows filled at position 37 of 100, rounded down. With a height of 218 that is 8066 / 100
        // = 80, so the bar covers rows 138 to 217.
        const int f = 37 * h / 100;
        QImage reference(w, h, QImage::Format_RGB32);
        reference.fill(Qt::black);
        QPainter painter(&reference);
        painter.drawImage(0, 0, background);
        // The bar's pixels replace the background instead of being blended over it; only the alpha
        // byte is forced to opaque.
        for (int y = h - f; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reference.setPixel(x, y, 0xff000000u | barImage.pixel(x, y));
        const int pw = peakPicture.width();
        const int ph = peakPicture.height();
        // The peak is centred across and straddles the top of the fill, moved down by the offset
        // of 19. Halving rounds down, so an odd height loses a row: with h 218, f 80 and ph 9 the
        // top is 138 - 4 + 19 = 153 and the height 8. For w 33 and pw 32 the left edge is 0 and
        // the width 32.
        painter.drawImage(QRect((w - pw) / 2, h - f - ph / 2 + 19, (pw + w) / 2 - (w - pw) / 2, 2 * (ph / 2)),
                          peakPicture);
        // The decoration goes last because it lies over the peak and the bar.
        painter.drawImage(0, 0, decoration);
        painter.end();

        // Counting the differences gives one failure with a total, instead of one message for each
        // wrong pixel.
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += shown.pixel(x, y) != reference.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

/*
 * Carries pictures between Qt and the bar's logic, and puts the composed bitmap on screen. Loaders
 * convert a QImage and hand it to the bar, and the getters convert back. The file loaders decode a
 * path and then take the same route.
 */
#include "QtALProgressBar.h"

#include "DecodedImages.h"
#include "QtPixels.h"

#include <QPainter>

QtALProgressBar::QtALProgressBar(QWidget* parent) : QWidget(parent)
{
    // The bitmap covers the whole control, so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(TALProgressBar::kDefaultWidth, TALProgressBar::kDefaultHeight);
}

QImage QtALProgressBar::Background() const
{
    return ToQImage(bar.Background());
}

QImage QtALProgressBar::Bar() const
{
    return ToQImage(bar.Bar());
}

QImage QtALProgressBar::Decoration() const
{
    return ToQImage(bar.Decoration());
}

QImage QtALProgressBar::Peak() const
{
    return ToQImage(bar.Peak());
}

void QtALProgressBar::LoadBackground(const QImage& image)
{
    bar.LoadBackground(FromQImage(image));
}

void QtALProgressBar::LoadBar(const QImage& image)
{
    bar.LoadBar(FromQImage(image));
}

void QtALProgressBar::LoadDecoration(const QImage& image)
{
    bar.LoadDecoration(FromQImage(image));
}

void QtALProgressBar::LoadPeak(const QImage& image)
{
    bar.LoadPeak(FromQImage(image));
}

void QtALProgressBar::LoadBackgroundFile(const QString& path)
{
    // Kept before decoding, so BackgroundFile returns the last path given, whatever the decode
    // yields. LoadBackground alone leaves it unchanged.
    backgroundFile = path;
    LoadBackground(DecodedImages::File(path));
}

void QtALProgressBar::LoadBarFile(const QString& path)
{
    barFile = path;
    LoadBar(DecodedImages::File(path));
}

void QtALProgressBar::LoadDecorationFile(const QString& path)
{
    decorationFile = path;
    LoadDecoration(DecodedImages::File(path));
}

void QtALProgressBar::LoadPeakFile(const QString& path)
{
    peakFile = path;
    LoadPeak(DecodedImages::File(path));
}

void QtALProgressBar::paintEvent(QPaintEvent*)
{
    // Composes first, because the bitmap drawn below is the result.
    bar.Paint();
    QPainter painter(this);
    // Source mode replaces pixels instead of blending them; nothing was cleared behind, so
    // blending could let stale content through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, ImageView(bar.Bitmap()));
}

/*
 * Draws a progress bar by composing images in a kept bitmap and copying that to the widget.
 * Setters store a value and request a repaint, which leads through paintEvent to Paint; the file
 * loaders only store. Paint layers the background, the filled part of the bar, the peak at the
 * edge of the fill, and the decoration, in that order. Values are stored unchecked, and Paint
 * copes with empty ranges and positions outside them.
 */
#include "ALProgressBar.h"

#include <QPainter>
#include <QtDebug>

#include <algorithm>

namespace {

QImage LoadImageFile(const QString& path)
{
    QImage image(path);
    if (image.isNull() && !path.isEmpty())
        qWarning("TALProgressBar: cannot read the image \"%s\"", qUtf8Printable(path));
    return image;
}

int ClampToInt(int64_t value)
{
    // Far beyond any screen; keeps QRect arithmetic clear of overflow.
    constexpr int64_t kLimit = 1 << 28;
    // Two clamped edges differ by at most 2^29, so the subtractions in RectFromEdges fit an int.
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// Right and bottom are exclusive: edges 0 and 50 cover pixels 0 to 49, and equal edges give an
// empty rectangle.
QRect RectFromEdges(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    const int l = ClampToInt(left);
    const int t = ClampToInt(top);
    return QRect(l, t, ClampToInt(right) - l, ClampToInt(bottom) - t);
}

// Colour values of the bar, whatever format it arrived in, as 0xAARRGGBB words.
QImage BarPixels(const QImage& bar)
{
    // Both formats keep a pixel as one 32-bit word with the same colour layout, so Paint can read
    // either through QRgb; others, premultiplied ones included, are converted first.
    if (bar.format() == QImage::Format_RGB32 || bar.format() == QImage::Format_ARGB32)
        return bar;
    return bar.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

QImage MakeOpaque(const QImage& image)
{
    if (image.isNull())
        return image;
    if (image.format() == QImage::Format_RGB32)
        return image;
    // Going through ARGB32 undoes any premultiplication, so the colours survive once alpha is
    // forced to 255. scanLine detaches the shared pixel data, so the caller's image is not
    // changed.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            row[x] |= 0xff000000u;
    }
    // Only the format label changes here; the loop has already set the top byte to the 0xff that
    // RGB32 expects.
    result.reinterpretAsFormat(QImage::Format_RGB32);
    return result;
}

TALProgressBar::TALProgressBar(QWidget* parent) : QWidget(parent)
{
    // The bitmap covers the whole control, so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(200, 20);
}

TALProgressBar::~TALProgressBar() = default;

void TALProgressBar::SetProgressDirection(TProgressDirection value)
{
    direction = value;
    repaint();
}

void TALProgressBar::SetBackground(const QImage& image)
{
    background = MakeOpaque(image);
    // The control takes the picture's size; a null image asks for 0 by 0.
    resize(background.width(), background.height());
    repaint();
}

void TALProgressBar::SetBar(const QImage& image)
{
    bar = MakeOpaque(image);
    repaint();
}

void TALProgressBar::SetPeak(const QImage& image)
{
    // Unlike the bar, the peak keeps its alpha, because Paint blends it over the picture.
    peak = image;
    repaint();
}

void TALProgressBar::SetDecoration(const QImage& image)
{
    decoration = image;
    repaint();
}

void TALProgressBar::SetPeakX(int value)
{
    // The offset is added after centring and means screen pixels to the right, whatever the fill
    // direction.
    peakX = value;
    repaint();
}

void TALProgressBar::SetPeakY(int value)
{
    peakY = value;
    repaint();
}

void TALProgressBar::SetDecorX(int value)
{
    // Measured from the control's left edge, not from a centred position.
    decorX = value;
    repaint();
}

void TALProgressBar::SetDecorY(int value)
{
    decorY = value;
    repaint();
}

void TALProgressBar::SetMin(int64_t value)
{
    min = value;
    repaint();
}

void TALProgressBar::SetMax(int64_t value)
{
    max = value;
    repaint();
}

void TALProgressBar::SetPosition(int64_t value)
{
    position = value;
    repaint();
}

void TALProgressBar::LoadBackgroundFile(const QString& path)
{
    // The path is kept even if reading fails; the image is then null and Paint leaves that layer
    // out.
    backgroundFile = path;
    background = LoadImageFile(path);
}

void TALProgressBar::LoadBarFile(const QString& path)
{
    barFile = path;
    bar = LoadImageFile(path);
}

void TALProgressBar::LoadDecorationFile(const QString& path)
{
    decorationFile = path;
    decoration = LoadImageFile(path);
}

void TALProgressBar::LoadPeakFile(const QString& path)
{
    peakFile = path;
    peak = LoadImageFile(path);
}

void TALProgressBar::Paint()
{
    const int w = width();
    const int h = height();
    // After a size change the old picture is carried over at the top left, and newly gained area
    // starts black.
    if (bitmap.size() != QSize(w, h)) {
        QImage resized(w, h, QImage::Format_RGB32);
        resized.fill(Qt::black);
        if (!bitmap.isNull()) {
            QPainter copy(&resized);
            copy.setCompositionMode(QPainter::CompositionMode_Source);
            copy.drawImage(0, 0, bitmap);
        }
        bitmap = std::move(resized);
    }
    // A control without width or height has no bitmap to paint on.
    if (bitmap.isNull())
        return;

    QPainter painter(&bitmap);
    if (!background.isNull())
        painter.drawImage(0, 0, background);

    // Requiring max > min also keeps the division below from dividing by zero.
    if (position > min && max > min) {
        const bool horizontal = direction == pdLeftToRight || direction == pdRightToLeft;
        const int64_t e = horizontal ? w : h;
        // 128-bit so that values near the 64-bit limits neither overflow nor lose precision.
        const __int128 done = static_cast<__int128>(position) - min;
        const __int128 range = static_cast<__int128>(max) - min;
        // f is the filled length in pixels, capped at the full extent. With a width of 200 and a
        // range of 0 to 100, position 25 gives 25 * 200 / 100 = 50, while position 150 gives 300
        // and is cut to 200.
        const int64_t f = static_cast<int64_t>(std::min<__int128>(done * e / range, e));

        QRect barRect;
        switch (direction) {
        case pdLeftToRight:
            barRect = RectFromEdges(0, 0, f, h);
            break;
        case pdRightToLeft:
            // The fill is anchored at the far edge: width 200 and f = 50 cover x from 150 to 199.
            barRect = RectFromEdges(w - f, 0, w, h);
            break;
        case pdTopToBottom:
            barRect = RectFromEdges(0, 0, w, f);
            break;
        case pdBottomToTop:
            barRect = RectFromEdges(0, h - f, w, h);
            break;
        }

        // A plain copy of the bar's colour values: no scaling, no blending, alpha ignored.
        const QImage pixels = BarPixels(bar);
        // Source and target use the same coordinates, so progress uncovers the bar image in place
        // instead of sliding it. The intersection keeps the raw row access inside both images, and
        // a null bar makes it empty, so nothing is copied.
        const QRect copyRect = barRect & pixels.rect() & bitmap.rect();
        for (int y = copyRect.top(); y <= copyRect.bottom(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
            for (int x = copyRect.left(); x <= copyRect.right(); ++x)
                dst[x] = 0xff000000u | src[x];
        }

        // The peak marks the moving edge, so it disappears once position reaches max.
        if (!peak.isNull() && position < max) {
            const int64_t pw = peak.width();
            const int64_t ph = peak.height();
            QRect peakRect;
            // Each case centres the peak on the edge of the fill and across the bar, then adds the
            // offsets. Left to right with f = 50 and a peak 20 wide, x runs from 40 to 60; right
            // to left in a width of 200, the edge is at 150 and x runs from 140 to 160.
            switch (direction) {
            case pdLeftToRight:
                peakRect =
                    RectFromEdges(f - pw / 2 + peakX, (h - ph) / 2 + peakY, f + pw / 2 + peakX, (ph + h) / 2 + peakY);
                break;
            case pdRightToLeft:
                peakRect = RectFromEdges(w - f - pw / 2 + peakX, (h - ph) / 2 + peakY, w - f + pw / 2 + peakX,
                                         (ph + h) / 2 + peakY);
                break;
            case pdTopToBottom:
                peakRect =
                    RectFromEdges((w - pw) / 2 + peakX, f - ph / 2 + peakY, (pw + w) / 2 + peakX, f + ph / 2 + peakY);
                break;
            case pdBottomToTop:
                peakRect = RectFromEdges((w - pw) / 2 + peakX, h - f - ph / 2 + peakY, (pw + w) / 2 + peakX,
                                         h - f + ph / 2 + peakY);
                break;
            }
            // Halving rounds down, so a peak one pixel long in the fill direction gives an empty
            // rectangle and is not drawn.
            if (!peakRect.isEmpty())
                painter.drawImage(peakRect, peak);
        }
    }

    // Drawn last and outside the progress test, so it lies on top and shows even when the bar is
    // empty.
    if (!decoration.isNull())
        painter.drawImage(decorX, decorY, decoration);
}

void TALProgressBar::paintEvent(QPaintEvent*)
{
    // Paint's own painter on the bitmap has ended by the time it returns, so the finished picture
    // can be copied out.
    Paint();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, bitmap);
}

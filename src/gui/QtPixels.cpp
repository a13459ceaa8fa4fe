#include "QtPixels.h"

#include <algorithm>

namespace {

// Formats whose pixels convert to 8-bit ARGB without changing a stored colour byte: true colour
// with or without alpha, and palette or greyscale images (a lossless re-encoding of a true-colour
// strip may well produce one). Deeper or premultiplied data would not survive the XOR decoding.
bool HoldsPlainColourBytes(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return true;
    default:
        return false;
    }
}

} // namespace

PixelBuffer FromQImage(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    PixelBuffer out(argb.width(), argb.height(), 0, image.hasAlphaChannel());
    out.plainColourBytes = HoldsPlainColourBytes(image);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::copy_n(row, argb.width(), out.Row(y));
    }
    return out;
}

QImage ImageView(const PixelBuffer& picture)
{
    if (picture.Empty())
        return {};
    return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                  picture.width * 4, picture.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

QImage ToQImage(const PixelBuffer& picture)
{
    return ImageView(picture).copy();
}

QRegion ToRegion(const Shape& shape)
{
    // Runs come banded, top to bottom and left to right, as setRects wants them.
    QList<QRect> rects;
    for (const Rect& run : shape.Runs())
        rects.push_back(ToQRect(run));
    QRegion region;
    region.setRects(rects.constData(), static_cast<int>(rects.size()));
    return region;
}

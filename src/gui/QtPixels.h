#pragma once
// Between Qt's images and the toolkit-free pictures and shapes of src/ui. Any thread.
#include "ui/Geometry.h"
#include "ui/PixelBuffer.h"
#include "ui/Shape.h"

#include <QImage>
#include <QRect>
#include <QRegion>

// The image's pixels as 8-bit straight ARGB. Palette and greyscale images keep their colour
// bytes; deeper channels are rounded, and the picture says so (plainColourBytes false).
PixelBuffer FromQImage(const QImage& image);
// A copy in Format_ARGB32 (Format_RGB32 for a picture without alpha).
QImage ToQImage(const PixelBuffer& picture);
// A view of the pixels without a copy, valid while picture is unchanged.
QImage ImageView(const PixelBuffer& picture);

QRegion ToRegion(const Shape& shape);
inline QRect ToQRect(const Rect& r)
{
    return QRect(r.left, r.top, r.width, r.height);
}
inline Rect FromQRect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

/*
 * Keeps a window outline as a row-major grid of bytes, 1 inside and 0 outside, and turns it into
 * rectangles in Runs. Changes apply in call order: an Add after a Toggle fills the hole again, and
 * a second Toggle undoes the first.
 */
#include "Shape.h"

#include <algorithm>

Shape::Shape(int width, int height)
    : width(std::max(0, width)), height(std::max(0, height)), bits(static_cast<size_t>(this->width) * this->height)
{
}

bool Shape::Contains(Point p) const
{
    return Inside(p) && bits[static_cast<size_t>(p.y) * width + p.x];
}

void Shape::Add(const Rect& rect)
{
    const int left = std::max(rect.left, 0);
    const int right = std::min(rect.Right(), width);
    for (int y = std::max(rect.top, 0); y < std::min(rect.Bottom(), height); ++y)
        for (int x = left; x < right; ++x)
            bits[static_cast<size_t>(y) * width + x] = 1;
}

void Shape::Toggle(Point p)
{
    if (Inside(p))
        bits[static_cast<size_t>(p.y) * width + p.x] ^= 1;
}

void Shape::Remove(Point p)
{
    if (Inside(p))
        bits[static_cast<size_t>(p.y) * width + p.x] = 0;
}

std::vector<Rect> Shape::Runs() const
{
    std::vector<Rect> runs;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bits.data() + static_cast<size_t>(y) * width;
        int x = 0;
        while (x < width) {
            if (!row[x]) {
                ++x;
                continue;
            }
            // A row of 0 1 1 0 1 gives {1, y, 2, 1} and {4, y, 1, 1}; equal rows are not merged
            // downwards.
            const int start = x;
            while (x < width && row[x])
                ++x;
            runs.push_back({start, y, x - start, 1});
        }
    }
    return runs;
}

Shape ShapeFromAlpha(const PixelBuffer& picture)
{
    Shape shape(picture.width, picture.height);
    // The picture's size and pixels are separate public members, so the shorter length bounds the
    // loop.
    const size_t count = std::min(shape.bits.size(), picture.pixels.size());
    for (size_t i = 0; i < count; ++i)
        shape.bits[i] = (picture.pixels[i] >> 24) != 0;
    return shape;
}

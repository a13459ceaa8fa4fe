/*
 * Marks the draggable controls' rectangles in a byte mask, so that a hit test is a single lookup.
 */
#include "DragMask.h"

#include <algorithm>

// The clamped members size pixels, so width and height must stay declared before it.
HitMask::HitMask(const std::vector<LayoutControl>& controls, int width, int height)
    : width(std::max(0, width)), height(std::max(0, height)), pixels(static_cast<size_t>(this->width) * this->height)
{
    for (const LayoutControl& c : controls) {
        if (!c.visible || c.kind == ControlKind::Button || c.tag == 0)
            continue;
        // Clipped to the mask: in a width of 100, a control from -10 to 120 fills columns 0 to 99.
        const int right = std::min(c.bounds.Right(), this->width);
        for (int y = std::max(c.bounds.top, 0); y < std::min(c.bounds.Bottom(), this->height); ++y)
            for (int x = std::max(c.bounds.left, 0); x < right; ++x)
                pixels[static_cast<size_t>(y) * this->width + x] = 0xff;
    }
}

bool HitMask::DragArea(Point p) const
{
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
        return false;
    return pixels[static_cast<size_t>(p.y) * width + p.x] != 0;
}

#pragma once
// The front layer's drag mask: the areas by which the window is dragged (labels and progress
// bars: visible controls with a Tag that are not buttons), 8 bits a pixel, window-sized. Built
// once on the GUI thread, read by every hit test.
#include "FormHost.h"
#include "Geometry.h"

#include <cstdint>
#include <vector>

class HitMask
{
public:
    HitMask() = default;
    HitMask(const std::vector<LayoutControl>& controls, int width, int height);

    // A pixel that is not black; false outside the mask.
    bool DragArea(Point p) const;
    bool Empty() const { return pixels.empty(); }

private:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // 0: black
};

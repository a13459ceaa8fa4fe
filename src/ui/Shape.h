#pragma once
// A window's outline as a set of pixels of the window's size: rectangles added, single pixels
// toggled, pictures' alpha taken as shape. Hosts turn it into their own region type through
// Runs(). Values only; the GUI thread builds it once per layer.
#include "Geometry.h"
#include "PixelBuffer.h"

#include <cstdint>
#include <vector>

class Shape
{
public:
    Shape() = default;
    Shape(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    bool Contains(Point p) const;
    // The parts outside the window are left out.
    void Add(const Rect& rect);
    void Toggle(Point p);
    void Remove(Point p);
    // One rectangle per row piece of the shape, rows top to bottom, pieces left to right.
    std::vector<Rect> Runs() const;

private:
    friend Shape ShapeFromAlpha(const PixelBuffer& picture);
    bool Inside(Point p) const { return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height; }
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits; // one byte a pixel: the shapes are small and built once
};

// The pixels of a picture whose alpha is above 0.
Shape ShapeFromAlpha(const PixelBuffer& picture);

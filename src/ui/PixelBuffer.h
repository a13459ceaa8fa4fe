#pragma once
// A picture as plain 32-bit pixels, and the few drawing steps the controls and the layers need:
// blending by alpha (at the picture's size or scaled into a rectangle) and copying colour values.
// Values only; any thread, one at a time.
#include "Geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Rows top to bottom, each pixel 0xAARRGGBB with straight (not premultiplied) alpha.
struct PixelBuffer
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // The picture carries an alpha channel (a PNG with alpha); without one every alpha is 0xff.
    bool hasAlpha = false;
    // The colour bytes are the stored ones. False when the decoder rounded them from deeper
    // channels: XOR-coded frames cannot be cut from such a picture.
    bool plainColourBytes = true;

    PixelBuffer() = default;
    PixelBuffer(int width, int height, uint32_t fill = 0xff000000u, bool hasAlpha = false);

    bool Empty() const { return width <= 0 || height <= 0; }
    Rect Bounds() const { return {0, 0, width, height}; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const uint32_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }

    // The top-left part of the given size, alpha included.
    PixelBuffer Cropped(int w, int h) const;
    // Another size; the part both sizes share keeps its pixels, the rest is fill.
    void Resize(int w, int h, uint32_t fill);
    bool operator==(const PixelBuffer&) const = default;
};

// Alpha discarded, colour values kept as stored.
PixelBuffer MakeOpaque(const PixelBuffer& image);
// Premultiplied copy: each colour byte times alpha / 255, rounded to the nearest.
PixelBuffer Premultiplied(const PixelBuffer& image);

// Draws src over dst with its top-left corner at (x, y), blended by src's alpha.
void BlendAt(PixelBuffer& dst, const PixelBuffer& src, int x, int y);
// Draws src scaled into target (nearest pixel) over dst, blended by its alpha.
void BlendScaled(PixelBuffer& dst, const PixelBuffer& src, const Rect& target);
// Copies the colour values of src inside rect to the same place of dst, made opaque: no scaling,
// no blending. Whatever of rect lies outside either picture is left out.
void CopyColours(PixelBuffer& dst, const PixelBuffer& src, const Rect& rect);

/*
 * Blends, copies, crops and resizes 32-bit pictures in memory. The drawing functions first clip
 * their target with Intersect and then walk rows through unchecked Row pointers, so that clipping
 * is what keeps each access inside the pixels. Blending passes each pixel through Over, which
 * expects straight alpha in src; a Premultiplied result would be multiplied a second time there.
 */
#include "PixelBuffer.h"

#include <algorithm>

namespace {

// x * a / 255 rounded to the nearest, for two bytes; the arithmetic that common rasterisers use,
// so a translucent picture blends to the same bytes whichever host shows it.
uint32_t Mul255(uint32_t x, uint32_t a)
{
    const uint32_t t = x * a;
    return (t + (t >> 8) + 0x80) >> 8;
}

uint32_t Over(uint32_t dst, uint32_t src)
{
    const uint32_t a = src >> 24;
    if (a == 0xff)
        return src;
    if (a == 0)
        return dst;
    // The colour weights come from src's alpha alone: 0x80ff0000 over 0xff0000ff gives red 128,
    // blue 127 and alpha 128 + 127, so 0xff80007f.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (src >> shift) & 0xff;
        const uint32_t d = (dst >> shift) & 0xff;
        out |= std::min<uint32_t>(Mul255(s, a) + Mul255(d, 0xff - a), 0xff) << shift;
    }
    const uint32_t da = dst >> 24;
    return out | (std::min<uint32_t>(a + Mul255(da, 0xff - a), 0xff) << 24);
}

// Rectangles that don't meet give a width or height of 0, never a negative one, so the callers'
// loops touch no pixel.
Rect Intersect(const Rect& a, const Rect& b)
{
    const int l = std::max(a.left, b.left);
    const int t = std::max(a.top, b.top);
    const int r = std::min(a.Right(), b.Right());
    const int bm = std::min(a.Bottom(), b.Bottom());
    return {l, t, std::max(0, r - l), std::max(0, bm - t)};
}

} // namespace

// The pixel count uses the clamped members, hence this->; a negative argument would turn into a
// huge size_t. Width and height must stay declared before pixels, as members are initialised in
// that order.
PixelBuffer::PixelBuffer(int width, int height, uint32_t fill, bool hasAlpha)
    : width(std::max(0, width)), height(std::max(0, height)),
      pixels(static_cast<size_t>(this->width) * this->height, fill), hasAlpha(hasAlpha)
{
}

PixelBuffer PixelBuffer::Cropped(int w, int h) const
{
    PixelBuffer out(std::min(w, width), std::min(h, height), 0, hasAlpha);
    // The constructor doesn't take this flag and would leave it true.
    out.plainColourBytes = plainColourBytes;
    for (int y = 0; y < out.height; ++y)
        std::copy_n(Row(y), out.width, out.Row(y));
    return out;
}

void PixelBuffer::Resize(int w, int h, uint32_t fill)
{
    PixelBuffer resized(w, h, fill, hasAlpha);
    const int cw = std::min(width, resized.width);
    for (int y = 0; y < std::min(height, resized.height); ++y)
        std::copy_n(Row(y), cw, resized.Row(y));
    width = resized.width;
    height = resized.height;
    pixels = std::move(resized.pixels);
}

PixelBuffer MakeOpaque(const PixelBuffer& image)
{
    PixelBuffer out = image;
    for (uint32_t& p : out.pixels)
        p |= 0xff000000u;
    out.hasAlpha = false;
    return out;
}

PixelBuffer Premultiplied(const PixelBuffer& image)
{
    PixelBuffer out = image;
    for (uint32_t& p : out.pixels) {
        const uint32_t a = p >> 24;
        // Most pixels of a window's picture are opaque or fully transparent.
        if (a == 0xff)
            continue;
        uint32_t q = a << 24;
        if (a == 0) {
            p = q;
            continue;
        }
        // Adding 127 before the division does the rounding: 0x80ff0000 becomes 0x80800000, as (255
        // * 128 + 127) / 255 is 128.
        for (int shift = 0; shift < 24; shift += 8)
            q |= ((((p >> shift) & 0xff) * a + 127) / 255) << shift;
        p = q;
    }
    return out;
}

void BlendAt(PixelBuffer& dst, const PixelBuffer& src, int x, int y)
{
    // With x = -3 the area starts at column 0 and reads from in[3].
    const Rect area = Intersect(dst.Bounds(), {x, y, src.width, src.height});
    for (int dy = area.top; dy < area.Bottom(); ++dy) {
        const uint32_t* in = src.Row(dy - y);
        uint32_t* out = dst.Row(dy);
        for (int dx = area.left; dx < area.Right(); ++dx)
            out[dx] = Over(out[dx], in[dx - x]);
    }
}

void BlendScaled(PixelBuffer& dst, const PixelBuffer& src, const Rect& target)
{
    if (src.Empty() || target.Empty())
        return;
    const Rect area = Intersect(dst.Bounds(), target);
    for (int dy = area.top; dy < area.Bottom(); ++dy) {
        // The source pixel under the centre of the target pixel.
        const int64_t v = dy - target.top;
        // Doubling keeps the half pixel in integers: 2 source rows on 4 target rows give 0, 0, 1,
        // 1. Counting v from target.top, not area.top, keeps a clipped picture from shifting, and
        // v < target.height keeps sy below src.height.
        const int sy = static_cast<int>((2 * v + 1) * src.height / (2 * int64_t{target.height}));
        const uint32_t* in = src.Row(sy);
        uint32_t* out = dst.Row(dy);
        for (int dx = area.left; dx < area.Right(); ++dx) {
            const int64_t u = dx - target.left;
            const int sx = static_cast<int>((2 * u + 1) * src.width / (2 * int64_t{target.width}));
            out[dx] = Over(out[dx], in[sx]);
        }
    }
}

void CopyColours(PixelBuffer& dst, const PixelBuffer& src, const Rect& rect)
{
    // One clip serves both pictures because rect means the same coordinates in each.
    const Rect area = Intersect(Intersect(rect, src.Bounds()), dst.Bounds());
    for (int y = area.top; y < area.Bottom(); ++y) {
        const uint32_t* in = src.Row(y);
        uint32_t* out = dst.Row(y);
        for (int x = area.left; x < area.Right(); ++x)
            out[x] = 0xff000000u | in[x];
    }
}

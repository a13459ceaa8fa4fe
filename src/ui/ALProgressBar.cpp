/*
 * Composes the progress bar's picture and decides when it is drawn. Each setter stores its value
 * and calls Repaint, which paints at once or, while paints are held, only notes that one is owed.
 * Paint works out the filled length from position, min and max, then draws background, bar, peak
 * and decoration in that order, so later images cover earlier ones. The setters don't check the
 * values against each other; Paint does.
 */
#include "ALProgressBar.h"

#include <algorithm>
#include <utility>

namespace {

int ClampToInt(int64_t value)
{
    // Far beyond any screen; keeps rectangle arithmetic clear of overflow.
    constexpr int64_t kLimit = 1 << 28;
    return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

Rect RectFromEdges(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    const int l = ClampToInt(left);
    const int t = ClampToInt(top);
    // Both edges are clamped before the subtraction, so a width or height is at most 2^29 and fits
    // an int.
    return {l, t, ClampToInt(right) - l, ClampToInt(bottom) - t};
}

} // namespace

void TALProgressBar::SetProgressDirection(TProgressDirection value)
{
    direction = value;
    Repaint();
}

void TALProgressBar::SetBackground(const PixelBuffer& image)
{
    background = MakeOpaque(image);
    // Resized before Repaint, because Paint takes the picture's size from the host.
    host.Resize(background.width, background.height);
    Repaint();
}

void TALProgressBar::SetBar(const PixelBuffer& image)
{
    bar = MakeOpaque(image);
    Repaint();
}

void TALProgressBar::SetPeak(const PixelBuffer& image)
{
    peak = image;
    Repaint();
}

void TALProgressBar::SetDecoration(const PixelBuffer& image)
{
    decoration = image;
    Repaint();
}

void TALProgressBar::SetPeakX(int value)
{
    peakX = value;
    Repaint();
}

void TALProgressBar::SetPeakY(int value)
{
    peakY = value;
    Repaint();
}

void TALProgressBar::SetDecorX(int value)
{
    decorX = value;
    Repaint();
}

void TALProgressBar::SetDecorY(int value)
{
    decorY = value;
    Repaint();
}

void TALProgressBar::SetMin(int64_t value)
{
    min = value;
    Repaint();
}

void TALProgressBar::SetMax(int64_t value)
{
    max = value;
    Repaint();
}

void TALProgressBar::SetPosition(int64_t value)
{
    position = value;
    Repaint();
}

void TALProgressBar::Repaint()
{
    if (held)
        paintOwed = true;
    else
        host.PaintNow();
}

void TALProgressBar::HoldPaints()
{
    // A flag, not a count: one ReleasePaints ends any number of holds.
    held = true;
}

void TALProgressBar::ReleasePaints()
{
    held = false;
    // Clears the debt as it reads it; with no setter called during the hold, nothing is redrawn.
    if (std::exchange(paintOwed, false))
        host.Invalidate();
}

void TALProgressBar::Paint()
{
    const int w = host.Width();
    const int h = host.Height();
    bitmap.Resize(w, h, 0xff000000u);
    if (bitmap.Empty())
        return;

    if (!background.Empty())
        BlendAt(bitmap, background, 0, 0);

    // Also keeps range above zero for the division below. At or below min, neither bar nor peak is
    // drawn.
    if (position > min && max > min) {
        const bool horizontal = direction == pdLeftToRight || direction == pdRightToLeft;
        const int64_t e = horizontal ? w : h;
        // 128-bit so that values near the 64-bit limits neither overflow nor lose precision.
        const __int128 done = static_cast<__int128>(position) - min;
        const __int128 range = static_cast<__int128>(max) - min;
        // Filled length in pixels, rounded down and capped at the full extent. With min 0, max 100
        // and e 200, position 50 gives 100, and position 150 gives 200 rather than 300.
        const int64_t f = static_cast<int64_t>(std::min<__int128>(done * e / range, e));

        Rect barRect;
        switch (direction) {
        case pdLeftToRight:
            barRect = RectFromEdges(0, 0, f, h);
            break;
        case pdRightToLeft:
            // Measured from the far edge: w 200 and f 50 fill 150 to 200.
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
        CopyColours(bitmap, bar, barRect);

        // The peak marks the moving edge, so it disappears once position reaches max.
        if (!peak.Empty() && position < max) {
            // The peak is centred on the fill's edge and across the bar, then shifted by peakX and
            // peakY. Left to right with f 100 and pw 20, it spans 90 to 110.
            const int64_t pw = peak.width;
            const int64_t ph = peak.height;
            Rect peakRect;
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
            BlendScaled(bitmap, peak, peakRect);
        }
    }

    // Drawn whatever the progress, even at min.
    if (!decoration.Empty())
        BlendAt(bitmap, decoration, decorX, decorY);
}

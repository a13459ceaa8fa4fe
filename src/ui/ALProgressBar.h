#pragma once
// TALProgressBar: a progress bar drawn from four images (background, bar, peak, decoration) with
// 64-bit values, filling in one of four directions. Paint composes the picture in an off-screen
// 32-bit bitmap, which the host copies to the screen in one piece.
//
// Two ways in:
// - the Set* functions (code, the update run): Background and Bar lose their transparency,
//   SetBackground resizes the control, and every call has the host paint before it returns
//   (between HoldPaints and ReleasePaints: once, with the rest of the window's next paint);
// - a stored form layout: the Load* functions put images straight into the control's own ones,
//   keep their transparency, change no size and paint nothing.
//
// GUI thread only; the update run reaches it through the dispatcher's Synchronize.
#include "ControlHost.h"
#include "PixelBuffer.h"

#include <cstdint>

class TALProgressBar
{
public:
    enum TProgressDirection
    {
        pdLeftToRight = 0,
        pdRightToLeft = 1,
        pdBottomToTop = 2,
        pdTopToBottom = 3,
    };

    // A host's new control is 200 x 20 pixels.
    static constexpr int kDefaultWidth = 200;
    static constexpr int kDefaultHeight = 20;

    explicit TALProgressBar(IControlHost& host) : host(host) {}
    TALProgressBar(const TALProgressBar&) = delete;
    TALProgressBar& operator=(const TALProgressBar&) = delete;

    TProgressDirection Direction() const { return direction; }
    const PixelBuffer& Background() const { return background; }
    const PixelBuffer& Bar() const { return bar; }
    const PixelBuffer& Decoration() const { return decoration; }
    const PixelBuffer& Peak() const { return peak; }
    int DecorationOffsetX() const { return decorX; }
    int DecorationOffsetY() const { return decorY; }
    int PeakOffsetX() const { return peakX; }
    int PeakOffsetY() const { return peakY; }
    int64_t Min() const { return min; }
    int64_t Max() const { return max; }
    int64_t Position() const { return position; }

    void SetProgressDirection(TProgressDirection value);
    void SetBackground(const PixelBuffer& image);
    void SetBar(const PixelBuffer& image);
    void SetPeak(const PixelBuffer& image);
    void SetDecoration(const PixelBuffer& image);
    void SetPeakX(int value);
    void SetPeakY(int value);
    void SetDecorX(int value);
    void SetDecorY(int value);
    void SetMin(int64_t value);
    void SetMax(int64_t value);
    void SetPosition(int64_t value);

    // The stored-layout path (see the top of this file).
    void LoadBackground(const PixelBuffer& image) { background = image; }
    void LoadBar(const PixelBuffer& image) { bar = image; }
    void LoadDecoration(const PixelBuffer& image) { decoration = image; }
    void LoadPeak(const PixelBuffer& image) { peak = image; }

    // A run's frame sets several values at once: the bar is drawn once, for the last of them.
    void HoldPaints();
    void ReleasePaints();

    // Composes the bitmap for the present values and the host's present size.
    void Paint();
    // The picture of the last Paint, opaque.
    const PixelBuffer& Bitmap() const { return bitmap; }

private:
    void Repaint();

    IControlHost& host;
    PixelBuffer background;
    PixelBuffer bar;
    PixelBuffer decoration;
    PixelBuffer peak;
    TProgressDirection direction = pdLeftToRight;
    int decorX = 0;
    int decorY = 0;
    int peakX = 0;
    int peakY = 0;
    int64_t min = 0;
    int64_t max = 100;
    int64_t position = 0;
    bool held = false;
    bool paintOwed = false;
    // Kept between paints: a translucent background blends over the previous picture.
    PixelBuffer bitmap;
};

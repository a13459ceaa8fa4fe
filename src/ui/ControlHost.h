#pragma once
// What the controls' logic (TImgBtn, TALProgressBar) needs of the window system that shows them:
// the control's size, drawing, and for the button its name, the base control's Enabled and the
// frame timer. Each host implements it once per control kind. GUI thread only.
#include <cstdint>
#include <string>

class IControlHost
{
public:
    virtual ~IControlHost() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void Resize(int width, int height) = 0;
    // Draws the control before returning.
    virtual void PaintNow() = 0;
    // Draws the control when the window system next paints.
    virtual void Invalidate() = 0;
};

class IImgBtnHost : public IControlHost
{
public:
    // The control's name in the layout.
    virtual std::u16string Name() const = 0;
    // The base control's own Enabled (input routing); the button keeps its state itself.
    virtual void SetBaseEnabled(bool enabled) = 0;
    // Ticks OnTimer every interval milliseconds; 0 stops the ticks.
    virtual void SetTimerInterval(uint32_t milliseconds) = 0;
};

#pragma once
// A window system for one control, as far as the controls' logic sees it: a size, paint requests
// counted (a paint request runs the paint it stands for), the base control's Enabled and the
// frame timer's interval kept. Test thread only.
#include "ui/ControlHost.h"

#include <functional>
#include <string>

class RecordingControlHost : public IImgBtnHost
{
public:
    RecordingControlHost(int width, int height, std::u16string name = u"TestBtn")
        : width(width), height(height), name(std::move(name))
    {
    }

    int Width() const override { return width; }
    int Height() const override { return height; }
    void Resize(int w, int h) override
    {
        width = w;
        height = h;
    }
    void PaintNow() override
    {
        ++paints;
        if (paint)
            paint();
    }
    void Invalidate() override { ++invalidates; }
    std::u16string Name() const override { return name; }
    void SetBaseEnabled(bool enabled) override { baseEnabled = enabled; }
    void SetTimerInterval(uint32_t milliseconds) override { timerInterval = milliseconds; }

    int width;
    int height;
    std::u16string name;
    std::function<void()> paint; // what a synchronous paint of the control does
    int paints = 0;
    int invalidates = 0;
    bool baseEnabled = true;
    uint32_t timerInterval = 1000;
};

#pragma once
// Controls that only keep their values: the window of an update run that has none (the
// benchmark driver, headless test programs, fuzz targets). Used on one thread at a time.
#include "Controls.h"

namespace platform {

class HeadlessLabel : public ILabel
{
public:
    void SetCaption(const std::u16string& c) override { caption = c; }
    std::u16string Caption() const override { return caption; }
    void SetVisible(bool v) override { visible = v; }
    bool Visible() const override { return visible; }
    int Tag() const override { return tag; }
    void SetTag(int t) override { tag = t; }

private:
    std::u16string caption;
    bool visible = false;
    int tag = 0;
};

class HeadlessBar : public IProgressBar
{
public:
    int64_t Position() const override { return position; }
    int64_t Max() const override { return max; }
    void SetPosition(int64_t p) override { position = p; }
    void SetMax(int64_t m) override { max = m; }

private:
    int64_t position = 0;
    int64_t max = 100;
};

class HeadlessButton : public IButton
{
public:
    void SetEnabled(bool e) override { enabled = e; }
    bool Enabled() const override { return enabled; }

private:
    bool enabled = true;
};

} // namespace platform

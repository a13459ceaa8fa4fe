// TEMPORARY: the update run for the engine that still takes the window's controls one by one.
// It fills that engine's DownloadSettings from the window's IRunWindow; ui/UpdateRun.cpp, written
// for the engine that takes the IRunWindow itself, replaces this file.
#include "engine/DownloaderThread.h"
#include "ui/FormRunWindow.h"
#include "ui/UpdateRun.h"

namespace {

class LabelAdapter : public platform::ILabel
{
public:
    LabelAdapter(IRunWindow& window, RunLabel label) : window(window), label(label) {}
    void SetCaption(const std::u16string& c) override { window.SetCaption(label, caption = c); }
    std::u16string Caption() const override { return caption; }
    void SetVisible(bool v) override { window.SetLabelVisible(label, visible = v); }
    bool Visible() const override { return visible; }
    int Tag() const override { return tag; }
    void SetTag(int t) override { window.SetStatusIndex(tag = t); }

private:
    IRunWindow& window;
    RunLabel label;
    std::u16string caption;
    bool visible = false;
    int tag = 0;
};

class BarAdapter : public platform::IProgressBar
{
public:
    BarAdapter(IRunWindow& window, RunBar bar) : window(window), bar(bar) {}
    int64_t Position() const override { return position; }
    int64_t Max() const override { return window.BarMax(bar); }
    void SetPosition(int64_t p) override { window.SetBarPosition(bar, position = p); }
    void SetMax(int64_t m) override { window.SetBarMax(bar, m); }

private:
    IRunWindow& window;
    RunBar bar;
    int64_t position = 0;
};

// Start and Full check change together: the first of the pair carries the change.
class ButtonAdapter : public platform::IButton
{
public:
    ButtonAdapter(IRunWindow& window, bool carries) : window(window), carries(carries) {}
    void SetEnabled(bool e) override
    {
        enabled = e;
        if (carries)
            window.SetButtonsEnabled(e);
    }
    bool Enabled() const override { return enabled; }

private:
    IRunWindow& window;
    bool carries;
    bool enabled = false;
};

class TaskbarAdapter : public platform::ITaskbarList3
{
public:
    explicit TaskbarAdapter(IRunWindow& window) : window(window) {}
    void SetProgressValue(uint64_t completed, uint64_t total) override { window.SetTaskbarValue(completed, total); }
    void SetProgressState(platform::TBPFLAG state) override
    {
        window.SetTaskbarState(state == platform::TBPF_NOPROGRESS ? TaskbarState::NoProgress : TaskbarState::Normal);
    }

private:
    IRunWindow& window;
};

struct Adapters
{
    explicit Adapters(IRunWindow& w)
        : status(w, RunLabel::Status), transfer(w, RunLabel::Transfer), speed(w, RunLabel::Speed),
          file(w, RunBar::File), total(w, RunBar::Total), start(w, true), check(w, false), taskbar(w)
    {
    }
    LabelAdapter status;
    LabelAdapter transfer;
    LabelAdapter speed;
    BarAdapter file;
    BarAdapter total;
    ButtonAdapter start;
    ButtonAdapter check;
    TaskbarAdapter taskbar;
    platform::ITaskbarList3* taskbarField = &taskbar;
};

DownloadSettings OldSettings(Adapters& a, const std::u16string& address, const std::u16string& gamePath, bool fullCheck,
                             IRunWindow& window)
{
    DownloadSettings s;
    s.address = address;
    s.gamePath = gamePath;
    s.fullCheck = fullCheck;
    s.statusLabel = &a.status;
    s.transferLabel = &a.transfer;
    s.speedLabel = &a.speed;
    s.fileBar = &a.file;
    s.totalBar = &a.total;
    s.startButton = &a.start;
    s.checkButton = &a.check;
    // The strings are read on the update thread; the window's own list guards itself.
    s.strings = &dynamic_cast<TFormRunWindow&>(window).Strings();
    return s;
}

// The adapters are a base so that they outlive the run, which the thread's destructor waits for.
class ShimmedRun : private Adapters, public TDownloaderThread
{
public:
    ShimmedRun(const std::u16string& address, const std::u16string& gamePath, bool fullCheck, IRunWindow& window,
               double* savedTimestamp)
        : Adapters(window), TDownloaderThread(true, OldSettings(*this, address, gamePath, fullCheck, window),
                                              &taskbarField, savedTimestamp)
    {
    }
};

} // namespace

std::unique_ptr<platform::TThread> NewUpdateRun(const std::u16string& address, const std::u16string& gamePath,
                                                bool fullCheck, IRunWindow& window, double* savedTimestamp)
{
    return std::make_unique<ShimmedRun>(address, gamePath, fullCheck, window, savedTimestamp);
}

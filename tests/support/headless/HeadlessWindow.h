#pragma once
// The window of an update run that has no screen, shared by the test suite, the benchmark driver,
// the fuzz targets and the self-replacement test program. It keeps what a window would show, can
// report every change as an event ("status.caption=...", "total.max=5", "taskbar.value=3/10") to
// a recorder, and holds the first language's strings from assets/strings.txt. Its values are
// changed on the GUI thread; read them once the run is over.
#include "DownloadSettings.h"
#include "RunWindow.h"
#include "platform/StringList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HeadlessWindow : public IRunWindow
{
public:
    struct Label
    {
        std::u16string caption;
        bool visible = false;
        int tag = 0; // the status index, on the status label
    };
    struct Bar
    {
        int64_t position = 0;
        int64_t max = 100;
    };
    struct Button
    {
        bool enabled = true;
    };
    using Recorder = std::function<void(const std::string& event)>;

    HeadlessWindow();
    explicit HeadlessWindow(Recorder recorder);

    // The settings of a run shown in this window.
    DownloadSettings RunSettings(std::u16string address, bool fullCheck = false, std::u16string gamePath = u"game.exe");

    void SetStatusIndex(int index) override;
    void SetCaption(RunLabel label, const std::u16string& text) override;
    void SetLabelVisible(RunLabel label, bool visible) override;
    void SetBarPosition(RunBar bar, int64_t position) override;
    void SetBarMax(RunBar bar, int64_t max) override;
    int64_t BarMax(RunBar bar) const override;
    void SetButtonsEnabled(bool enabled) override;
    void SetTaskbarState(TaskbarState state) override;
    void SetTaskbarValue(uint64_t completed, uint64_t total) override;
    std::u16string LangString(int n) const override;

    Label status, transfer, speed;
    Bar fileBar, totalBar;
    Button start, check;
    bool hasTaskbar = true; // false: a desktop without a taskbar progress
    platform::TStringList strings;
    platform::TStringList notices; // from kNoticeStrings on

private:
    Label& Of(RunLabel label);
    Bar& Of(RunBar bar);
    template <typename MakeEvent>
    void Record(MakeEvent makeEvent) const;
    Recorder recorder;
};

// The first language's strings from base (0 to 12 by default; kNoticeStrings for the notices) to
// the first missing one, as the launcher carries them.
std::vector<std::u16string> EnglishStrings(uint32_t base = 0);

#pragma once
// The run's window over a layer's controls: what an update run shows goes to lblStatus,
// downloadStatus, speedStatus, the two bars, Start and Full check and the layer's taskbar
// progress, and its strings are the layer's active language. Written once for every host.
// GUI thread, except LangString (any thread: the string list guards itself).
#include "FormHost.h"
#include "engine/RunWindow.h"
#include "platform/StringList.h"

#include <memory>

class TFormRunWindow : public IRunWindow
{
public:
    // The taskbar field may be empty now and filled later; it is read at every call. notices are
    // the active language's strings from kNoticeStrings on.
    TFormRunWindow(IFormHost& host, platform::TStringList& strings, const platform::TStringList& notices,
                   const std::unique_ptr<ITaskbar>& taskbar)
        : host(host), strings(strings), notices(notices), taskbar(taskbar)
    {
    }
    platform::TStringList& Strings() const { return strings; }

    void SetStatusIndex(int index) override;
    void SetCaption(RunLabel label, const std::u16string& text) override;
    void SetLabelVisible(RunLabel label, bool visible) override;
    void SetBarPosition(RunBar bar, int64_t position) override;
    void SetBarMax(RunBar bar, int64_t max) override;
    int64_t BarMax(RunBar bar) const override;
    void SetButtonsEnabled(bool enabled) override;
    void SetTaskbarState(TaskbarState state) override;
    void SetTaskbarValue(uint64_t completed, uint64_t total) override;
    void BeginFrame() override;
    void EndFrame() override;
    std::u16string LangString(int n) const override;

private:
    ILabelView& Label(RunLabel label) const;
    TALProgressBar& Bar(RunBar bar) const;

    IFormHost& host;
    platform::TStringList& strings;
    const platform::TStringList& notices;
    const std::unique_ptr<ITaskbar>& taskbar;
};

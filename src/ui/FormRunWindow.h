#pragma once
// The run's window over a layer's controls: what an update run shows goes to lblStatus,
// downloadStatus, speedStatus, the two bars, Start and Full check and the layer's taskbar
// progress. Written once for every host. GUI thread, except LangString (any thread).
#include "engine/RunWindow.h"

class TMainForm;
class ILabelView;
class TALProgressBar;

class TFormRunWindow : public IRunWindow
{
public:
    explicit TFormRunWindow(TMainForm& form) : form(form) {}
    TMainForm& Form() const { return form; }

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

private:
    ILabelView& Label(RunLabel label) const;
    TALProgressBar& Bar(RunBar bar) const;

    TMainForm& form;
};

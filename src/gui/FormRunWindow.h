#pragma once
// The front layer as an update run sees it: its status labels, bars, buttons, taskbar progress
// and language strings. GUI thread, but for LangString.
#include "engine/RunWindow.h"

class TMainForm;

class FormRunWindow : public IRunWindow
{
public:
    explicit FormRunWindow(TMainForm& form) : form(form) {}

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
    TMainForm& form;
};

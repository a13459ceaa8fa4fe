/*
 * Turns the update run's window calls into changes to the layout's labels, bars and buttons and to
 * the taskbar. Label and Bar look the control up through the host on each call, so these calls
 * must come before the host frees its controls. BeginFrame and EndFrame bracket a group of bar
 * changes.
 */
#include "FormRunWindow.h"

ILabelView& TFormRunWindow::Label(RunLabel label) const
{
    const FormControls& c = host.Controls();
    switch (label) {
    case RunLabel::Transfer:
        return *c.downloadStatus;
    case RunLabel::Speed:
        return *c.speedStatus;
    case RunLabel::Status:
        break;
    }
    // Status ends up here, as would a value outside the enum, so a reference is always returned.
    return *c.lblStatus;
}

TALProgressBar& TFormRunWindow::Bar(RunBar bar) const
{
    return bar == RunBar::File ? *host.Controls().file_progress : *host.Controls().total_progress;
}

void TFormRunWindow::SetStatusIndex(int index)
{
    host.Controls().lblStatus->SetTag(index);
}

void TFormRunWindow::SetCaption(RunLabel label, const std::u16string& text)
{
    Label(label).SetCaption(text);
}

void TFormRunWindow::SetLabelVisible(RunLabel label, bool visible)
{
    Label(label).SetVisible(visible);
}

void TFormRunWindow::SetBarPosition(RunBar bar, int64_t position)
{
    Bar(bar).SetPosition(position);
}

void TFormRunWindow::SetBarMax(RunBar bar, int64_t max)
{
    Bar(bar).SetMax(max);
}

int64_t TFormRunWindow::BarMax(RunBar bar) const
{
    return Bar(bar).Max();
}

void TFormRunWindow::SetButtonsEnabled(bool enabled)
{
    host.Controls().StartBtn->SetEnabled(enabled);
    host.Controls().FullCheckBtn->SetEnabled(enabled);
}

void TFormRunWindow::SetTaskbarState(TaskbarState state)
{
    // The taskbar may be null; the call is then dropped.
    if (taskbar)
        taskbar->SetProgressState(state);
}

void TFormRunWindow::SetTaskbarValue(uint64_t completed, uint64_t total)
{
    if (taskbar)
        taskbar->SetProgressValue(completed, total);
}

void TFormRunWindow::BeginFrame()
{
    Bar(RunBar::File).HoldPaints();
    Bar(RunBar::Total).HoldPaints();
}

void TFormRunWindow::EndFrame()
{
    Bar(RunBar::File).ReleasePaints();
    Bar(RunBar::Total).ReleasePaints();
}

std::u16string TFormRunWindow::LangString(int n) const
{
    // One numbering covers two tables: numbers from kNoticeStrings on belong to notices, where
    // kNoticeStrings itself becomes 0.
    return n < kNoticeStrings ? strings.Get(n) : notices.Find(n - kNoticeStrings);
}

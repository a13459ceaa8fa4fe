#include "FormRunWindow.h"

#include "MainWnd.h"

ILabelView& TFormRunWindow::Label(RunLabel label) const
{
    switch (label) {
    case RunLabel::Transfer:
        return form.downloadStatus();
    case RunLabel::Speed:
        return form.speedStatus();
    case RunLabel::Status:
        break;
    }
    return form.lblStatus();
}

TALProgressBar& TFormRunWindow::Bar(RunBar bar) const
{
    return bar == RunBar::File ? form.file_progress() : form.total_progress();
}

void TFormRunWindow::SetStatusIndex(int index)
{
    form.lblStatus().SetTag(index);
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
    form.StartBtn().SetEnabled(enabled);
    form.FullCheckBtn().SetEnabled(enabled);
}

void TFormRunWindow::SetTaskbarState(TaskbarState state)
{
    if (form.taskbar)
        form.taskbar->SetProgressState(state);
}

void TFormRunWindow::SetTaskbarValue(uint64_t completed, uint64_t total)
{
    if (form.taskbar)
        form.taskbar->SetProgressValue(completed, total);
}

std::u16string TFormRunWindow::LangString(int n) const
{
    return form.langStrings.Get(n);
}

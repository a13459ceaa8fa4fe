/*
 * Forwards what an update run reports to the widgets of a TMainForm. Two helpers turn a RunLabel
 * or RunBar into the form's widget, and the methods act on what they return. It keeps only a
 * reference to the form, so the form must outlive it.
 */
#include "FormRunWindow.h"

#include "ALProgressBar.h"
#include "ImgBtn.h"
#include "Label.h"
#include "MainWnd.h"

namespace {

TLabel* LabelOf(TMainForm& form, RunLabel label)
{
    switch (label) {
    case RunLabel::Status:
        return form.lblStatus();
    case RunLabel::Transfer:
        return form.downloadStatus();
    // A value other than Status and Transfer lands on the speed label, so the helper returns a
    // label for whatever it is given.
    default:
        return form.speedStatus();
    }
}

TALProgressBar* BarOf(const TMainForm& form, RunBar bar)
{
    return bar == RunBar::File ? form.file_progress() : form.total_progress();
}

} // namespace

void FormRunWindow::SetStatusIndex(int index)
{
    form.lblStatus()->SetTag(index);
}

void FormRunWindow::SetCaption(RunLabel label, const std::u16string& text)
{
    LabelOf(form, label)->SetCaption(text);
}

void FormRunWindow::SetLabelVisible(RunLabel label, bool visible)
{
    LabelOf(form, label)->SetVisible(visible);
}

void FormRunWindow::SetBarPosition(RunBar bar, int64_t position)
{
    BarOf(form, bar)->SetPosition(position);
}

void FormRunWindow::SetBarMax(RunBar bar, int64_t max)
{
    BarOf(form, bar)->SetMax(max);
}

int64_t FormRunWindow::BarMax(RunBar bar) const
{
    return BarOf(form, bar)->Max();
}

void FormRunWindow::SetButtonsEnabled(bool enabled)
{
    form.StartBtn()->SetEnabled(enabled);
    form.FullCheckBtn()->SetEnabled(enabled);
}

// The form's taskbar pointer is null when there is no taskbar progress, and the call then does
// nothing. A state other than Normal hides the progress.
void FormRunWindow::SetTaskbarState(TaskbarState state)
{
    if (form.taskbar)
        form.taskbar->SetProgressState(state == TaskbarState::Normal ? platform::TBPF_NORMAL
                                                                     : platform::TBPF_NOPROGRESS);
}

void FormRunWindow::SetTaskbarValue(uint64_t completed, uint64_t total)
{
    if (form.taskbar)
        form.taskbar->SetProgressValue(completed, total);
}

std::u16string FormRunWindow::LangString(int n) const
{
    return form.langStrings.Get(n);
}

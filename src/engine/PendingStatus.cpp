#include "PendingStatus.h"

#include "DownloaderThread.h"
#include "platform/StringList.h"

PendingStatus& PendingStatus::SetFilePosition(int64_t v)
{
    filePosition = v;
    filePositionChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetFileMax(int64_t v)
{
    fileMax = v;
    fileMaxChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetTotalPosition(int64_t v)
{
    totalPosition = v;
    totalPositionChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetTotalMax(int64_t v)
{
    totalMax = v;
    totalMaxChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetStatusText(std::u16string s)
{
    statusText = std::move(s);
    statusTextChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetTransferText(std::u16string s)
{
    transferText = std::move(s);
    transferTextChanged = true;
    return *this;
}

PendingStatus& PendingStatus::SetSpeedText(std::u16string s)
{
    speedText = std::move(s);
    speedTextChanged = true;
    return *this;
}

void ApplyStatus(TDownloaderThread* thread)
{
    PendingStatus& s = thread->status;
    const DownloadSettings& p = thread->params;
    if (s.filePositionChanged) {
        p.fileBar->SetPosition(s.filePosition);
        s.filePositionChanged = false;
    }
    if (s.fileMaxChanged) {
        p.fileBar->SetMax(s.fileMax);
        s.fileMaxChanged = false;
    }
    if (s.totalPositionChanged) {
        p.totalBar->SetPosition(s.totalPosition);
        // The taskbar gets the bar's values as they stand: the maximum is still the old one here.
        if (thread->taskbar && *thread->taskbar)
            (*thread->taskbar)
                ->SetProgressValue(static_cast<uint64_t>(p.totalBar->Position()), static_cast<uint64_t>(p.totalBar->Max()));
        s.totalPositionChanged = false;
    }
    if (s.totalMaxChanged) {
        p.totalBar->SetMax(s.totalMax);
        s.totalMaxChanged = false;
    }
    if (s.statusTextChanged) {
        p.statusLabel->SetCaption(s.statusText);
        s.statusTextChanged = false;
    }
    if (s.transferTextChanged) {
        p.transferLabel->SetCaption(s.transferText);
        s.transferTextChanged = false;
    }
    if (s.speedTextChanged) {
        p.speedLabel->SetCaption(s.speedText);
        s.speedTextChanged = false;
    }
}

void ApplyButtons(TDownloaderThread* thread)
{
    thread->params.startButton->SetEnabled(thread->finished);
    thread->params.checkButton->SetEnabled(thread->finished);
}

std::u16string LangString(const platform::TStringList* strings, int n)
{
    return strings->Get(n);
}

std::u16string StatusText(const std::u16string& templateText, const std::u16string& argument)
{
    const size_t mark = templateText.find(u"%s");
    if (mark == std::u16string::npos)
        return templateText + argument;
    return templateText.substr(0, mark) + argument + templateText.substr(mark + 2);
}

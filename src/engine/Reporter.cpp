#include "Reporter.h"

#include "StatusTexts.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/MessageBox.h"

RunReporter::RunReporter(IRunWindow& window)
    : window(window), tickFrequency(platform::QueryPerformanceFrequency())
{
}

void RunReporter::Apply()
{
    platform::Synchronize([this] {
        ApplyStatus(status, window);
        totalMaxShown = window.BarMax(RunBar::Total);
    });
}

void RunReporter::SetStatus(int index, const std::u16string& argument)
{
    SetStatusIndex(index);
    status.SetStatusText(index < 0 ? StatusText(LangString(-index), argument) : LangString(index));
}

void RunReporter::SetStatusIndex(int index)
{
    platform::Synchronize([this, index] { window.SetStatusIndex(index); });
}

void RunReporter::Fail(const std::optional<std::u16string>& message)
{
    SetStatusIndex(3);
    if (message)
        platform::ShowMessage(*message, kUnableToDownload, platform::MsgIcon::Error);
    status.SetStatusText(LangString(3));
    Apply();
}

void RunReporter::SetTransferLabelsVisible(bool visible)
{
    platform::Synchronize([this, visible] {
        window.SetLabelVisible(RunLabel::Transfer, visible);
        window.SetLabelVisible(RunLabel::Speed, visible);
    });
}

void RunReporter::SetSpeedLabelVisible(bool visible)
{
    platform::Synchronize([this, visible] { window.SetLabelVisible(RunLabel::Speed, visible); });
}

void RunReporter::SetButtonsEnabled(bool enabled)
{
    platform::Synchronize([this, enabled] { ApplyButtons(window, enabled); });
}

void RunReporter::SetTaskbarState(TaskbarState state)
{
    platform::Synchronize([this, state] { window.SetTaskbarState(state); });
}

std::u16string RunReporter::LangString(int n) const
{
    return window.LangString(n);
}

void RunReporter::StartSampling(int64_t received, double secondsAgo)
{
    sampleTime = platform::QueryPerformanceCounter() - static_cast<int64_t>(secondsAgo * double(tickFrequency));
    receivedAtSample = received;
}

void RunReporter::ManifestProgress(int64_t received)
{
    status.SetTransferText(ManifestTransferText(received, totalMaxShown));
    status.SetFilePosition(received).SetTotalPosition(received);
    const int64_t now = platform::QueryPerformanceCounter();
    const double seconds = double(now - sampleTime) / double(tickFrequency);
    status.SetSpeedText(SpeedText(seconds > 0 ? received / seconds : 0));
    Apply();
}

void RunReporter::TransferProgress(int64_t received, int64_t toFetch, int64_t fileReceived)
{
    status.SetFilePosition(fileReceived).SetTotalPosition(received);
    status.SetTransferText(TransferText(received, toFetch));
    const int64_t now = platform::QueryPerformanceCounter();
    if (now - sampleTime > tickFrequency) {
        const double seconds = double(now - sampleTime) / double(tickFrequency);
        status.SetSpeedText(SpeedText(double(received - receivedAtSample) / seconds));
        sampleTime = now;
        receivedAtSample = received;
    }
    Apply();
}

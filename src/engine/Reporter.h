#pragma once
// What an update run shows, in one place: the status line (its index and text together), the
// failure path every step shares, the transfer and speed lines, the bars, the buttons and the
// taskbar. Used on the update thread; it reaches the window through Synchronize, so the window is
// touched on the GUI thread only.
#include "PendingStatus.h"
#include "RunWindow.h"

#include <cstdint>
#include <optional>
#include <string>

// The caption of every box that tells of a failed transfer.
inline constexpr char16_t kUnableToDownload[] = u"Unable to download...";

class RunReporter
{
public:
    explicit RunReporter(IRunWindow& window);

    IRunWindow& Window() const { return window; }
    // The changes collected for the next Apply.
    PendingStatus& Pending() { return status; }
    // Shows what was collected, and waits until it is on the screen.
    void Apply();

    // The status index at once, and its line for the next Apply: string n for n > 0, string -n
    // with the argument for n < 0.
    void SetStatus(int index, const std::u16string& argument = {});
    // The index alone, at once.
    void SetStatusIndex(int index);
    // The failure path: status 3, then the message box (caption "Unable to download..."), then the
    // line. Without a message, only the status.
    void Fail(const std::optional<std::u16string>& message);

    void SetTransferLabelsVisible(bool visible);
    void SetSpeedLabelVisible(bool visible);
    void SetButtonsEnabled(bool enabled);
    void SetTaskbarState(TaskbarState state);
    std::u16string LangString(int n) const;

    // Speed sampling from received bytes, taken now (or secondsAgo).
    void StartSampling(int64_t received = 0, double secondsAgo = 0);
    // While the manifest arrives: its size against the whole-run bar's maximum, the speed over the
    // whole transfer.
    void ManifestProgress(int64_t received);
    // While objects arrive: the bars, the transfer line, and the speed once a second.
    void TransferProgress(int64_t received, int64_t toFetch, int64_t fileReceived);

private:
    IRunWindow& window;
    PendingStatus status;
    int64_t totalMaxShown = 0; // the whole-run bar's maximum as of the last Apply
    int64_t tickFrequency;
    int64_t sampleTime = 0;
    int64_t receivedAtSample = 0;
};

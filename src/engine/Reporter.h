#pragma once
// What an update run shows, in one place: the status line (its index and text together), the
// failure path every step shares, the transfer and speed lines, the bars, the buttons and the
// taskbar. Used on the update thread; SetCheckPosition also on the checker threads.
//
// The run does not wait for its window. Changes collected in Pending() are merged into one record
// that the GUI thread shows at most once per display frame: a value overwritten within a frame is
// never drawn, the last one always is, and status lines keep their order. The other calls are
// queued behind that record. Wait() is the one blocking call: it returns once everything reported
// so far is on the window.
#include "PendingStatus.h"
#include "RunWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The caption of every box that tells of a failed transfer.
inline constexpr char16_t kUnableToDownload[] = u"Unable to download...";

class RunReporter
{
public:
    // On the window's thread.
    explicit RunReporter(IRunWindow& window);
    // Anything still queued for the window is dropped: the window may go with the run.
    ~RunReporter();
    RunReporter(const RunReporter&) = delete;
    RunReporter& operator=(const RunReporter&) = delete;

    IRunWindow& Window() const { return window; }
    // The changes collected for the next Apply.
    PendingStatus& Pending() { return status; }
    // Hands what was collected to the window, for its next frame.
    void Apply();
    // Returns once everything reported so far has been shown.
    void Wait();
    // Checker threads, under their shared lock: the whole-run bar at the entry taken last.
    void SetCheckPosition(int64_t position);

    // The status index, and its line for the next Apply: string n for n > 0, string -n with the
    // argument for n < 0.
    void SetStatus(int index, const std::u16string& argument = {});
    // The index alone.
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

    // The record shared with the GUI thread's queued calls (Reporter.cpp).
    struct Frame;

private:
    // Queues fn behind the record; fn runs on the GUI thread after the record was shown.
    void Then(std::function<void(IRunWindow&)> fn);
    // The whole-run bar's maximum as the window has it, or will have it once Apply's record shows.
    int64_t TotalMaxShown() const;

    IRunWindow& window;
    PendingStatus status;
    std::shared_ptr<Frame> frame;
    int64_t tickFrequency;
    int64_t sampleTime = 0;
    int64_t receivedAtSample = 0;
};

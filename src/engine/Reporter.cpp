#include "Reporter.h"

#include "StatusTexts.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/MessageBox.h"

#include <chrono>
#include <limits>
#include <functional>
#include <utility>
#include <mutex>

namespace {

// About 60 frames a second: faster than a player can read, far slower than chunks arrive.
constexpr int64_t kFrameMicroseconds = 16'667;

int64_t NowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

namespace {

// A frame's changes reach the window between its BeginFrame and EndFrame, whatever happens.
struct FrameScope
{
    explicit FrameScope(IRunWindow& window) : window(window) { window.BeginFrame(); }
    ~FrameScope() { window.EndFrame(); }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    IRunWindow& window;
};

} // namespace

struct RunReporter::Frame
{
    explicit Frame(IRunWindow& window) : window(window) {}

    // Update thread (and checker threads for the check position). Returns whether a Show needs
    // posting, and after how many milliseconds.
    bool Claim(int& delayMilliseconds)
    {
        if (posted || gone)
            return false;
        posted = true;
        const int64_t wait = lastShown + kFrameMicroseconds - NowMicroseconds();
        delayMilliseconds = wait > 0 ? static_cast<int>((wait + 999) / 1000) : 0;
        return true;
    }

    // GUI thread: shows the record: the status index first (a language switch composes the line
    // from it), then the members in ApplyStatus's order, then the checkers' position.
    void Show()
    {
        PendingStatus taken;
        std::optional<int> index;
        std::optional<int64_t> check;
        {
            std::lock_guard guard(lock);
            posted = false;
            if (gone)
                return;
            lastShown = NowMicroseconds();
            taken = std::move(merged);
            merged = PendingStatus();
            index = std::exchange(statusIndex, std::nullopt);
            check = std::exchange(checkPosition, std::nullopt);
        }
        {
            const FrameScope scope(window);
            if (index)
                window.SetStatusIndex(*index);
            ApplyStatus(taken, window);
            if (check)
                window.SetBarPosition(RunBar::Total, *check);
        }
        std::lock_guard guard(lock);
        if (!merged.totalMaxChanged)
            totalMax = window.BarMax(RunBar::Total);
    }

    IRunWindow& window;
    std::mutex lock;
    PendingStatus merged; // collected, not shown yet
    std::optional<int> statusIndex;
    std::optional<int64_t> checkPosition;
    int64_t totalMax = 0; // the whole-run bar's maximum as last shown, or as merged since
    bool posted = false;  // a Show is on its way
    bool gone = false;    // the reporter has ended: the window may be gone too
    int64_t lastShown = std::numeric_limits<int64_t>::min() / 2;
};

namespace {

// Makes a change to the record under its lock, and sees that a Show is on its way.
template <class Change>
void Record(const std::shared_ptr<RunReporter::Frame>& frame, Change change)
{
    int delay = 0;
    {
        std::lock_guard guard(frame->lock);
        change(*frame);
        if (!frame->Claim(delay))
            return;
    }
    auto show = [frame] { frame->Show(); };
    if (delay > 0)
        platform::QueueAfter(delay, std::move(show));
    else
        platform::Queue(std::move(show));
}

} // namespace

RunReporter::RunReporter(IRunWindow& window)
    : window(window), frame(std::make_shared<Frame>(window)), tickFrequency(platform::QueryPerformanceFrequency())
{
    // Made on the window's thread, before the run: the run need not wait for the window to know it.
    frame->totalMax = window.BarMax(RunBar::Total);
}

RunReporter::~RunReporter()
{
    std::lock_guard guard(frame->lock);
    frame->gone = true;
}

void RunReporter::Apply()
{
    Record(frame, [this](Frame& f) {
        if (status.totalMaxChanged)
            f.totalMax = status.totalMax;
        // The run's own position supersedes the checkers' older one.
        if (status.totalPositionChanged)
            f.checkPosition.reset();
        MergeStatus(status, f.merged);
    });
}

int64_t RunReporter::TotalMaxShown() const
{
    std::lock_guard guard(frame->lock);
    return frame->totalMax;
}

void RunReporter::Wait()
{
    Apply();
    platform::Synchronize([f = frame] { f->Show(); });
}

void RunReporter::SetCheckPosition(int64_t position)
{
    Record(frame, [position](Frame& f) { f.checkPosition = position; });
}

void RunReporter::Then(std::function<void(IRunWindow&)> fn)
{
    Apply();
    // Shown now rather than at the frame: what follows must find the record on the window.
    platform::Queue([f = frame, fn = std::move(fn)] {
        f->Show();
        std::unique_lock guard(f->lock);
        if (f->gone)
            return;
        guard.unlock();
        fn(f->window);
    });
}

void RunReporter::SetStatus(int index, const std::u16string& argument)
{
    SetStatusIndex(index);
    status.SetStatusText(index < 0 ? StatusText(LangString(-index), argument) : LangString(index));
}

void RunReporter::SetStatusIndex(int index)
{
    Record(frame, [index](Frame& f) { f.statusIndex = index; });
}

void RunReporter::Fail(const std::optional<std::u16string>& message)
{
    SetStatusIndex(3);
    if (message) {
        // The box finds the window as the run left it.
        Then([](IRunWindow&) {});
        platform::ShowMessage(*message, kUnableToDownload, platform::MsgIcon::Error);
    }
    status.SetStatusText(LangString(3));
    Apply();
}

void RunReporter::SetTransferLabelsVisible(bool visible)
{
    Then([visible](IRunWindow& w) {
        w.SetLabelVisible(RunLabel::Transfer, visible);
        w.SetLabelVisible(RunLabel::Speed, visible);
    });
}

void RunReporter::SetSpeedLabelVisible(bool visible)
{
    Then([visible](IRunWindow& w) { w.SetLabelVisible(RunLabel::Speed, visible); });
}

void RunReporter::SetButtonsEnabled(bool enabled)
{
    Then([enabled](IRunWindow& w) { ApplyButtons(w, enabled); });
}

void RunReporter::SetTaskbarState(TaskbarState state)
{
    Then([state](IRunWindow& w) { w.SetTaskbarState(state); });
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
    status.SetTransferText(ManifestTransferText(received, TotalMaxShown()));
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

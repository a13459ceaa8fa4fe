/*
 * Checks how the figures and texts of a run reach the window. A PendingStatus collects new values,
 * and ApplyStatus shows those that were set, on the GUI thread, and clears them. RunReporter does
 * the same for a running download without making it wait, so tests call its Wait before they read
 * what was drawn. The rig logs changes to the window as lines such as "file.position=4", and most
 * checks compare that log. Further tests cover the buttons, the speed text and the address check
 * in the downloader's constructor.
 */
#include "DownloaderThread.h"
#include "StatusTexts.h"
#include "platform/Text.h"
#include "support/EngineRig.h"

#include <gtest/gtest.h>

using Events = std::vector<std::string>;

class StatusReport : public ::testing::Test
{
protected:
    EngineRig h;
    PendingStatus status;

    // Returns the events of this one call: the log is emptied first, and Synchronize comes back
    // only after ApplyStatus has run.
    Events Apply()
    {
        h.log.Clear();
        h.gui.Synchronize([this] { ApplyStatus(status, h.window); });
        return h.log.Events();
    }
};

TEST_F(StatusReport, AppliesMembersInFixedOrderWithTaskbarSeeingTheOldMaximum)
{
    // Differs from the 200 set below, so the taskbar event shows which maximum was in force when
    // it was sent.
    h.totalBar.max = 50;
    status.SetSpeedText(u"3 KB/s")
        .SetTransferText(u"t")
        .SetStatusText(u"s")
        .SetTotalMax(200)
        .SetTotalPosition(7)
        .SetFileMax(10)
        .SetFilePosition(4);
    // The calls above were made in nearly the reverse order; the order shown does not depend on
    // them. The position goes out before total.max, hence 7/50 and not 7/200.
    EXPECT_EQ(Apply(), (Events{"file.position=4", "file.max=10", "total.position=7", "taskbar.value=7/50", "total.max=200",
                               "status.caption=s", "transfer.caption=t", "speed.caption=3 KB/s"}));
    EXPECT_TRUE(Apply().empty()) << "every flag is cleared once shown";
}

TEST_F(StatusReport, ChangesOnlyWhatWasSet)
{
    status.SetSpeedText(u"1 B/s");
    EXPECT_EQ(Apply(), (Events{"speed.caption=1 B/s"}));
}

TEST_F(StatusReport, NoTaskbarMeansOnlyTheBar)
{
    h.window.hasTaskbar = false;
    status.SetTotalPosition(3);
    EXPECT_EQ(Apply(), (Events{"total.position=3"}));
}

// A window busy for a while (painting, a modal loop): the run goes on without it, and once free the
// window shows the latest values in one go; a line overwritten meanwhile is never drawn.
TEST_F(StatusReport, TheRunNeverWaitsForABusyWindowWhichThenShowsTheLatestValues)
{
    RunReporter& report = h.Report();
    h.window.hasTaskbar = false;
    // Both maxima are drawn before the log is cleared, so that they do not mix with the events
    // checked below.
    report.Pending().SetFileMax(1000).SetTotalMax(10000);
    report.Wait();
    h.log.Clear();
    {
        // The GUI thread stays occupied until this block ends. If a report below waited for the
        // window, the test would hang here.
        auto busy = h.gui.Hold();
        for (int i = 1; i <= 1000; ++i) {
            report.TransferProgress(i * 10, 10000, i);
            if (i % 100 == 0)
                report.SetStatus(-4, u"file " + platform::FromUtf8(std::to_string(i)));
        }
        report.SetCheckPosition(5); // an older position from a checker: the run's own comes later
        report.Pending().SetTotalPosition(10000);
        report.Apply();
        EXPECT_TRUE(h.log.Events().empty());
    }
    report.Wait();
    // A thousand positions were reported, but one event each is left for the total and the file,
    // and one caption for the last of ten lines.
    EXPECT_EQ(h.log.With("total.position="), (Events{"total.position=10000"}));
    EXPECT_EQ(h.log.With("file.position="), (Events{"file.position=1000"}));
    EXPECT_EQ(h.log.With("status.caption="), (Events{"status.caption=" + platform::ToUtf8(StatusText(report.LangString(4), u"file 1000"))}));
    EXPECT_EQ(h.status.tag, -4);
    EXPECT_EQ(h.transfer.caption, TransferText(10000, 10000));
}

// Lines that reach the window between its frames keep their order, and what follows a queued call
// finds everything reported before it already on the window.
TEST_F(StatusReport, LinesKeepTheirOrderAndQueuedCallsFollowTheRecord)
{
    RunReporter& report = h.Report();
    h.log.Clear();
    std::vector<std::string> sent;
    for (int i = 0; i < 200; ++i) {
        const std::string line = "line " + std::to_string(i);
        sent.push_back("status.caption=" + line);
        report.Pending().SetStatusText(platform::FromUtf8(line)).SetFilePosition(i);
        report.Apply();
        // Queues a visibility change after 49, 99, 149 and 199. The value alternates, beginning
        // with true, so no two calls in a row ask for the same state.
        if (i % 50 == 49)
            report.SetSpeedLabelVisible(i % 100 == 49);
    }
    report.Wait();
    const Events shown = h.log.With("status.caption=");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), sent.back());
    // A subsequence of what was sent, in order.
    size_t next = 0;
    // Walks through sent once: lines that were never drawn are skipped, while a line drawn twice
    // or too late drives next to the end and fails.
    for (const std::string& line : shown) {
        while (next < sent.size() && sent[next] != line)
            ++next;
        ASSERT_LT(next, sent.size()) << line << " out of order";
        ++next;
    }
    // Each visibility change comes after the record it followed: positions 49, 99, 149, 199.
    std::vector<int> positionAtChange;
    // No position seen yet; a change that came before any record would keep -1 and fail the
    // comparison below.
    int lastPosition = -1;
    for (const std::string& e : h.log.Events()) {
        // The prefix "file.position=" has 14 characters, so the number starts at index 14.
        if (e.rfind("file.position=", 0) == 0)
            lastPosition = std::stoi(e.substr(14));
        else if (e.rfind("speed.visible=", 0) == 0)
            positionAtChange.push_back(lastPosition);
    }
    ASSERT_EQ(positionAtChange.size(), 4u);
    // At least and not exactly, because the sender does not wait: by the time the change for 49 is
    // drawn, the record may already hold a later position.
    for (size_t k = 0; k < positionAtChange.size(); ++k)
        EXPECT_GE(positionAtChange[k], 49 + 50 * static_cast<int>(k));
}

TEST_F(StatusReport, ButtonsFollowTheFinishedFlag)
{
    h.gui.Synchronize([this] { ApplyButtons(h.window, false); });
    EXPECT_FALSE(h.start.enabled);
    EXPECT_FALSE(h.check.enabled);
    h.gui.Synchronize([this] { ApplyButtons(h.window, true); });
    EXPECT_TRUE(h.start.enabled);
    EXPECT_TRUE(h.check.enabled);
}

TEST(SpeedText, UsesDecimalThresholdsAndRounds)
{
    // The unit is chosen before rounding, so 999.6 reads 1000 B/s and not 1 KB/s, and 999999 reads
    // 1000 KB/s.
    const std::pair<double, std::u16string> cases[] = {
        {0, u"0 B/s"},          {999.4, u"999 B/s"},     {999.6, u"1000 B/s"},     {1000, u"1 KB/s"},
        {999499, u"999 KB/s"},  {999999, u"1000 KB/s"},  {1000000, u"1.0 MB/s"},   {12345678, u"12.3 MB/s"},
    };
    for (const auto& [rate, text] : cases)
        EXPECT_EQ(SpeedText(rate), text) << rate;
}

TEST(DownloaderThread, AddressWithoutTrailingSlashEndsTheProcess)
{
    // This style starts the test program anew for the child instead of only forking, which matters
    // in a process that has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EngineRig h;
    auto construct = [&] {
        platform::SetMessageSink(nullptr); // the box's text goes to standard error
        TDownloaderThread(true, h.Settings(u"http://127.0.0.1:1/game"), &h.savedTimestamp);
    };
    // The text is a regular expression matched against standard error, hence the escaped brackets
    // and question mark.
    EXPECT_EXIT(construct(),
                ::testing::ExitedWithCode(1), "Address is not ending with \"/\"! \\(Did you use Packforge\\?\\)");
    // With the slash the constructor must return normally, in the test process itself.
    TDownloaderThread accepted(true, h.Settings(u"http://127.0.0.1:1/game/"), &h.savedTimestamp);
}

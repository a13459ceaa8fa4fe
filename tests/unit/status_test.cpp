#include "DownloaderThread.h"
#include "StatusTexts.h"
#include "support/EngineRig.h"

#include <gtest/gtest.h>

using Events = std::vector<std::string>;

class StatusReport : public ::testing::Test
{
protected:
    EngineRig h;
    PendingStatus status;

    Events Apply()
    {
        h.log.Clear();
        h.gui.Synchronize([this] { ApplyStatus(status, h.window); });
        return h.log.Events();
    }
};

TEST_F(StatusReport, AppliesMembersInFixedOrderWithTaskbarSeeingTheOldMaximum)
{
    h.totalBar.max = 50;
    status.SetSpeedText(u"3 KB/s")
        .SetTransferText(u"t")
        .SetStatusText(u"s")
        .SetTotalMax(200)
        .SetTotalPosition(7)
        .SetFileMax(10)
        .SetFilePosition(4);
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
    const std::pair<double, std::u16string> cases[] = {
        {0, u"0 B/s"},          {999.4, u"999 B/s"},     {999.6, u"1000 B/s"},     {1000, u"1 KB/s"},
        {999499, u"999 KB/s"},  {999999, u"1000 KB/s"},  {1000000, u"1.0 MB/s"},   {12345678, u"12.3 MB/s"},
    };
    for (const auto& [rate, text] : cases)
        EXPECT_EQ(SpeedText(rate), text) << rate;
}

TEST(DownloaderThread, AddressWithoutTrailingSlashEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EngineRig h;
    auto construct = [&] {
        platform::SetMessageSink(nullptr); // the box's text goes to standard error
        TDownloaderThread(true, h.Settings(u"http://127.0.0.1:1/game"), &h.savedTimestamp);
    };
    EXPECT_EXIT(construct(),
                ::testing::ExitedWithCode(1), "Address is not ending with \"/\"! \\(Did you use Packforge\\?\\)");
    TDownloaderThread accepted(true, h.Settings(u"http://127.0.0.1:1/game/"), &h.savedTimestamp);
}

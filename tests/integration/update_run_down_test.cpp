// An update run against an address where nothing listens.
#include "support/EngineRig.h"

#include <gtest/gtest.h>

TEST(UpdateRun, ServerDownShowsTheFailureAndHandsTheWindowBack)
{
    EngineRig h;
    // Set to the opposite of what is expected at the end, so those checks pass only if the run
    // itself enables the buttons.
    h.start.enabled = h.check.enabled = false;
    ASSERT_TRUE(h.Run("http://127.0.0.1:1/"));

    auto boxes = h.messages.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Unable to download...");
    EXPECT_EQ(boxes[0].icon, platform::MsgIcon::Error);
    EXPECT_NE(boxes[0].text.find("http://127.0.0.1:1/files.xml"), std::string::npos);

    EXPECT_EQ(h.status.tag, 3);
    EXPECT_EQ(h.status.caption, u"Could not update files");
    // A failed run leaves both bars full, at 1 of 1, just as a successful one does.
    EXPECT_EQ(h.fileBar.position, 1);
    EXPECT_EQ(h.fileBar.max, 1);
    EXPECT_EQ(h.totalBar.position, 1);
    EXPECT_EQ(h.totalBar.max, 1);
    EXPECT_FALSE(h.transfer.visible);
    EXPECT_FALSE(h.speed.visible);
    EXPECT_TRUE(h.start.enabled);
    EXPECT_TRUE(h.check.enabled);
    auto taskbar = h.log.With("taskbar.state");
    ASSERT_FALSE(taskbar.empty());
    EXPECT_EQ(taskbar.back(), "taskbar.state=0");
    // The buttons were disabled for the run before they came back.
    auto start = h.log.With("start.enabled");
    // Comparing the whole sequence also catches a button that is switched more than once during
    // the run.
    EXPECT_EQ(start, (std::vector<std::string>{"start.enabled=0", "start.enabled=1"}));
}

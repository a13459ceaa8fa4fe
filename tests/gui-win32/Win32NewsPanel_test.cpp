// The news panel on Win32 under Wine: the system's web browser control embedded in the front
// layer, hidden until a whole page has loaded, its navigation events handed to the window's
// handlers, which may cancel them. Wine has the control but no engine to draw pages with (no
// Gecko here): where the control cannot be made at all, the window goes on without a panel.
#include "Win32NewsPanel.h"
#include "Win32Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

class Win32News : public ::testing::Test, public Win32Window
{
};

} // namespace

TEST_F(Win32News, ThePanelStaysHiddenUntilTheWholePageHasLoaded)
{
    Win32NewsPanel* panel = Front().Browser();
    if (!panel)
        GTEST_SKIP() << "this system has no web browser control";
    EXPECT_FALSE(panel->Visible());
    Front().Form().BrowserDocumentComplete(false);
    EXPECT_FALSE(panel->Visible()) << "an inner frame's end shows nothing";
    Front().Form().BrowserDocumentComplete(true);
    EXPECT_TRUE(panel->Visible());
    EXPECT_TRUE(Front().Form().pageLoaded);
}

TEST_F(Win32News, ANavigationGoesThroughTheHandlerWhichMayCancelIt)
{
    std::vector<std::u16string> asked;
    Win32NewsPanel::Events events;
    events.beforeNavigate = [&](const std::u16string& address, bool& cancel) {
        asked.push_back(address);
        cancel = true;
    };
    auto panel = Win32NewsPanel::Create(Front().Window(), {10, 10, 200, 100}, std::move(events));
    if (!panel)
        GTEST_SKIP() << "this system has no web browser control";
    panel->Navigate(u"about:blank");
    PumpUntil([&] { return !asked.empty(); }, 5s);
    ASSERT_EQ(asked, (std::vector<std::u16string>{u"about:blank"}));
    Pump(200ms);
    EXPECT_NE(panel->Address(), u"about:blank") << "the cancelled navigation went on";
}

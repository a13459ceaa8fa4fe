// The news panel's web view for real: a page from disk loads in it, then a click on a link and a
// script's new window go through the owner's handlers. Only in builds with Qt WebEngine.
#include "NewsPanel.h"

#include "support/OffscreenApp.h"
#include "support/TempTree.h"

#include <QElapsedTimer>
#include <QWebEngineView>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace

TEST(NewsPanelView, ReportsTheLoadedPageAndAsksBeforeLinksAndNewWindows)
{
    TempTree pages({{"news.html", "<html><body><a id=l href='other.html'>more</a>"
                                  "<script>function pop(){ window.open('popup.html'); }</script></body></html>"},
                    {"other.html", "<html><body>other</body></html>"}});
    QWidget window;
    window.resize(400, 100);
    int completed = 0; // whole pages
    int aborted = 0;   // loads that ended without a page (a cancelled navigation ends so)
    std::vector<QUrl> asked;
    int newWindows = 0;
    bool cancelNavigation = false;
    NewsPanel::Events events;
    events.documentComplete = [&](bool ok) { ++(ok ? completed : aborted); };
    events.beforeNavigate = [&](const QUrl& address, bool& cancel) {
        asked.push_back(address);
        cancel = cancelNavigation;
    };
    events.newWindow = [&](bool& cancel) {
        ++newWindows;
        cancel = true;
    };
    auto panel = NewsPanel::Create(&window, QRect(10, 10, 300, 60), events);
    ASSERT_TRUE(panel->Widget());
    EXPECT_FALSE(panel->Visible());
    EXPECT_EQ(panel->Widget()->geometry(), QRect(10, 10, 300, 60));
    window.show();

    const QUrl news = QUrl::fromLocalFile(QString::fromStdString((pages.Path() / "news.html").string()));
    panel->Navigate(news);
    ASSERT_TRUE(WaitUntil([&] { return completed == 1; }));
    EXPECT_EQ(aborted, 0);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), news);
    EXPECT_EQ(panel->Address(), news);

    // From now on the owner cancels: the page stays where it is.
    cancelNavigation = true;
    auto* view = qobject_cast<QWebEngineView*>(panel->Widget());
    view->page()->runJavaScript("document.getElementById('l').click();");
    ASSERT_TRUE(WaitUntil([&] { return asked.size() == 2; }));
    EXPECT_TRUE(asked.back().toString().endsWith("other.html"));
    view->page()->runJavaScript("pop();");
    ASSERT_TRUE(WaitUntil([&] { return newWindows == 1; }));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(panel->Address(), news);
    EXPECT_EQ(completed, 1);
}

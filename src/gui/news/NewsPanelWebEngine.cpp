// The news panel on Qt WebEngine, built as a module of its own (NewsPanelModule.cpp loads it): the
// web engine's libraries make a GL context as the application starts, so the launcher links none
// of them. The page asks the owner before every navigation and every new window; the view reports
// the main frame's end of loading (inner frames do not end a load).
#include "NewsPanel.h"

#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace {

class NewsPage : public QWebEnginePage
{
public:
    NewsPage(const NewsPanel::Events& events, QObject* parent) : QWebEnginePage(parent), events(events) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        bool cancel = false;
        if (events.beforeNavigate)
            events.beforeNavigate(url, cancel);
        return !cancel;
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        bool cancel = false;
        if (events.newWindow)
            events.newWindow(cancel);
        // Nothing here hosts a second page: a new window never opens.
        return nullptr;
    }

private:
    const NewsPanel::Events& events;
};

class WebEngineNewsPanel : public NewsPanel
{
public:
    // The web engine (its processes and most of the launcher's memory) starts with the first view,
    // so the view is made when the panel is first used, not with the window.
    WebEngineNewsPanel(QWidget* parent, const QRect& rect, Events e) : parent(parent), rect(rect), events(std::move(e))
    {
    }
    void Navigate(const QUrl& address) override { View().load(address); }
    QUrl Address() const override { return view ? view->url() : QUrl(); }
    void Show() override { View().show(); }
    void Hide() override
    {
        if (view)
            view->hide();
    }
    bool Visible() const override { return view && !view->isHidden(); }
    void BringToFront() override
    {
        if (view)
            view->raise();
    }
    QWidget* Widget() const override { return &View(); }

private:
    QWebEngineView& View() const
    {
        if (view)
            return *view;
        page = std::make_unique<NewsPage>(events, nullptr);
        view = std::make_unique<QWebEngineView>(parent);
        view->setPage(page.get());
        view->setGeometry(rect);
        view->hide();
        QObject::connect(view.get(), &QWebEngineView::loadFinished, view.get(), [this](bool ok) {
            if (events.documentComplete)
                events.documentComplete(ok);
        });
        return *view;
    }

    QWidget* parent;
    QRect rect;
    Events events;
    // The view goes first: it does not own its page. It is a child of the parent window and is
    // taken out of it when it goes.
    mutable std::unique_ptr<NewsPage> page;
    mutable std::unique_ptr<QWebEngineView> view;
};

} // namespace

// The module's one entry: a hidden panel inside parent at rect; the caller owns it.
extern "C" Q_DECL_EXPORT NewsPanel* LauncherCreateNewsPanel(QWidget* parent, const QRect& rect, NewsPanel::Events* events)
{
    return std::make_unique<WebEngineNewsPanel>(parent, rect, std::move(*events)).release();
}

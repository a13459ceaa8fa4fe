// The news panel on Qt WebEngine. The page asks the owner before every navigation and every new
// window; the view reports the main frame's end of loading (inner frames do not end a load).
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
    WebEngineNewsPanel(QWidget* parent, const QRect& rect, Events e) : events(std::move(e))
    {
        page = std::make_unique<NewsPage>(events, nullptr);
        view = std::make_unique<QWebEngineView>(parent);
        view->setPage(page.get());
        view->setGeometry(rect);
        view->hide();
        QObject::connect(view.get(), &QWebEngineView::loadFinished, view.get(), [this](bool ok) {
            if (events.documentComplete)
                events.documentComplete(ok);
        });
    }
    void Navigate(const QUrl& address) override { view->load(address); }
    QUrl Address() const override { return view->url(); }
    void Show() override { view->show(); }
    void Hide() override { view->hide(); }
    bool Visible() const override { return !view->isHidden(); }
    void BringToFront() override { view->raise(); }
    QWidget* Widget() const override { return view.get(); }

private:
    Events events;
    // The view goes first: it does not own its page. It is a child of the parent window and is
    // taken out of it when it goes.
    std::unique_ptr<NewsPage> page;
    std::unique_ptr<QWebEngineView> view;
};

} // namespace

std::unique_ptr<NewsPanel> NewsPanel::Create(QWidget* parent, const QRect& rect, Events events)
{
    return std::make_unique<WebEngineNewsPanel>(parent, rect, std::move(events));
}

// The news panel of a build with Qt WebEngine: a stand-in until the panel is first used, then the
// web view from the news module, loaded at that moment. The module travels inside the executable,
// so a publisher's copy of the launcher has it too. Without it the panel stays empty, as without
// WebEngine.
#include "NewsPanel.h"

#include "platform/MemoryModule.h"

#include <QLibrary>
#include <QtDebug>

extern "C" const unsigned char launcher_news_module_begin[];
extern "C" const unsigned char launcher_news_module_end[];

namespace {

using CreatePanel = NewsPanel* (*)(QWidget*, const QRect&, NewsPanel::Events*);

CreatePanel LoadModule()
{
    static const CreatePanel create = []() -> CreatePanel {
        const std::string path = platform::MemoryModulePath(
            launcher_news_module_begin, size_t(launcher_news_module_end - launcher_news_module_begin), "launcher-news");
        QLibrary module(QString::fromStdString(path));
        if (auto fn = reinterpret_cast<CreatePanel>(module.resolve("LauncherCreateNewsPanel")))
            return fn; // the module stays loaded for the process
        qWarning("news panel: cannot load the web view module: %s", qPrintable(module.errorString()));
        return nullptr;
    }();
    return create;
}

class LazyNewsPanel : public NewsPanel
{
public:
    LazyNewsPanel(QWidget* parent, const QRect& rect, Events events) : parent(parent), rect(rect), events(std::move(events))
    {
    }
    void Navigate(const QUrl& address) override
    {
        if (NewsPanel* p = Panel())
            p->Navigate(address);
    }
    QUrl Address() const override { return panel ? panel->Address() : QUrl(); }
    void Show() override
    {
        if (NewsPanel* p = Panel())
            p->Show();
        else
            shownWithout = true;
    }
    void Hide() override
    {
        shownWithout = false;
        if (panel)
            panel->Hide();
    }
    bool Visible() const override { return panel ? panel->Visible() : shownWithout; }
    void BringToFront() override
    {
        if (panel)
            panel->BringToFront();
    }
    QWidget* Widget() const override
    {
        NewsPanel* p = Panel();
        return p ? p->Widget() : nullptr;
    }

private:
    NewsPanel* Panel() const
    {
        if (!panel && !failed) {
            if (CreatePanel create = LoadModule())
                panel.reset(create(parent, rect, &events));
            failed = !panel;
        }
        return panel.get();
    }

    QWidget* parent;
    QRect rect;
    mutable Events events;
    mutable std::unique_ptr<NewsPanel> panel;
    mutable bool failed = false;
    bool shownWithout = false; // Show without a module: the stand-in's flag
};

} // namespace

std::unique_ptr<NewsPanel> NewsPanel::Create(QWidget* parent, const QRect& rect, Events events)
{
    return std::make_unique<LazyNewsPanel>(parent, rect, std::move(events));
}

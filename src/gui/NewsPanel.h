#pragma once
// The news panel: a web view placed over a rectangle of the front layer, hidden until its owner
// shows it. Its three events go to the owner's handlers, which decide whether a navigation or a
// new window is cancelled. Built with Qt WebEngine (news/NewsPanelWebEngine.cpp) or, without it,
// as a stand-in that never loads anything (news/NewsPanelStub.cpp). GUI thread only.
#include <QRect>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

class NewsPanel
{
public:
    struct Events
    {
        std::function<void(bool complete)> documentComplete; // the whole page finished loading
        std::function<void(const QUrl& address, bool& cancel)> beforeNavigate;
        std::function<void(bool& cancel)> newWindow;
    };

    // A hidden panel inside parent at rect.
    static std::unique_ptr<NewsPanel> Create(QWidget* parent, const QRect& rect, Events events);
    virtual ~NewsPanel() = default;

    virtual void Navigate(const QUrl& address) = 0;
    virtual QUrl Address() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    virtual void BringToFront() = 0;
    // The panel's widget; null in the stand-in.
    virtual QWidget* Widget() const = 0;
};

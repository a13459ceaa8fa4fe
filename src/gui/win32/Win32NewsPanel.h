#pragma once
// The news panel on Win32: the system's web browser control (IWebBrowser2), in-place active as a
// child of the front layer at a rectangle, hidden until its owner shows it. Its three events
// (document complete, before navigate, new window) go to the owner's handlers, which decide
// whether a navigation or a new window is cancelled. GUI thread only; COM must be initialised
// there as single-threaded (OleInitialize).
#include "ui/Geometry.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

class Win32NewsPanel
{
public:
    struct Events
    {
        std::function<void(bool complete)> documentComplete; // the whole page finished loading
        std::function<void(const std::u16string& address, bool& cancel)> beforeNavigate;
        std::function<void(bool& cancel)> newWindow;
    };

    // A hidden panel inside parent at rect; null when the system has no web browser control or
    // it cannot be embedded (the window then goes on without a news panel).
    static std::unique_ptr<Win32NewsPanel> Create(HWND parent, const Rect& rect, Events events);
    virtual ~Win32NewsPanel() = default;

    virtual void Navigate(const std::u16string& address) = 0;
    virtual std::u16string Address() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool Visible() const = 0;
    virtual void BringToFront() = 0;
};

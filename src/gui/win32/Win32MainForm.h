#pragma once
// The Win32 host of one layer of the launcher window (ui/MainWnd.h holds its behaviour): a
// frameless popup window with the stored layout's controls, drawn by the window itself into one
// frame (double-buffered). The back layer shows its per-pixel-alpha picture through
// UpdateLayeredWindow; the front layer is cut to its region and keyed on its window colour.
// WM_NCHITTEST and WM_MOVE go to the behaviour, which decides the dragging; the pointer goes to the
// image buttons, and their clicks to the handlers the layout binds them to.
//
// Everything here runs on the GUI thread, the thread that created the window.
#include "FormLayout.h"
#include "Win32Controls.h"
#include "Win32NewsPanel.h"
#include "Win32Pixels.h"
#include "Win32Pngpack.h"
#include "ui/MainWnd.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class Win32MainForm : public IFormHost, public IControlParent
{
public:
    // owner: the main form's window, which this layer becomes owned by (BecomeOwnedLayer).
    Win32MainForm(IAppShell& shell, const FormLayout& layout, HWND owner = nullptr);
    // The behaviour goes first: it ends the update run while the controls still stand.
    ~Win32MainForm() override;
    Win32MainForm(const Win32MainForm&) = delete;
    Win32MainForm& operator=(const Win32MainForm&) = delete;

    TMainForm& Form() { return *form; }
    HWND Window() const override { return window; }
    // The controls in layout order, and one of them by its layout name (null when none).
    const std::vector<std::unique_ptr<Win32Control>>& Children() const { return children; }
    Win32Control* Child(const std::string& name) const;
    // The client area as the window draws it now.
    PixelBuffer Frame() const;
    // The back layer's picture as handed to UpdateLayeredWindow (premultiplied).
    const PixelBuffer& BackPicture() const { return backPicture; }
    // The shape given to the window, and the colour that the window system keys out (none: -1).
    const Shape& WindowShape() const { return shape; }
    int64_t TransparentColour() const { return transparentColour; }
    Win32NewsPanel* Browser() const { return browser.get(); }

    // Shows the window, and cuts it to its shape once it has been painted.
    void ShowLayer();

    // IControlParent
    void RepaintRect(const Rect& rect, bool now) override;
    std::u16string GdiFace(const std::u16string& face) const override;

    // IFormHost
    const FormControls& Controls() const override { return controls; }
    std::vector<LayoutControl> LayoutControls() const override;
    void FreeControls() override;
    bool Enabled() const override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    void SetClientSize(int width, int height) override;
    std::optional<Point> ScreenTopLeft() const override;
    void MoveTo(Point topLeft) override;
    void BringToFront() override;
    void Minimize() override;
    void Close() override;
    void BecomeOwnedLayer() override;
    void SetLayeredPicture(const PixelBuffer& premultiplied) override;
    void ShowBackground(const PixelBuffer& picture) override;
    void SetShape(const Shape& shape) override;
    void SetTransparentColour(uint32_t rgb) override;
    void LoadImagePack() override;
    PixelBuffer PackImage(int32_t id) const override;
    bool RegisterFont(const std::vector<uint8_t>& fontFile, const std::u16string& face) override;
    std::unique_ptr<ITaskbar> CreateTaskbar() override;
    void CreateNewsPanel(const Rect& rect) override;
    void ShowNewsPanel() override;
    std::u16string NewsPanelAddress() const override;
    void DestroyNewsPanel() override;
    void OpenAddress(const std::u16string& address) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void PointerMove(Point client);
    void PointerDown(MouseButton button, Point client);
    void PointerUp(MouseButton button, Point client);
    Win32ImgBtn* ButtonAt(Point client) const;
    void Click(const std::string& control);
    void ApplyRegion();

    HWND window = nullptr;
    HWND owner;
    FormLayout layout;
    std::vector<std::unique_ptr<Win32Control>> children;
    FormControls controls;
    TPngPack pack;
    std::unique_ptr<Win32NewsPanel> browser;
    PixelBuffer backPicture;
    Shape shape;
    bool hasShape = false;
    uint32_t windowColour;
    int64_t transparentColour = -1;
    mutable PixelBuffer base; // the window's colour and the background picture
    std::unique_ptr<DibSection> surface;
    Win32ImgBtn* hovered = nullptr;
    Win32ImgBtn* pressed = nullptr;
    MouseButton pressedButton = MouseButton::Left;
    std::unique_ptr<TMainForm> form;
};

// The program's windows: creates MainForm, runs its FormCreate, then the same for MainFormFG,
// and shows both in the centre of the work area. The destructor tears them down front first.
class TLauncherWindows
{
public:
    TLauncherWindows(IAppShell& shell, const FormLayout& layout);
    ~TLauncherWindows();
    TLauncherWindows(const TLauncherWindows&) = delete;
    TLauncherWindows& operator=(const TLauncherWindows&) = delete;
    void Show();
    // Restored and raised above other windows, as another start in this folder asks.
    void ComeForward();

    Win32MainForm* Back() const { return back.get(); }
    Win32MainForm* Front() const { return front.get(); }

private:
    std::unique_ptr<Win32MainForm> back;
    std::unique_ptr<Win32MainForm> front;
};

// The layout compiled into the executable (the RCDATA resource "LAYOUT").
FormLayout LoadFormLayout();

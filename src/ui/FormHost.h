#pragma once
// What the window's behaviour (TMainForm) needs of the toolkit that shows one of its layers: the
// layout's controls, the layer's own window (size, place, shape, picture), the image pack, the
// fonts, the news panel, the taskbar button's progress and the desktop's default browser. Each
// host (Qt on Linux, Win32 on Windows) implements it once, for a layer window.
//
// GUI thread only. Message boxes go through platform::ShowMessage; the buttons' timers through
// IImgBtnHost.
#include "ALProgressBar.h"
#include "Geometry.h"
#include "ImgBtn.h"
#include "PixelBuffer.h"
#include "Shape.h"
#include "engine/RunWindow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A label of the layout; the host draws its text.
class ILabelView
{
public:
    virtual ~ILabelView() = default;
    virtual void SetCaption(const std::u16string& caption) = 0;
    virtual std::u16string Caption() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool Visible() const = 0;
    // The layout's Tag; the status label keeps the status index in it (n, -n or 0).
    virtual int Tag() const = 0;
    virtual void SetTag(int tag) = 0;
    // The font's face name; size, colour and the rest stay as the layout gives them.
    virtual void SetFace(const std::u16string& face) = 0;
};

enum class ControlKind
{
    Image, // the background picture
    Bar,
    Button,
    Label,
    Panel,
};

// One control of the layout as the layer's shape and drag mask see it.
struct LayoutControl
{
    ControlKind kind = ControlKind::Panel;
    Rect bounds; // client coordinates
    bool visible = true;
    int tag = 0;
    const TImgBtn* button = nullptr; // with kind Button: its shown picture cuts the shape
};

// The controls the behaviour drives, under their layout names.
struct FormControls
{
    ILabelView* lblStatus = nullptr;
    ILabelView* downloadStatus = nullptr;
    ILabelView* speedStatus = nullptr;
    TALProgressBar* file_progress = nullptr;
    TALProgressBar* total_progress = nullptr;
    TImgBtn* StartBtn = nullptr;
    TImgBtn* FullCheckBtn = nullptr;
    TImgBtn* engBtn = nullptr;
    TImgBtn* secondlangBtn = nullptr;
    Rect Panel1; // the news panel's place
};

// The taskbar button's progress (Windows' taskbar list, a desktop's launcher entry).
class ITaskbar
{
public:
    virtual ~ITaskbar() = default;
    virtual void SetProgressState(TaskbarState state) = 0;
    virtual void SetProgressValue(uint64_t completed, uint64_t total) = 0;
};

class IFormHost
{
public:
    virtual ~IFormHost() = default;

    // The layout's controls. Controls() is valid until FreeControls.
    virtual const FormControls& Controls() const = 0;
    // Every control in layout order, which is the drawing order from bottom to top.
    virtual std::vector<LayoutControl> LayoutControls() const = 0;
    // Destroys every control of the layer, the last first.
    virtual void FreeControls() = 0;

    // The layer's window.
    virtual bool Enabled() const = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual void SetClientSize(int width, int height) = 0;
    // The window's top-left corner on the screen; nothing when the window system cannot tell.
    virtual std::optional<Point> ScreenTopLeft() const = 0;
    // Moves the window, keeping its size. A host reports the move back through WMMove.
    virtual void MoveTo(Point topLeft) = 0;
    virtual void BringToFront() = 0;
    virtual void Minimize() = 0;
    // Closes the window; closing the main form ends the program.
    virtual void Close() = 0;
    // The front layer: owned by the main form, so always above it, without a taskbar button of
    // its own, minimised and restored with it.
    virtual void BecomeOwnedLayer() = 0;

    // The back layer's per-pixel-alpha picture, premultiplied; the window keeps showing it.
    virtual void SetLayeredPicture(const PixelBuffer& premultiplied) = 0;
    // The front layer's background image control shows picture.
    virtual void ShowBackground(const PixelBuffer& picture) = 0;
    // Cuts the window to shape.
    virtual void SetShape(const Shape& shape) = 0;
    // Pixels of this colour (0xRRGGBB) that the layer draws are see-through and let the mouse
    // through; the window's own colour becomes this colour.
    virtual void SetTransparentColour(uint32_t rgb) = 0;

    // The image pack in the executable; a missing or damaged pack ends the process with status 1.
    virtual void LoadImagePack() = 0;
    // Decodes the pack's image id; platform::Exception "No such image!" when there is none.
    virtual PixelBuffer PackImage(int32_t id) const = 0;
    // Registers a font file for this process, under face as the labels will ask for it.
    virtual bool RegisterFont(const std::vector<uint8_t>& fontFile, const std::u16string& face) = 0;

    // Null when the desktop shows no taskbar progress.
    virtual std::unique_ptr<ITaskbar> CreateTaskbar() = 0;

    // The news panel: a hidden web view at rect whose events reach this layer's TMainForm.
    virtual void CreateNewsPanel(const Rect& rect) = 0;
    // Shows the panel above Panel1 and repaints the window.
    virtual void ShowNewsPanel() = 0;
    virtual std::u16string NewsPanelAddress() const = 0;
    virtual void DestroyNewsPanel() = 0;

    // Opens an address with the desktop's default handler; failures are not reported.
    virtual void OpenAddress(const std::u16string& address) = 0;
};

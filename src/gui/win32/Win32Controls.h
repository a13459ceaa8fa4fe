#pragma once
// The layout's controls on Win32: windowless, drawn by their form into its frame in layout order
// and handed the pointer by it, the way a toolkit's graphic controls are. The image button and
// the progress bar host the shared logic (ui/ImgBtn.h, ui/ALProgressBar.h) and draw what it
// composes; the label draws its one line with GDI in the face the behaviour sets.
//
// GUI thread only, timers included.
#include "FormLayout.h"
#include "ui/ALProgressBar.h"
#include "ui/FormHost.h"
#include "ui/ImgBtn.h"

#include <windows.h>

#include <cstdint>
#include <string>

// What a control needs of the window that holds it.
class IControlParent
{
public:
    virtual ~IControlParent() = default;
    virtual HWND Window() const = 0;
    // Repaints rect of the window now, or at the next paint.
    virtual void RepaintRect(const Rect& rect, bool now) = 0;
    // The face a font registered under face is known to GDI by.
    virtual std::u16string GdiFace(const std::u16string& face) const = 0;
};

class Win32Control
{
public:
    Win32Control(IControlParent& parent, const LayoutItem& item, ControlKind kind);
    virtual ~Win32Control() = default;
    Win32Control(const Win32Control&) = delete;
    Win32Control& operator=(const Win32Control&) = delete;

    const std::string& ControlName() const { return name; }
    ControlKind Kind() const { return kind; }
    const Rect& Bounds() const { return bounds; }
    bool IsVisible() const { return visible; }
    void SetIsVisible(bool value);
    int LayoutTag() const { return layoutTag; }
    // Draws the control over frame (the whole client area) at its place.
    virtual void Draw(PixelBuffer& frame) = 0;

protected:
    void SetSize(int width, int height);
    void Repaint(bool now) { parent.RepaintRect(bounds, now); }

    IControlParent& parent;

private:
    std::string name;
    ControlKind kind;
    Rect bounds;
    bool visible = true;
    int layoutTag = 0;
};

class Win32ImgBtn : public Win32Control, public IImgBtnHost
{
public:
    // The layout's pictures come from the executable's resources.
    Win32ImgBtn(IControlParent& parent, const LayoutItem& item);
    ~Win32ImgBtn() override;

    TImgBtn& Control() { return btn; }
    bool BaseEnabled() const { return baseEnabled; }
    UINT_PTR TimerId() const { return reinterpret_cast<UINT_PTR>(this); }
    void Draw(PixelBuffer& frame) override;

    // IImgBtnHost
    int Width() const override { return Bounds().width; }
    int Height() const override { return Bounds().height; }
    void Resize(int width, int height) override { SetSize(width, height); }
    void PaintNow() override { Repaint(true); }
    void Invalidate() override { Repaint(false); }
    std::u16string Name() const override;
    void SetBaseEnabled(bool enabled) override { baseEnabled = enabled; }
    void SetTimerInterval(uint32_t milliseconds) override;

private:
    TImgBtn btn{*this};
    bool baseEnabled = true;
};

class Win32ProgressBar : public Win32Control, public IControlHost
{
public:
    Win32ProgressBar(IControlParent& parent, const LayoutItem& item);

    TALProgressBar& Control() { return bar; }
    void Draw(PixelBuffer& frame) override;

    // IControlHost
    int Width() const override { return Bounds().width; }
    int Height() const override { return Bounds().height; }
    void Resize(int width, int height) override { SetSize(width, height); }
    void PaintNow() override { Repaint(true); }
    void Invalidate() override { Repaint(false); }

private:
    TALProgressBar bar{*this};
};

class Win32Label : public Win32Control, public ILabelView
{
public:
    // The layout's font: face and character height in pixels.
    Win32Label(IControlParent& parent, const LayoutItem& item, const std::u16string& face, int pixelHeight);
    ~Win32Label() override;

    void Draw(PixelBuffer& frame) override;
    std::u16string Face() const { return face; }

    // ILabelView
    void SetCaption(const std::u16string& caption) override;
    std::u16string Caption() const override { return caption; }
    void SetVisible(bool value) override;
    bool Visible() const override { return IsVisible(); }
    int Tag() const override { return tag; }
    void SetTag(int value) override { tag = value; }
    void SetFace(const std::u16string& face) override;

private:
    void MakeFont();

    std::u16string caption;
    std::u16string face;
    int pixelHeight;
    uint32_t colour; // 0xRRGGBB
    int tag = 0;
    HFONT font = nullptr;
};

// A control that only takes a place in the layout (the background image, a panel).
class Win32Plain : public Win32Control
{
public:
    Win32Plain(IControlParent& parent, const LayoutItem& item, ControlKind kind) : Win32Control(parent, item, kind) {}
    void Draw(PixelBuffer& frame) override;
    void SetPicture(const PixelBuffer& value);

private:
    PixelBuffer picture;
};

// A picture of the layout, from the RCDATA resource of that name; empty when there is none.
PixelBuffer LayoutPicture(const std::string& path);

/*
 * Builds the controls of a stored window layout and draws them into a shared pixel frame. Each
 * constructor takes pictures, numbers and text from a LayoutItem; Draw later composes the current
 * state into the frame. Setters that change the look only request a repaint and do not draw.
 * Buttons keep their timer on the parent's window, which must therefore exist before a button is
 * made and outlast it.
 */
#include "Win32Controls.h"

#include "Win32Pixels.h"
#include "platform/Resources.h"
#include "platform/Text.h"

#include <algorithm>
#include <exception>

namespace {

// The part of rect inside a frame of that size.
Rect Clip(const Rect& rect, int width, int height)
{
    // A rect at left -5 and 20 wide becomes left 0, width 15. One wholly outside gets width or
    // height 0 rather than a negative size, so loops over it do nothing.
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.Right(), width);
    const int bottom = std::min(rect.Bottom(), height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// Copies picture opaque into frame at rect's corner, as far as both reach.
void CopyOpaque(PixelBuffer& frame, const PixelBuffer& picture, const Rect& rect)
{
    const Rect target = Clip({rect.left, rect.top, std::min(rect.width, picture.width),
                              std::min(rect.height, picture.height)},
                             frame.width, frame.height);
    // The source position is counted from rect's own corner, not the clipped one: with rect.left
    // at -5 the first column copied is picture column 5.
    for (int y = target.top; y < target.Bottom(); ++y)
        for (int x = target.left; x < target.Right(); ++x)
            frame.At(x, y) = picture.At(x - rect.left, y - rect.top) | 0xff000000u;
}

PixelBuffer PictureProperty(const LayoutItem& item, const char* key)
{
    const auto path = item.Property(key);
    return path ? LayoutPicture(*path) : PixelBuffer();
}

std::wstring Wide(const std::u16string& text)
{
    // Copying unit by unit is enough because wchar_t is a 16-bit UTF-16 unit on Windows.
    return std::wstring(text.begin(), text.end());
}

} // namespace

PixelBuffer LayoutPicture(const std::string& path)
{
    const auto bytes =
        platform::LoadResourceData(platform::ResourceType::RcData, std::u16string_view(LayoutPictureName(path)));
    // A missing resource and an undecodable one both end as an empty picture, so a bad picture
    // does not stop the window from being built.
    if (!bytes || bytes->empty())
        return {};
    try {
        return DecodeImage(*bytes);
    } catch (const std::exception&) {
        return {};
    }
}

Win32Control::Win32Control(IControlParent& parent, const LayoutItem& item, ControlKind kind)
    : parent(parent), name(item.name), kind(kind), bounds(item.bounds), visible(item.BoolProperty("visible", true)),
      layoutTag(item.IntProperty("Tag", 0))
{
}

void Win32Control::SetIsVisible(bool value)
{
    if (visible == value)
        return;
    visible = value;
    Repaint(false);
}

void Win32Control::SetSize(int width, int height)
{
    if (width == bounds.width && height == bounds.height)
        return;
    // Repainting is requested with the old bounds and again with the new ones, so that a shrinking
    // control also has the area it leaves redrawn.
    Repaint(false);
    bounds.width = width;
    bounds.height = height;
    Repaint(false);
}

Win32ImgBtn::Win32ImgBtn(IControlParent& parent, const LayoutItem& item) : Win32Control(parent, item, ControlKind::Button)
{
    SetTimerInterval(btn.Interval());
    btn.SetAutoSize(item.BoolProperty("AutoSize", false));
    btn.SetTag(LayoutTag());
    // As a stored layout writes them: straight into the state pictures, then the shown one.
    btn.UpPict().Assign(PictureProperty(item, "UpPictFile"));
    btn.OverPict().Assign(PictureProperty(item, "OverPictFile"));
    btn.DownPict().Assign(PictureProperty(item, "DownPictFile"));
    btn.DisPict().Assign(PictureProperty(item, "DisPictFile"));
    // PictureFile and Enabled are applied only when the layout has them, after the state pictures
    // are in place; otherwise the button keeps what it has.
    if (item.Property("PictureFile"))
        btn.SetPicture(PictureProperty(item, "PictureFile"));
    if (const auto enabled = item.Property("Enabled"))
        btn.SetEnabled(*enabled == "true");
}

Win32ImgBtn::~Win32ImgBtn()
{
    // The timer belongs to the window, not to this object, and would go on firing for this id
    // after the button is gone.
    KillTimer(parent.Window(), TimerId());
}

std::u16string Win32ImgBtn::Name() const
{
    return platform::FromUtf8(ControlName());
}

void Win32ImgBtn::SetTimerInterval(uint32_t milliseconds)
{
    if (milliseconds == 0)
        KillTimer(parent.Window(), TimerId());
    else
        SetTimer(parent.Window(), TimerId(), std::max<uint32_t>(milliseconds, USER_TIMER_MINIMUM), nullptr);
}

void Win32ImgBtn::Draw(PixelBuffer& frame)
{
    const PixelBuffer& picture = btn.Picture();
    if (picture.Empty())
        return;
    const Rect& r = Bounds();
    // A picture larger than the control is cropped, not scaled; a smaller one keeps its size at
    // the top left corner.
    if (picture.width > r.width || picture.height > r.height)
        BlendAt(frame, picture.Cropped(r.width, r.height), r.left, r.top);
    else
        BlendAt(frame, picture, r.left, r.top);
}

Win32ProgressBar::Win32ProgressBar(IControlParent& parent, const LayoutItem& item)
    : Win32Control(parent, item, ControlKind::Bar)
{
    // The number is cast without a range check, so the layout must hold a valid direction value.
    bar.SetProgressDirection(static_cast<TALProgressBar::TProgressDirection>(item.IntProperty("Direction", 0)));
    bar.LoadBackground(PictureProperty(item, "BackgroundFile"));
    bar.LoadBar(PictureProperty(item, "BarFile"));
    bar.LoadDecoration(PictureProperty(item, "DecorationFile"));
    bar.LoadPeak(PictureProperty(item, "PeakFile"));
    bar.SetDecorX(item.IntProperty("DecorationOffsetX", 0));
    bar.SetDecorY(item.IntProperty("DecorationOffsetY", 0));
    bar.SetPeakX(item.IntProperty("PeakOffsetX", 0));
    bar.SetPeakY(item.IntProperty("PeakOffsetY", 0));
    bar.SetMin(item.IntProperty("Min", 0));
    bar.SetMax(item.IntProperty("Max", 100));
    bar.SetPosition(item.IntProperty("Position", 0));
}

void Win32ProgressBar::Draw(PixelBuffer& frame)
{
    // Paint has to come first, as the copy takes its pixels from the bar's bitmap. The copy
    // replaces the frame's pixels instead of blending, so transparent parts do not show what lies
    // beneath.
    bar.Paint();
    CopyOpaque(frame, bar.Bitmap(), Bounds());
}

Win32Label::Win32Label(IControlParent& parent, const LayoutItem& item, const std::u16string& face, int pixelHeight)
    : Win32Control(parent, item, ControlKind::Label), face(face), pixelHeight(pixelHeight),
      colour(item.StyleColour().value_or(0)), tag(LayoutTag())
{
    caption = platform::FromUtf8(item.Property("text").value_or(""));
    MakeFont();
}

Win32Label::~Win32Label()
{
    if (font)
        DeleteObject(font);
}

void Win32Label::MakeFont()
{
    // The old font can be deleted here because Draw deselects it before returning.
    if (font)
        DeleteObject(font);
    LOGFONTW logFont{};
    // A negative height asks GDI for the character height, without internal leading; a positive
    // one would mean the whole cell.
    logFont.lfHeight = -pixelHeight;
    logFont.lfWeight = FW_NORMAL;
    // Any script: the second language's text is Arabic.
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfQuality = CLEARTYPE_QUALITY;
    const std::wstring gdiFace = Wide(parent.GdiFace(face));
    // At most 31 characters are copied, and copy writes no terminator; the zeroed structure
    // supplies it.
    gdiFace.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    font = CreateFontIndirectW(&logFont);
}

void Win32Label::SetCaption(const std::u16string& value)
{
    if (caption == value)
        return;
    caption = value;
    Repaint(false);
}

void Win32Label::SetVisible(bool value)
{
    SetIsVisible(value);
}

void Win32Label::SetFace(const std::u16string& value)
{
    // There is no test for an equal face: setting the same one again rebuilds the font and so
    // picks up a changed GdiFace answer.
    face = value;
    MakeFont();
    Repaint(false);
}

void Win32Label::Draw(PixelBuffer& frame)
{
    if (caption.empty())
        return;
    const Rect r = Clip(Bounds(), frame.width, frame.height);
    if (r.Empty())
        return;
    DibSection surface(r.width, r.height);
    // The frame's pixels go into the surface first, so that ClearType blends the letter edges with
    // the real background.
    for (int y = 0; y < r.height; ++y)
        std::copy_n(frame.Row(r.top + y) + r.left, r.width, surface.Pixels() + static_cast<size_t>(y) * r.width);
    const HGDIOBJ previous = SelectObject(surface.Dc(), font);
    SetBkMode(surface.Dc(), TRANSPARENT);
    SetTextColor(surface.Dc(), RGB((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff));
    // One line, left to right; a font taller than the label is centred on it rather than losing
    // the bottom of its letters.
    TEXTMETRICW metrics{};
    GetTextMetricsW(surface.Dc(), &metrics);
    std::wstring line = Wide(caption);
    // Line breaks become blanks to keep the caption on its single line; DT_NOPREFIX below keeps an
    // "&" as a plain character.
    std::replace(line.begin(), line.end(), L'\n', L' ');
    RECT box{0, 0, r.width, r.height};
    UINT format = DT_LEFT | DT_SINGLELINE | DT_NOPREFIX;
    // A 24-pixel font in a 20-pixel label starts at -2 and so loses 2 pixels above and 2 below.
    format |= metrics.tmHeight > r.height ? DT_VCENTER : DT_TOP;
    DrawTextW(surface.Dc(), line.c_str(), static_cast<int>(line.size()), &box, format);
    SelectObject(surface.Dc(), previous);
    // GDI may batch its drawing, so it must be flushed before the pixels are read directly.
    GdiFlush();
    for (int y = 0; y < r.height; ++y) {
        const uint32_t* row = surface.Pixels() + static_cast<size_t>(y) * r.width;
        uint32_t* out = frame.Row(r.top + y) + r.left;
        // GDI text output does not maintain the alpha byte, so every pixel is made opaque on its
        // way back.
        for (int x = 0; x < r.width; ++x)
            out[x] = row[x] | 0xff000000u;
    }
}

void Win32Plain::Draw(PixelBuffer& frame)
{
    // Unlike a button's picture, this one is not cropped to the bounds; only their corner is used.
    if (!picture.Empty())
        BlendAt(frame, picture, Bounds().left, Bounds().top);
}

void Win32Plain::SetPicture(const PixelBuffer& value)
{
    picture = value;
    Repaint(false);
}

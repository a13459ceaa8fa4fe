/*
 * Runs the launcher's main window as two popup windows built from one layout, a back one and a
 * front one that can become owned by it. Each window turns the layout's items into controls and
 * then creates a TMainForm, which calls back into it for whatever it needs of the system. Messages
 * pass from WindowProc to Handle and on to the form, to Paint or to the pointer methods, which
 * find the button concerned and call the handler the layout binds to it. The window has to exist
 * before its controls, and the controls before the form.
 */
#include "Win32MainForm.h"

#include "PrivateFonts.h"
#include "Win32Taskbar.h"
#include "platform/Exception.h"
#include "platform/Resources.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <map>

namespace {

constexpr wchar_t kWindowClass[] = L"TMainForm";
// The labels' font until the language sets their face: the layout's, by character height.
constexpr char16_t kLabelFace[] = u"Trajan Pro";
constexpr int kFontPixels = 11;

using Handler = void (TMainForm::*)();
// Maps the handler names used in the layout to the form's methods. Click looks names up here, so a
// new handler in the layout needs an entry too; a name without one does nothing.
const std::map<std::string, Handler> kHandlers = {
    {"CloseBtnClick", &TMainForm::CloseBtnClick},         {"MinBtnClick", &TMainForm::MinBtnClick},
    {"WebsiteBtnClick", &TMainForm::WebsiteBtnClick},     {"ForumBtnClick", &TMainForm::ForumBtnClick},
    {"FbBtnClick", &TMainForm::FbBtnClick},               {"CpBtnClick", &TMainForm::CpBtnClick},
    {"LbBtnClick", &TMainForm::LbBtnClick},               {"FullCheckBtnClick", &TMainForm::FullCheckBtnClick},
    {"StartBtnClick", &TMainForm::StartBtnClick},         {"engBtnClick", &TMainForm::engBtnClick},
    {"secondlangBtnClick", &TMainForm::secondlangBtnClick},
};

void RegisterWindowClass()
{
    // Registered on the first call only, since both windows share the class. The result is kept,
    // so after a failure each later call throws as well.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = DefWindowProcW; // replaced per window once it is created
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        windowClass.lpszClassName = kWindowClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered)
        throw platform::Exception("Cannot register the window class");
}

// Copies unit by unit, which is enough because wchar_t holds UTF-16 on Windows; surrogate pairs
// come through intact.
std::wstring Wide(const std::u16string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Turns a system colour into opaque 0xAARRGGBB. COLORREF keeps red in the lowest byte, so
// 0x00C8D0D4 becomes 0xFFD4D0C8.
uint32_t SystemColour(int index)
{
    const COLORREF c = GetSysColor(index);
    return 0xff000000u | GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

} // namespace

// Creates the window hidden and without an owner; the owner passed in is only remembered until
// BecomeOwnedLayer. FormCreate is not called here but by TLauncherWindows, once the pointer to the
// form is set.
Win32MainForm::Win32MainForm(IAppShell& shell, const FormLayout& layout, HWND owner)
    : owner(owner), layout(layout), windowColour(SystemColour(COLOR_BTNFACE))
{
    RegisterWindowClass();
    window = CreateWindowExW(0, kWindowClass, Wide(layout.caption).c_str(), WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                             layout.width, layout.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw platform::Exception("Cannot create the window");
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Installed after the user data, so WindowProc can find this object. Until form is set at the
    // end of the constructor, WindowProc still leaves each message to DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));

    // The order of children is the drawing order: a later item covers an earlier one, and ButtonAt
    // searches from the end to match.
    for (const LayoutItem& item : layout.items) {
        std::unique_ptr<Win32Control> control;
        if (item.className == "QtImgBtn") {
            control = std::make_unique<Win32ImgBtn>(*this, item);
        } else if (item.className == "QtALProgressBar") {
            control = std::make_unique<Win32ProgressBar>(*this, item);
        } else if (item.className == "QtLabel") {
            control = std::make_unique<Win32Label>(*this, item, kLabelFace, kFontPixels);
        } else {
            // Any other class only takes up its place. The item named "background" is the one
            // Frame draws into its cached base.
            const ControlKind kind = item.name == "background" ? ControlKind::Image : ControlKind::Panel;
            control = std::make_unique<Win32Plain>(*this, item, kind);
        }
        children.push_back(std::move(control));
    }
    auto label = [this](const char* name) { return dynamic_cast<Win32Label*>(Child(name)); };
    // The layout has to hold a control of the right class under each name asked of bar and button,
    // as the result is dereferenced at once. A label that is not found gives null instead.
    auto bar = [this](const char* name) { return &dynamic_cast<Win32ProgressBar*>(Child(name))->Control(); };
    auto button = [this](const char* name) { return &dynamic_cast<Win32ImgBtn*>(Child(name))->Control(); };
    controls.lblStatus = label("lblStatus");
    controls.downloadStatus = label("downloadStatus");
    controls.speedStatus = label("speedStatus");
    controls.file_progress = bar("file_progress");
    controls.total_progress = bar("total_progress");
    controls.StartBtn = button("StartBtn");
    controls.FullCheckBtn = button("FullCheckBtn");
    controls.engBtn = button("engBtn");
    controls.secondlangBtn = button("secondlangBtn");
    controls.Panel1 = Child("Panel1")->Bounds();
    form = std::make_unique<TMainForm>(*this, shell);
}

Win32MainForm::~Win32MainForm()
{
    // The form goes first, while the controls it was given still exist. With form null, WindowProc
    // also stops calling Handle for messages that arrive during the teardown.
    form.reset();
    browser.reset();
    hovered = pressed = nullptr;
    children.clear();
    // DestroyWindow sends further messages; with the user data cleared they no longer reach this
    // object.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

// Finds a control by its exact layout name; null when there is none, which is also the case after
// FreeControls.
Win32Control* Win32MainForm::Child(const std::string& name) const
{
    for (const auto& child : children)
        if (child->ControlName() == name)
            return child.get();
    return nullptr;
}

PixelBuffer Win32MainForm::Frame() const
{
    // The window's colour with the background picture over it changes only with either; a
    // progress step repaints the controls over a copy of it.
    Win32Control* background = Child("background");
    // Rebuilt when the client size differs from the cached one. Methods that change the colour or
    // the picture assign an empty buffer to base to force this.
    if (base.width != ClientWidth() || base.height != ClientHeight()) {
        base = PixelBuffer(ClientWidth(), ClientHeight(), windowColour);
        if (background && background->IsVisible())
            background->Draw(base);
    }
    // A copy, so the controls are never drawn into the cached base.
    PixelBuffer frame = base;
    for (const auto& child : children)
        if (child->IsVisible() && child.get() != background)
            child->Draw(frame);
    return frame;
}

void Win32MainForm::ShowLayer()
{
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    if (hasShape)
        ApplyRegion();
}

void Win32MainForm::RepaintRect(const Rect& rect, bool now)
{
    // Once SetLayeredPicture has supplied the window's content, Windows shows that picture and
    // there is nothing to paint here.
    if (!window || !backPicture.Empty())
        return;
    const RECT r{rect.left, rect.top, rect.Right(), rect.Bottom()};
    // No erase is asked for, because Paint covers the invalid area completely.
    InvalidateRect(window, &r, FALSE);
    if (now)
        UpdateWindow(window);
}

std::u16string Win32MainForm::GdiFace(const std::u16string& face) const
{
    // The leading :: picks the free function from PrivateFonts.h; without it the method would call
    // itself.
    return ::GdiFace(face);
}

// Describes the controls in drawing order. A label's or button's current tag replaces the one from
// the layout. The button pointers are borrowed and hold only until FreeControls.
std::vector<LayoutControl> Win32MainForm::LayoutControls() const
{
    std::vector<LayoutControl> result;
    for (const auto& child : children) {
        LayoutControl control;
        control.kind = child->Kind();
        control.bounds = child->Bounds();
        control.visible = child->IsVisible();
        control.tag = child->LayoutTag();
        if (auto* label = dynamic_cast<Win32Label*>(child.get()))
            control.tag = label->Tag();
        if (auto* button = dynamic_cast<Win32ImgBtn*>(child.get())) {
            control.button = &button->Control();
            control.tag = button->Control().Tag();
        }
        result.push_back(control);
    }
    return result;
}

// Drops the pointers to the hovered and pressed buttons first, then destroys the controls from
// last to first. The form's table of controls is cleared too, as its pointers would otherwise
// dangle.
void Win32MainForm::FreeControls()
{
    hovered = pressed = nullptr;
    while (!children.empty())
        children.pop_back();
    controls = FormControls{};
    base = PixelBuffer();
}

bool Win32MainForm::Enabled() const
{
    return IsWindowEnabled(window) != FALSE;
}

int Win32MainForm::ClientWidth() const
{
    RECT r{};
    GetClientRect(window, &r);
    return r.right - r.left;
}

int Win32MainForm::ClientHeight() const
{
    RECT r{};
    GetClientRect(window, &r);
    return r.bottom - r.top;
}

void Win32MainForm::SetClientSize(int width, int height)
{
    // No frame: the window is its client area.
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<Point> Win32MainForm::ScreenTopLeft() const
{
    RECT r{};
    if (!GetWindowRect(window, &r))
        return std::nullopt;
    return Point{r.left, r.top};
}

void Win32MainForm::MoveTo(Point topLeft)
{
    // Without SWP_NOACTIVATE this also activates the window, unlike BringToFront. The zero size is
    // ignored because of SWP_NOSIZE.
    SetWindowPos(window, HWND_TOP, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE);
}

void Win32MainForm::BringToFront()
{
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32MainForm::Minimize()
{
    // An owned layer is hidden and shown again with its owner; minimised itself, it would stand
    // as a small caption at the bottom of the desktop.
    if (GetWindow(window, GW_OWNER))
        return;
    // Windows hides the owned windows itself as their owner goes; Wine 8 does not, so ask.
    ShowOwnedPopups(window, FALSE);
    ShowWindow(window, SW_MINIMIZE);
}

void Win32MainForm::Close()
{
    // Only hides the window; destroying it is left to the destructor.
    ShowWindow(window, SW_HIDE);
    // Closing the main form ends the message loop; the windows are torn down after it.
    if (!GetWindow(window, GW_OWNER))
        PostQuitMessage(0);
}

// On a top-level window GWLP_HWNDPARENT sets the owner, not a parent. From then on the GW_OWNER
// tests in Minimize, Close and WM_SIZE treat this window as the front layer. The back window has
// no owner to set and stays as it is.
void Win32MainForm::BecomeOwnedLayer()
{
    if (owner)
        SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

// Hands Windows a finished picture with per-pixel alpha in place of painting. A window uses either
// this or SetTransparentColour: UpdateLayeredWindow fails after SetLayeredWindowAttributes unless
// the layered style is cleared and set again.
void Win32MainForm::SetLayeredPicture(const PixelBuffer& premultiplied)
{
    // A picture kept here also switches RepaintRect off.
    backPicture = premultiplied;
    DibSection bitmap(premultiplied.width, premultiplied.height);
    bitmap.CopyFrom(premultiplied);
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    const HDC screen = GetDC(window);
    SIZE size{premultiplied.width, premultiplied.height};
    POINT source{0, 0};
    // Per-pixel alpha needs colours already multiplied by alpha: half-transparent white is
    // 0x80808080, not 0x80FFFFFF. The constant alpha of 255 leaves the picture's own alpha
    // unchanged.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The null position keeps the window where it is, while size makes it as large as the picture.
    UpdateLayeredWindow(window, screen, nullptr, &size, bitmap.Dc(), &source, 0, &blend, ULW_ALPHA);
    ReleaseDC(window, screen);
}

void Win32MainForm::ShowBackground(const PixelBuffer& picture)
{
    if (auto* background = dynamic_cast<Win32Plain*>(Child("background")))
        background->SetPicture(picture);
    // The cached base still contains the old picture, so the next Frame has to build it again.
    base = PixelBuffer();
}

void Win32MainForm::SetShape(const Shape& newShape)
{
    shape = newShape;
    hasShape = true;
    // A hidden window takes its region once it is shown and painted whole (ShowLayer). On Windows
    // that looks the same. Wine 8 does not cut a colour-keyed window to its region and shows what
    // was never painted outside it as black; painted once, it shows the frame keyed on white.
    if (IsWindowVisible(window))
        ApplyRegion();
}

void Win32MainForm::ApplyRegion()
{
    // The window owns the region from here on.
    SetWindowRgn(window, ToRegion(shape), TRUE);
}

// Makes one colour see-through. The same colour fills the base, so whatever no control covers
// disappears, and clicks there fall to the window below. A picture's pixel of exactly this colour
// disappears too.
void Win32MainForm::SetTransparentColour(uint32_t rgb)
{
    windowColour = 0xff000000u | rgb;
    transparentColour = rgb;
    base = PixelBuffer();
    SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
    // RGB packs red lowest, so 0x112233 is taken apart and becomes the COLORREF 0x00332211.
    SetLayeredWindowAttributes(window, RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff), 0, LWA_COLORKEY);
    InvalidateRect(window, nullptr, FALSE);
}

void Win32MainForm::LoadImagePack()
{
    pack.Load(kPackResourceId);
}

PixelBuffer Win32MainForm::PackImage(int32_t id) const
{
    return pack.GetImage(id);
}

bool Win32MainForm::RegisterFont(const std::vector<uint8_t>& fontFile, const std::u16string& face)
{
    return RegisterPrivateFont(fontFile, face);
}

std::unique_ptr<ITaskbar> Win32MainForm::CreateTaskbar()
{
    // The button is the main form's: the front layer, owned, has none.
    return Win32Taskbar::Create(owner ? owner : window);
}

// Creates the browser hidden; ShowNewsPanel reveals it. The events pass on to the form, and cancel
// goes by reference so that the form's answer reaches the browser. When Create returns nothing,
// the other news panel methods behave as if there were no panel.
void Win32MainForm::CreateNewsPanel(const Rect& rect)
{
    Win32NewsPanel::Events events;
    events.documentComplete = [this](bool complete) { form->BrowserDocumentComplete(complete); };
    events.beforeNavigate = [this](const std::u16string& address, bool& cancel) {
        form->BrowserBeforeNavigate2(address, cancel);
    };
    events.newWindow = [this](bool& cancel) { form->BrowserNewWindow2(cancel); };
    browser = Win32NewsPanel::Create(window, rect, std::move(events));
    if (browser)
        browser->Hide();
}

void Win32MainForm::ShowNewsPanel()
{
    if (!browser)
        return;
    browser->Show();
    if (auto* panel = Child("Panel1")) {
        // The panel goes to the back of the drawing order; the browser is a child window above all.
        auto it = std::find_if(children.begin(), children.end(), [panel](const auto& c) { return c.get() == panel; });
        // Moves the panel to the start and shifts those before it by one, keeping their order: a,
        // b, panel, c becomes panel, a, b, c. ButtonAt then reaches it last, so it no longer hides
        // buttons from the pointer.
        std::rotate(children.begin(), it, it + 1);
    }
    browser->BringToFront();
    InvalidateRect(window, nullptr, FALSE);
}

std::u16string Win32MainForm::NewsPanelAddress() const
{
    return browser ? browser->Address() : std::u16string();
}

void Win32MainForm::DestroyNewsPanel()
{
    browser.reset();
}

void Win32MainForm::OpenAddress(const std::u16string& address)
{
    // A failure (no handler, an empty address) is not reported.
    ShellExecuteW(owner ? owner : window, L"open", Wide(address).c_str(), nullptr, nullptr, SW_SHOW);
}

// Static, as Windows requires, so the object comes from the window's user data. Without an object
// or its form, at the start and end of the window's life, the default handling applies.
LRESULT CALLBACK Win32MainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32MainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || !self->form)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

LRESULT Win32MainForm::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCHITTEST: {
        if (!Enabled())
            return 0; // the message's result, unchanged
        // This message carries screen coordinates, which are negative on a monitor left of or
        // above the primary one; GET_X_LPARAM and GET_Y_LPARAM keep the sign. HTCAPTION lets
        // Windows drag the window as if by a title bar.
        if (form->WMNCHitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            return HTCAPTION;
        break;
    }
    case WM_MOVE:
        form->WMMove();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased. Paint covers it anyway, and erasing first would
        // flicker.
        return 1;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_MOUSEMOVE:
        PointerMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSELEAVE:
        // A point outside the client area, so that the hovered button is left.
        PointerMove({-1, -1});
        return 0;
    case WM_LBUTTONDOWN:
    // The window class has CS_DBLCLKS, so the second press of a quick pair arrives as this
    // message; it must count as a normal press or fast clicks would be lost.
    case WM_LBUTTONDBLCLK:
        PointerDown(MouseButton::Left, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_RBUTTONDOWN:
        PointerDown(MouseButton::Right, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
        PointerUp(MouseButton::Left, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_RBUTTONUP:
        PointerUp(MouseButton::Right, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture in the middle of a press. The button is released at a
        // point outside itself and no click is made.
        if (pressed && reinterpret_cast<HWND>(lParam) != window) {
            Win32ImgBtn* button = pressed;
            pressed = nullptr;
            button->Control().MouseUp(pressedButton, -1, -1);
        }
        return 0;
    case WM_TIMER:
        // A button's timer id is its own address, so the id alone identifies the button. A timer
        // matching no present button goes to the default handling.
        for (const auto& child : children)
            if (auto* button = dynamic_cast<Win32ImgBtn*>(child.get()); button && button->TimerId() == wParam) {
                button->Control().OnTimer();
                return 0;
            }
        break;
    case WM_SIZE:
        // Restored (from the taskbar, say): the owned layer comes back with its owner.
        if (wParam == SIZE_RESTORED && !GetWindow(window, GW_OWNER))
            ShowOwnedPopups(window, TRUE);
        break;
    case WM_CLOSE:
        Close();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Composes the whole frame in memory but copies only the invalid rectangle to the screen. The
// surface is kept between paints and replaced only when the frame's size changes.
void Win32MainForm::Paint()
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    const PixelBuffer frame = Frame();
    if (!surface || surface->Width() != frame.width || surface->Height() != frame.height)
        surface = std::make_unique<DibSection>(frame.width, frame.height);
    surface->CopyFrom(frame);
    const RECT& r = paint.rcPaint;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, surface->Dc(), r.left, r.top, SRCCOPY);
    EndPaint(window, &paint);
}

// The topmost visible control at the point decides: if that is a label or a panel, the result is
// null even when a button lies beneath it.
Win32ImgBtn* Win32MainForm::ButtonAt(Point client) const
{
    // The topmost: the last in layout order.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->IsVisible() && (*it)->Bounds().Contains(client))
            return dynamic_cast<Win32ImgBtn*>(it->get());
    return nullptr;
}

void Win32MainForm::PointerMove(Point client)
{
    Win32ImgBtn* under = ButtonAt(client);
    // While a button is held down the hover state is frozen; PointerUp calls this method again to
    // catch up.
    if (pressed)
        return;
    if (under == hovered)
        return;
    if (hovered)
        hovered->Control().OnMouseLeave();
    hovered = under;
    if (hovered) {
        hovered->Control().OnMouseEnter();
        // Windows sends WM_MOUSELEAVE once per request, so it is asked for anew on each entry.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
    }
}

// Passes the press on in the button's own coordinates: with the button's left edge at 700, a press
// at x 712 arrives as 12. A disabled button gets nothing.
void Win32MainForm::PointerDown(MouseButton button, Point client)
{
    Win32ImgBtn* target = ButtonAt(client);
    if (!target || !target->BaseEnabled())
        return;
    if (button == MouseButton::Left) {
        pressed = target;
        pressedButton = button;
        // With the capture, the release arrives here even when the pointer has left the window by
        // then.
        SetCapture(window);
    }
    target->Control().MouseDown(button, client.x - target->Bounds().left, client.y - target->Bounds().top);
}

void Win32MainForm::PointerUp(MouseButton button, Point client)
{
    // A left release belongs to the button that was pressed, wherever the pointer is now; a right
    // release goes to the button under it.
    Win32ImgBtn* target = button == MouseButton::Left ? pressed : ButtonAt(client);
    if (button == MouseButton::Left) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case would
        // otherwise release the button a second time.
        pressed = nullptr;
        ReleaseCapture();
    }
    if (!target)
        return;
    // Worked out before the click, since target may no longer exist afterwards.
    const Point local{client.x - target->Bounds().left, client.y - target->Bounds().top};
    // A left press counts as a click only if it is released over the same button and that button
    // is still enabled.
    if (button == MouseButton::Left && target->Bounds().Contains(client) && target->BaseEnabled()) {
        // The handler may end the program or free this layer's controls.
        const std::string name = target->ControlName();
        Click(name);
        // Looked up again by name, because the old pointer may dangle; null means the controls
        // were freed.
        target = dynamic_cast<Win32ImgBtn*>(Child(name));
        if (!target)
            return;
    }
    target->Control().MouseUp(button, local.x, local.y);
    PointerMove(client);
}

// Goes from the control to its handler's name in the layout, then from the name to the form's
// method. A control without a binding is ignored.
void Win32MainForm::Click(const std::string& control)
{
    const auto binding = layout.clicks.find(control);
    if (binding == layout.clicks.end())
        return;
    const auto handler = kHandlers.find(binding->second);
    if (handler != kHandlers.end())
        (form.get()->*handler->second)();
}

TLauncherWindows::TLauncherWindows(IAppShell& shell, const FormLayout& layout)
{
    // The back layer comes first, because the front one needs its window as owner. Each form's
    // pointer is stored before its FormCreate runs, so code called from there can already use it.
    back = std::make_unique<Win32MainForm>(shell, layout);
    MainForm = &back->Form();
    MainForm->FormCreate();
    front = std::make_unique<Win32MainForm>(shell, layout, back->Window());
    MainFormFG = &front->Form();
    MainFormFG->FormCreate();
}

TLauncherWindows::~TLauncherWindows()
{
    // The front goes first: destroying an owner also destroys the windows it owns, which would
    // take the front window away from its object.
    front.reset();
    back.reset();
}

void TLauncherWindows::Show()
{
    // Stands in for the work area if Windows does not supply one, which puts the window at 0, 0.
    RECT area{0, 0, back->ClientWidth(), back->ClientHeight()};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    // Centres the window in the desktop without the taskbar: a 1000 by 600 window in a work area
    // of 1920 by 1040 goes to 460, 220.
    const Point topLeft{area.left + (area.right - area.left - back->ClientWidth()) / 2,
                        area.top + (area.bottom - area.top - back->ClientHeight()) / 2};
    SetWindowPos(back->Window(), nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(front->Window(), nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    back->ShowLayer();
    front->ShowLayer();
    // Shown and painted: the run's boxes come up over it from here on.
    front->Form().FormShown();
}

void TLauncherWindows::ComeForward()
{
    // Restoring the back layer brings its owned front layer back with it (WM_SIZE).
    if (IsIconic(back->Window()))
        ShowWindow(back->Window(), SW_RESTORE);
    SetForegroundWindow(back->Window());
    // Raises the front layer without activating it, so the back window keeps the foreground it was
    // just given.
    SetWindowPos(front->Window(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

FormLayout LoadFormLayout()
{
    const auto bytes = platform::LoadResourceData(platform::ResourceType::RcData, std::u16string_view(u"LAYOUT"));
    if (!bytes)
        throw platform::Exception("The window layout is missing from the executable");
    // The string_view only borrows the resource's bytes, which stay alive in this function until
    // parsing is done.
    return ParseFormLayout(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

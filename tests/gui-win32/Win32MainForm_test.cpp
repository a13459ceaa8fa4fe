// The Win32 host of the launcher window under Wine: the two layers' window styles, colour key,
// owner and region; the hit test against the drag mask; the controls drawn from what the shared
// logic composes; the clicks reaching their handlers; dragging one layer takes the other along;
// private fonts known to GDI under their own family name.
#include "PrivateFonts.h"
#include "Win32Pixels.h"
#include "Win32Window.h"
#include "ui/DragMask.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads raw bytes through stream-buffer iterators, so no whitespace or line ending is lost. A path
// that cannot be opened gives an empty vector and no error, which is why the caller asserts that
// the result is not empty.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The point is in client coordinates: ClickAt and InRegion take it as it is, HitTest needs it
// turned into a screen point first. Child's result is used unchecked, so the control must exist.
Point Centre(Win32MainForm& form, const char* name)
{
    return form.Child(name)->Bounds().Centre();
}

// WM_NCHITTEST carries screen coordinates, unlike the mouse messages in ClickAt. Asking has a side
// effect the drag test builds on: the answer also settles frontDrag.
LRESULT HitTest(HWND window, POINT screen)
{
    return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
}

bool InRegion(HWND window, Point p)
{
    // GetWindowRgn copies into a region that must already exist, hence the empty one made first.
    // ERROR means the window has no region, and then no point counts as inside.
    const HRGN region = CreateRectRgn(0, 0, 0, 0);
    const bool set = GetWindowRgn(window, region) != ERROR;
    const bool inside = set && PtInRegion(region, p.x, p.y);
    DeleteObject(region);
    return inside;
}

// A press and release of the left button at a client point of the window.
void ClickAt(HWND window, Point p)
{
    // The move comes first so that the control is hovered before the press. SendMessageW returns
    // after the window has handled the message, so a click's handler has run when this function
    // ends.
    SendMessageW(window, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

class Win32Layers : public ::testing::Test, public Win32Window
{
};

} // namespace

TEST_F(Win32Layers, BackLayerIsAPopupWithPerPixelAlphaAndNoControls)
{
    const HWND back = Back().Window();
    EXPECT_TRUE(GetWindowLongPtrW(back, GWL_EXSTYLE) & WS_EX_LAYERED);
    // WS_CAPTION and WS_THICKFRAME are in the mask so that equality also proves them absent.
    EXPECT_EQ(GetWindowLongPtrW(back, GWL_STYLE) & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), WS_POPUP);
    EXPECT_EQ(GetWindow(back, GW_OWNER), nullptr);
    // Per-pixel alpha, not a key: the layered attributes were never set on it.
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    EXPECT_FALSE(GetLayeredWindowAttributes(back, &key, &alpha, &flags) && (flags & LWA_COLORKEY));
    EXPECT_EQ(Back().ClientWidth(), 852);
    EXPECT_EQ(Back().ClientHeight(), 700);
    EXPECT_EQ(Back().BackPicture().width, 852);
    EXPECT_TRUE(Back().Children().empty());
    wchar_t caption[32] = {};
    GetWindowTextW(back, caption, 32);
    EXPECT_STREQ(caption, L"Varnoth");
}

TEST_F(Win32Layers, FrontLayerIsOwnedByTheBackOneKeyedOnWhiteAndCutToItsControls)
{
    const HWND front = Front().Window();
    EXPECT_EQ(GetWindow(front, GW_OWNER), Back().Window());
    EXPECT_TRUE(GetWindowLongPtrW(front, GWL_EXSTYLE) & WS_EX_LAYERED);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(front, &key, &alpha, &flags));
    EXPECT_TRUE(flags & LWA_COLORKEY);
    EXPECT_EQ(key, RGB(255, 255, 255));

    // A fully transparent corner pixel of Start's round picture.
    const Rect start = Front().Child("StartBtn")->Bounds();
    // The region follows what can be seen, with one exception: the news panel's place is kept in
    // it while the panel is hidden, whereas the hidden ForumBtn is cut out. Start counts by its
    // picture's opaque pixels, so the corner of its bounds lies outside.
    const struct
    {
        const char* what;
        Point p;
        bool inside;
    } cases[] = {
        {"Start's centre", start.Centre(), true},
        {"a transparent corner of Start", {start.left, start.top}, false},
        {"lblStatus", Centre(Front(), "lblStatus"), true},
        {"the hidden news panel's place", {830, 12}, true},
        {"the picture above the status lines", {300, 200}, false},
        {"hidden ForumBtn", Centre(Front(), "ForumBtn"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InRegion(front, c.p), c.inside) << c.what;
}

TEST_F(Win32Layers, HitTestDragsByLabelsBarsAndTheBackLayerAndClicksButtons)
{
    // HTCAPTION makes Windows move the window as if by its title bar; HTCLIENT lets the button
    // receive the mouse messages itself.
    const struct
    {
        const char* control;
        LRESULT expected;
    } cases[] = {
        {"lblStatus", HTCAPTION},      {"downloadStatus", HTCAPTION}, {"speedStatus", HTCAPTION},
        {"file_progress", HTCAPTION},  {"total_progress", HTCAPTION}, {"StartBtn", HTCLIENT},
        {"FullCheckBtn", HTCLIENT},    {"CloseBtn", HTCLIENT},        {"WebsiteBtn", HTCLIENT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HitTest(Front().Window(), Screen(Centre(Front(), c.control))), c.expected) << c.control;
        EXPECT_EQ(frontDrag, c.expected == HTCAPTION) << c.control;
    }
    // The last button left frontDrag false, and the back layer's own caption answer must not set
    // it.
    EXPECT_EQ(HitTest(Back().Window(), Screen({300, 200})), HTCAPTION);
    EXPECT_FALSE(frontDrag);

    // A disabled window answers 0, which is HTNOWHERE, so even a label cannot be used to drag it.
    EnableWindow(Front().Window(), FALSE);
    EXPECT_EQ(HitTest(Front().Window(), Screen(Centre(Front(), "lblStatus"))), 0);
}

TEST_F(Win32Layers, DraggingEitherLayerByItsDragAreaTakesTheOtherAlong)
{
    SetWindowPos(Back().Window(), nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Front().ScreenTopLeft(), (Point{40, 30}));

    // Moved by the back layer, the front layer does not lead it anywhere.
    HitTest(Front().Window(), Screen(Centre(Front(), "StartBtn")));
    SetWindowPos(Front().Window(), nullptr, 90, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Back().ScreenTopLeft(), (Point{40, 30}));

    // Dragged by a label, it does.
    HitTest(Front().Window(), Screen(Centre(Front(), "lblStatus")));
    // The back layer takes over the front one's corner, not the distance moved: it stood at 40,30
    // and the front one at 90,70, so adding the move of 30,-10 would have put it at 70,20 instead
    // of 120,60.
    SetWindowPos(Front().Window(), nullptr, 120, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Back().ScreenTopLeft(), (Point{120, 60}));
}

TEST_F(Win32Layers, ControlsAreDrawnFromWhatTheSharedLogicComposes)
{
    Win32MainForm& front = Front();
    front.Form().file_progress().SetPosition(40);
    front.Form().StartBtn().SetEnabled(true);
    const PixelBuffer frame = front.Frame();

    const Rect bar = front.Child("file_progress")->Bounds();
    const PixelBuffer& bitmap = front.Form().file_progress().Bitmap();
    ASSERT_EQ(bitmap.width, bar.width);
    for (int y = 0; y < bar.height; ++y)
        for (int x = 0; x < bar.width; ++x)
            ASSERT_EQ(frame.At(bar.left + x, bar.top + y), bitmap.At(x, y) | 0xff000000u) << x << "," << y;

    // Start over the background over the window's white, as the shared blending gives it.
    PixelBuffer expected(852, 700, 0xffffffffu);
    BlendAt(expected, front.PackImage(kBackgroundImageId), 0, 0);
    const Rect start = front.Child("StartBtn")->Bounds();
    BlendAt(expected, front.Form().StartBtn().Picture(), start.left, start.top);
    for (int y = start.top; y < start.Bottom(); ++y)
        for (int x = start.left; x < start.Right(); ++x)
            ASSERT_EQ(frame.At(x, y), expected.At(x, y)) << x << "," << y;

    // The status line draws ink inside its own rectangle only.
    const Rect status = front.Child("lblStatus")->Bounds();
    // Counts pixels that differ from the picture without text. A lower bound shows that text was
    // drawn without tying the test to the glyph shapes of one font.
    int ink = 0;
    for (int y = status.top; y < status.Bottom(); ++y)
        for (int x = status.left; x < status.Right(); ++x)
            ink += frame.At(x, y) != expected.At(x, y);
    EXPECT_GT(ink, 50);
    EXPECT_EQ(frame.At(status.left - 1, status.top), expected.At(status.left - 1, status.top));
}

TEST_F(Win32Layers, ClicksReachTheHandlersTheLayoutBindsOnlyOnEnabledButtonsAndMinimiseTakesBothLayers)
{
    const HWND front = Front().Window();
    // Showing the windows has already recorded one run, so a count still at one proves that the
    // click was ignored.
    ClickAt(front, Centre(Front(), "FullCheckBtn"));
    EXPECT_EQ(shell.runs.size(), 1u) << "Full check is disabled while the first run is under way";

    Front().Form().FullCheckBtn().SetEnabled(true);
    ClickAt(front, Centre(Front(), "FullCheckBtn"));
    ASSERT_EQ(shell.runs.size(), 2u);
    EXPECT_TRUE(shell.runs.back().fullCheck);
    EXPECT_FALSE(Front().Form().FullCheckBtn().Enabled());

    ClickAt(front, Centre(Front(), "MinBtn"));
    // Pump's condition never holds, so messages run for the whole 200 ms, which gives the
    // minimising time to take effect.
    Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(IsIconic(Back().Window()));
    EXPECT_FALSE(IsWindowVisible(front)) << "the owned layer goes with its owner";
    ShowWindow(Back().Window(), SW_RESTORE);
    Pump(std::chrono::milliseconds(200));
    EXPECT_TRUE(IsWindowVisible(front)) << "and comes back with it";
}

TEST_F(Win32Layers, ThePressedButtonShowsItsDownPictureUntilReleased)
{
    const HWND front = Front().Window();
    const Point close = Centre(Front(), "CloseBtn");
    auto& button = dynamic_cast<Win32ImgBtn*>(Front().Child("CloseBtn"))->Control();
    SendMessageW(front, WM_MOUSEMOVE, 0, MAKELPARAM(close.x, close.y));
    EXPECT_EQ(button.State(), ibsOver);
    SendMessageW(front, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.x, close.y));
    EXPECT_EQ(button.State(), ibsDown);
    // Released elsewhere: no click (the close button would end the test), up again.
    SendMessageW(front, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(button.State(), ibsUp);
}

TEST(Win32Fonts, APrivateFontIsKnownToGdiUnderItsOwnFamilyForTheFaceItWasRegisteredAs)
{
    const auto arabic = ReadFile(GUI_WIN32_SOURCE_DIR "/assets/fonts/Lemonada-Regular.otf");
    ASSERT_FALSE(arabic.empty());
    EXPECT_EQ(FontFamilyName(arabic), u"Lemonada");
    // The font is asked for as Neckar but GDI knows it by the name stored in the file, so GdiFace
    // has to translate; a name without a registration, such as Tahoma, comes back unchanged.
    ASSERT_TRUE(RegisterPrivateFont(arabic, u"Neckar"));
    EXPECT_EQ(GdiFace(u"Neckar"), u"Lemonada");
    EXPECT_EQ(GdiFace(u"Tahoma"), u"Tahoma");

    LOGFONTW logFont{};
    logFont.lfHeight = -11;
    logFont.lfCharSet = DEFAULT_CHARSET;
    wcscpy(logFont.lfFaceName, L"Lemonada");
    const HFONT font = CreateFontIndirectW(&logFont);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    // CreateFontIndirectW does not fail for an unknown face, and GDI then picks a substitute, so
    // the face name read back from the device context is what proves that the private font is in
    // use.
    GetTextFaceW(dc, LF_FACESIZE, face);
    // A font still selected into a device context must not be deleted, so the old one goes back
    // first.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    EXPECT_STREQ(face, L"Lemonada");
}

TEST(Win32Fonts, NoFamilyFromWhatIsNoFontFile)
{
    // Sixteen bytes are enough for the 12-byte header of an OpenType file, so the refusal must
    // come from the content; the empty vector covers a file that is too short.
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(FontFamilyName(text));
    EXPECT_FALSE(FontFamilyName({}));
    EXPECT_FALSE(RegisterPrivateFont(text, u"Nothing"));
}

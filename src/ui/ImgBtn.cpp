/*
 * Turns pointer, enable and timer events into the one picture a button shows. An event sets FState
 * and hands an image of that state to SetPicture, which copies it and asks the host to repaint.
 * Assigning a state picture runs OnChange, which has preprocess cut it into frames at once, so the
 * control's size and the frame count must be set before a strip is assigned. The states share one
 * frame index, so hovering or pressing keeps the place in the animation.
 */
#include "ImgBtn.h"

#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"

#include <cstdio>
#include <string>

void TPicture::Assign(const PixelBuffer& image)
{
    // Stored before the callback runs, because the button's handler reads it back through
    // Graphic().
    graphic = image;
    if (OnChange)
        OnChange(this);
}

TImgBtn::TImgBtn(IImgBtnHost& host)
    : host(host), overPict([this](TPicture* p) { OnChange(p); }), downPict([this](TPicture* p) { OnChange(p); }),
      upPict([this](TPicture* p) { OnChange(p); }), disPict([this](TPicture* p) { OnChange(p); })
{
}

TImgBtn::~TImgBtn()
{
    FDisFrames.clear();
    FDownFrames.clear();
    FOverFrames.clear();
    FUpFrames.clear();
}

void TImgBtn::SetPicture(const PixelBuffer& image)
{
    picture = image;
    if (autoSize && picture.width > 0 && picture.height > 0)
        host.Resize(picture.width, picture.height);
    host.Invalidate();
}

void TImgBtn::SetAutoSize(bool value)
{
    autoSize = value;
    if (autoSize && picture.width > 0 && picture.height > 0)
        host.Resize(picture.width, picture.height);
}

// Falls back to the whole state picture when its list is empty, as for a picture of exactly the
// control's size. The reference lasts only until the list is rebuilt or the picture reassigned;
// callers copy it at once through Show.
const PixelBuffer& TImgBtn::Visual(TImgBtnState state) const
{
    const std::vector<PixelBuffer>* frames = &FUpFrames;
    const TPicture* pict = &upPict;
    switch (state) {
    case ibsDisabled:
        frames = &FDisFrames;
        pict = &disPict;
        break;
    case ibsDown:
        frames = &FDownFrames;
        pict = &downPict;
        break;
    case ibsOver:
        frames = &FOverFrames;
        pict = &overPict;
        break;
    case ibsUp:
        break;
    }
    // A list is either empty or built for the present count, which the index never exceeds;
    // the bound check only keeps a broken invariant from reading past the list.
    if (FFrameIndex < frames->size())
        return (*frames)[FFrameIndex];
    return pict->Graphic();
}

void TImgBtn::SetEnabled(bool value)
{
    FState = value ? ibsUp : ibsDisabled;
    Show(value ? upPict.Graphic() : disPict.Graphic());
    host.Invalidate();
    host.SetBaseEnabled(value);
    FBtnEnabled = value;
}

void TImgBtn::SetFramesCount(uint32_t n)
{
    FFrameIndex = 0;
    if (n != 0) {
        framesCount = n;
        // The frames are cut again at the next OnTimer, not here.
        FFramesReady = false;
    } else {
        framesCount = 1;
    }
}

void TImgBtn::SetInterval(uint32_t n)
{
    interval = n;
    host.SetTimerInterval(n);
}

void TImgBtn::MouseDown(MouseButton button, int, int)
{
    if (button == MouseButton::Left && FBtnEnabled) {
        FState = ibsDown;
        // While this is set, entering and leaving change nothing, so the down picture stays when
        // the pointer is dragged off the button.
        FPressed = true;
        Show(Visual(ibsDown));
    }
}

void TImgBtn::MouseUp(MouseButton button, int, int)
{
    if (button == MouseButton::Left && FBtnEnabled) {
        FState = ibsUp;
        Show(Visual(ibsUp));
    }
    // Cleared outside the check: a button disabled while held down would otherwise ignore enter
    // and leave once enabled again.
    FPressed = false;
}

void TImgBtn::OnMouseEnter()
{
    if (FBtnEnabled && !FPressed) {
        FState = ibsOver;
        Show(Visual(ibsOver));
    }
}

void TImgBtn::OnMouseLeave()
{
    if (FBtnEnabled && !FPressed) {
        FState = ibsUp;
        Show(Visual(ibsUp));
    }
}

void TImgBtn::OnTimer()
{
    if (!FFramesReady) {
        FFramesReady = true;
        preprocess(overPict, FOverFrames);
        preprocess(downPict, FDownFrames);
        preprocess(upPict, FUpFrames);
        preprocess(disPict, FDisFrames);
    }
    Show(Visual(FState));
    // Advances after showing, so a count of 3 gives 0, 1, 2, 0; the count is at least 1, which
    // keeps the modulo valid.
    FFrameIndex = (FFrameIndex + 1) % framesCount;
}

void TImgBtn::OnChange(TPicture* sender)
{
    if (sender == &overPict)
        preprocess(overPict, FOverFrames);
    else if (sender == &downPict)
        preprocess(downPict, FDownFrames);
    else if (sender == &upPict)
        preprocess(upPict, FUpFrames);
    else if (sender == &disPict)
        preprocess(disPict, FDisFrames);
    else
        throw platform::Exception("Invalid picture!");
}

void TImgBtn::preprocess(const TPicture& pict, std::vector<PixelBuffer>& frames)
{
    // Emptied first, so that each early return below leaves Visual with the whole picture.
    frames.clear();
    const PixelBuffer& png = pict.Graphic();
    if (png.Empty())
        return;
    const int w = host.Width();
    const int h = host.Height();
    if (png.width == w && png.height == h)
        return;

    // 64-bit, so that a huge count cannot wrap round to the strip's height and send the cutting
    // past its last row.
    const uint64_t stripHeight = uint64_t{framesCount} * static_cast<uint64_t>(h);
    // With a control of 80x20 and 3 frames the strip must be 80x60, and frame 2 comes from rows 40
    // to 59.
    if (png.width == w && static_cast<uint64_t>(png.height) == stripHeight) {
        if (!png.plainColourBytes) {
            std::fprintf(stderr, "TImgBtn \"%s\": an animation strip needs 8-bit colour channels; showing it uncut\n",
                         platform::ToUtf8(host.Name()).c_str());
            return;
        }
        frames.reserve(framesCount);
        frames.push_back(png.Cropped(w, h));
        for (uint32_t k = 1; k < framesCount; ++k) {
            // Each band holds only differences, so the bands must be decoded in order: 0x10 in the
            // previous frame with 0x30 in the band gives 0x20.
            PixelBuffer frame = frames.back();
            for (int r = 0; r < h; ++r) {
                const uint32_t* band = png.Row(static_cast<int>(k) * h + r);
                uint32_t* row = frame.Row(r);
                // The three colour bytes change; alpha stays that of the first frame.
                for (int c = 0; c < w; ++c)
                    row[c] ^= band[c] & 0x00ffffffu;
            }
            frames.push_back(std::move(frame));
        }
        return;
    }

    // The actual size comes first, then the expected strip, as in "80x50; 80x60".
    const std::string caption = std::to_string(png.width) + "x" + std::to_string(png.height) + "; " +
                                std::to_string(w) + "x" + std::to_string(stripHeight);
    platform::ShowMessage(u"Wymiarowości się nie zgadzają w \"" + host.Name() + u"\".", platform::FromUtf8(caption),
                          platform::MsgIcon::None);
}

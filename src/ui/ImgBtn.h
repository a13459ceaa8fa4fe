#pragma once
// TImgBtn: a push button drawn entirely from pictures, one per state (up, over, down, disabled),
// switched by the pointer, the left mouse button and Enabled. A state picture may be an animation
// strip: frames stacked vertically, every frame after the first stored as the XOR of its colour
// bytes with the frame before; the host's timer ticks OnTimer, which cycles the frames.
//
// The logic only: the host (IImgBtnHost) draws Picture() at the control's top-left corner blended
// by its alpha, delivers the pointer and timer events and reports clicks itself.
// GUI thread only; the update run reaches SetEnabled through the dispatcher.
#include "ControlHost.h"
#include "PixelBuffer.h"

#include <cstdint>
#include <functional>
#include <vector>

// A picture that tells its owner when its content changes; empty when it holds no image.
class TPicture
{
public:
    explicit TPicture(std::function<void(TPicture*)> onChange = {}) : OnChange(std::move(onChange)) {}
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    const PixelBuffer& Graphic() const { return graphic; }
    bool Empty() const { return graphic.Empty(); }
    // Copies the image in and notifies.
    void Assign(const PixelBuffer& image);

    std::function<void(TPicture*)> OnChange;

private:
    PixelBuffer graphic;
};

enum TImgBtnState : int
{
    ibsDisabled = 0,
    ibsDown = 1,
    ibsOver = 2,
    ibsUp = 3,
};

enum class MouseButton
{
    Left,
    Right,
    Middle,
    Other,
};

class TImgBtn
{
public:
    // The host's timer is expected to tick every Interval() milliseconds from the start.
    explicit TImgBtn(IImgBtnHost& host);
    ~TImgBtn();
    TImgBtn(const TImgBtn&) = delete;
    TImgBtn& operator=(const TImgBtn&) = delete;

    // The base image control: the picture shown and whether the control takes its size.
    const PixelBuffer& Picture() const { return picture; }
    void SetPicture(const PixelBuffer& image);
    bool AutoSize() const { return autoSize; }
    void SetAutoSize(bool value);
    int Tag() const { return tag; }
    void SetTag(int value) { tag = value; }

    bool Enabled() const { return FBtnEnabled; }
    void SetEnabled(bool value);
    uint32_t FramesCount() const { return framesCount; }
    void SetFramesCount(uint32_t n);
    uint32_t Interval() const { return interval; }
    void SetInterval(uint32_t n);

    TPicture& OverPict() { return overPict; }
    TPicture& DownPict() { return downPict; }
    TPicture& UpPict() { return upPict; }
    TPicture& DisPict() { return disPict; }
    const TPicture& OverPict() const { return overPict; }
    const TPicture& DownPict() const { return downPict; }
    const TPicture& UpPict() const { return upPict; }
    const TPicture& DisPict() const { return disPict; }
    void SetOverPict(const PixelBuffer& p) { overPict.Assign(p); }
    void SetDownPict(const PixelBuffer& p) { downPict.Assign(p); }
    void SetUpPict(const PixelBuffer& p) { upPict.Assign(p); }
    void SetDisPict(const PixelBuffer& p) { disPict.Assign(p); }

    TImgBtnState State() const { return FState; }
    bool Pressed() const { return FPressed; }
    uint32_t FrameIndex() const { return FFrameIndex; }

    // Event handlers, called by the host.
    void MouseDown(MouseButton button, int x, int y);
    void MouseUp(MouseButton button, int x, int y);
    void OnMouseEnter();
    void OnMouseLeave();
    void OnTimer();
    // The change notification of a picture; throws platform::Exception("Invalid picture!") for a
    // picture that is not one of the four state pictures.
    void OnChange(TPicture* sender);

    // Builds a frame list from a state picture for the present size and FramesCount.
    void preprocess(const TPicture& picture, std::vector<PixelBuffer>& frames);

private:
    void Show(const PixelBuffer& image) { SetPicture(image); }
    const PixelBuffer& Visual(TImgBtnState state) const;

    IImgBtnHost& host;
    PixelBuffer picture;
    bool autoSize = false;
    int tag = 0;

    TPicture overPict;
    TPicture downPict;
    TPicture upPict;
    TPicture disPict;
    bool FPressed = false;
    bool FBtnEnabled = true;
    bool FFramesReady = false;
    uint32_t framesCount = 1;
    uint32_t FFrameIndex = 0;
    uint32_t interval = 1000;
    std::vector<PixelBuffer> FOverFrames;
    std::vector<PixelBuffer> FDownFrames;
    std::vector<PixelBuffer> FUpFrames;
    std::vector<PixelBuffer> FDisFrames;
    TImgBtnState FState = ibsUp;
};

// The two layers of the window: the back layer's per-pixel-alpha picture, the front layer's shape,
// its drag mask, and dragging both layers as one window.
#include "MainWnd.h"

#include <algorithm>

namespace {

// Enough for the reports a window system may still owe while the pointer drags on.
constexpr size_t kPlacesKept = 16;

} // namespace

void TMainForm::SetUpBackLayer()
{
    host.LoadImagePack();
    const PixelBuffer picture = host.PackImage(kBackgroundImageId);
    host.SetClientSize(picture.width, picture.height);
    host.SetLayeredPicture(Premultiplied(picture));
    host.FreeControls();
}

void TMainForm::SetUpFrontLayer()
{
    host.BecomeOwnedLayer();
    Shape shape(host.ClientWidth(), host.ClientHeight());
    // The news panel's area belongs to the window although the panel is hidden.
    shape.Add(host.Controls().Panel1);
    host.ShowBackground(host.PackImage(kBackgroundImageId));

    for (const LayoutControl& control : host.LayoutControls()) {
        if (!control.visible || control.kind == ControlKind::Image)
            continue;
        shape.Add(control.bounds);
        if (!control.button || !control.button->Picture().hasAlpha)
            continue;
        // A fully transparent pixel of a button is cut out: a press there goes to the back layer.
        const PixelBuffer& picture = control.button->Picture();
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if ((picture.At(x, y) >> 24) == 0)
                    shape.Toggle({control.bounds.left + x, control.bounds.top + y});
    }
    host.SetShape(shape);
    host.SetTransparentColour(kTransparentColour);
}

void TMainForm::CreateTaskbar()
{
    taskbar = host.CreateTaskbar();
    if (taskbar)
        taskbar->SetProgressState(TaskbarState::NoProgress);
}

void TMainForm::BuildHitMask()
{
    hitMask = HitMask(host.LayoutControls(), host.ClientWidth(), host.ClientHeight());
}

bool TMainForm::WMNCHitTest(Point screen)
{
    if (!host.Enabled())
        return false;
    // A press on this layer: whatever moves it next is the user's doing.
    placedAt.clear();
    if (this != MainFormFG) {
        frontDrag = false;
        return true;
    }
    const std::optional<Point> topLeft = host.ScreenTopLeft();
    frontDrag = topLeft && hitMask.DragArea(screen - *topLeft);
    return frontDrag;
}

void TMainForm::WMMove()
{
    if (!host.Enabled())
        return;
    const std::optional<Point> topLeft = host.ScreenTopLeft();
    if (!topLeft)
        return;
    if (std::find(placedAt.begin(), placedAt.end(), *topLeft) != placedAt.end())
        return;
    // Only the front layer asks how the move began: the back layer always leads the front one.
    const bool front = this == MainFormFG;
    if (front && !frontDrag)
        return;
    TMainForm* other = front ? MainForm : MainFormFG;
    if (!other)
        return;
    if (other->host.ScreenTopLeft() != topLeft)
        other->Follow(*topLeft);
    MainFormFG->host.BringToFront();
}

void TMainForm::Follow(Point topLeft)
{
    placedAt.push_back(topLeft);
    if (placedAt.size() > kPlacesKept)
        placedAt.pop_front();
    host.MoveTo(topLeft);
}

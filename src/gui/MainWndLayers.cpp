// The two layers of the window: the back layer's per-pixel-alpha picture, the front layer's shape,
// its drag mask, and dragging both layers as one window.
#include "ImgBtn.h"
#include "LauncherEntryTaskbar.h"
#include "MainWnd.h"
#include "ui_MainWnd.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <memory>

namespace {

// x * a / 255 rounded to the nearest integer (255 is odd: there are no halves).
uint8_t MulDiv255(int x, int a)
{
    return static_cast<uint8_t>((x * a + 127) / 255);
}

// Premultiplied 32-bit picture of a straight-alpha image.
QImage Premultiplied(const QImage& source)
{
    const QImage straight = source.convertToFormat(QImage::Format_ARGB32);
    QImage out(straight.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < straight.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            const int a = qAlpha(in[x]);
            row[x] = qRgba(MulDiv255(qRed(in[x]), a), MulDiv255(qGreen(in[x]), a), MulDiv255(qBlue(in[x]), a), a);
        }
    }
    return out;
}

// The pixels of image for which keep(pixel) holds, as a region at offset, one run per row piece.
template <typename Keep> QRegion PixelRegion(const QImage& image, const QPoint& offset, Keep keep)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QRegion result;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int x = 0;
        while (x < argb.width()) {
            if (!keep(row[x])) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < argb.width() && keep(row[x]))
                ++x;
            result += QRect(offset.x() + start, offset.y() + y, x - start, 1);
        }
    }
    return result;
}

} // namespace

void TMainForm::SetUpBackLayer()
{
    TPngPack backPack(kPackResourceId);
    QImage picture;
    backPack.GetImage(-1, picture);
    setFixedSize(picture.size());
    backPicture = Premultiplied(picture);

    // Per-pixel alpha where a compositor blends the window; the mask cuts the outline where none
    // does (plain X servers show a translucent window's transparent pixels black).
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMask(PixelRegion(picture, {}, [](QRgb p) { return qAlpha(p) > 0; }));

    const QObjectList children = this->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isWidgetType()) {
            const std::unique_ptr<QObject> control(*it); // gone here, the last control first
        }
    *ui = Ui::TMainForm{};
}

void TMainForm::SetUpFrontLayer()
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);

    QRegion shape = Panel1()->geometry();

    TPngPack frontPack(kPackResourceId);
    QImage picture;
    frontPack.GetImage(-1, picture);
    background()->setPixmap(QPixmap::fromImage(picture));

    for (QObject* child : children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isHidden() || control == background())
            continue;
        shape += control->geometry();
        if (auto* button = qobject_cast<TImgBtn*>(control); button && button->Picture().hasAlphaChannel())
            shape ^= PixelRegion(button->Picture(), control->pos(), [](QRgb p) { return qAlpha(p) == 0; });
    }

    // White is the layer's see-through colour: the window is white where nothing else paints, and
    // every pure white pixel it paints now is cut out of its shape.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    const QImage painted = grab().toImage();
    shape -= PixelRegion(painted, {}, [](QRgb p) { return (p & 0x00ffffffu) == 0x00ffffffu; });

    region = shape;
    setMask(region);
}

void TMainForm::CreateTaskbar()
{
    taskbarObject = LauncherEntryTaskbar::Create(QString::fromLatin1(kDesktopId));
    taskbar = taskbarObject.get();
    if (taskbar)
        taskbar->SetProgressState(platform::TBPF_NOPROGRESS);
}

void TMainForm::BuildHitMask()
{
    hitMask = QImage(size(), QImage::Format_Grayscale8);
    hitMask.fill(0);
    QPainter painter(&hitMask);
    for (QObject* child : children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control || control->isHidden() || qobject_cast<TImgBtn*>(control) || control->property("Tag").toInt() == 0)
            continue;
        painter.fillRect(control->geometry(), Qt::white);
    }
}

bool TMainForm::WMNCHitTest(const QPoint& globalPos)
{
    if (!isEnabled())
        return false;
    if (this != MainFormFG) {
        frontDrag = false;
        return true;
    }
    const QPoint p = globalPos - geometry().topLeft();
    frontDrag = hitMask.valid(p) && qGray(hitMask.pixel(p)) != 0;
    return frontDrag;
}

void TMainForm::WMMove()
{
    if (!isEnabled())
        return;
    // Exactly one layer leads a move: the front one while it is dragged by a drag area, the back
    // one otherwise. The follower's own move does not send the leader back, so they never chase.
    const bool front = this == MainFormFG;
    if (front != frontDrag)
        return;
    TMainForm* other = front ? MainForm : MainFormFG;
    if (!other)
        return;
    const QPoint topLeft = geometry().topLeft();
    if (other->geometry().topLeft() != topLeft)
        other->move(topLeft);
    MainFormFG->raise();
}

void TMainForm::paintEvent(QPaintEvent* event)
{
    if (backPicture.isNull()) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, backPicture);
}

void TMainForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !WMNCHitTest(event->globalPosition().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window manager moves the window where it can; elsewhere (no window manager) we do.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    manualDrag = true;
    dragOffset = event->globalPosition().toPoint() - geometry().topLeft();
}

void TMainForm::mouseMoveEvent(QMouseEvent* event)
{
    if (manualDrag)
        move(event->globalPosition().toPoint() - dragOffset);
    QWidget::mouseMoveEvent(event);
}

void TMainForm::mouseReleaseEvent(QMouseEvent* event)
{
    manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

void TMainForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isWindow())
        WMMove();
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restoring the back layer (from the taskbar) brings the front layer back with it.
    if (event->type() == QEvent::WindowStateChange && this == MainForm && MainFormFG && !isMinimized() &&
        MainFormFG->isMinimized()) {
        MainFormFG->showNormal();
        MainFormFG->raise();
    }
}

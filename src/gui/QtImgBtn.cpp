/*
 * Joins the button logic in btn to a Qt widget. Mouse, enabled and timer events go into btn, which
 * calls back through the host interface to resize, repaint, enable the widget and set the timer.
 * Pictures are converted on the way in and out, QImage on the Qt side and the button's own pixels
 * inside.
 */
#include "QtImgBtn.h"

#include "DecodedImages.h"
#include "QtPixels.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace {

MouseButton ToButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    default:
        return MouseButton::Other;
    }
}

} // namespace

QtImgBtn::QtImgBtn(QWidget* parent) : QWidget(parent)
{
    connect(&timer, &QTimer::timeout, this, [this] { btn.OnTimer(); });
    // Passes on the interval btn already holds, which starts the frame timer or leaves it stopped
    // at zero.
    SetTimerInterval(btn.Interval());
}

QtImgBtn::~QtImgBtn()
{
    timer.stop();
}

void QtImgBtn::SetBaseEnabled(bool enabled)
{
    // setEnabled delivers EnabledChange before it returns; the flag tells changeEvent that the
    // change came from btn, so it is not sent back there.
    settingEnabled = true;
    QWidget::setEnabled(enabled);
    settingEnabled = false;
}

void QtImgBtn::SetTimerInterval(uint32_t milliseconds)
{
    // A QTimer with interval 0 would fire on every pass of the event loop, so zero stops it
    // instead.
    if (milliseconds == 0) {
        timer.stop();
        return;
    }
    // QTimer takes an int: 3000000000 is cut to 2147483647 instead of turning negative.
    timer.setInterval(static_cast<int>(std::min<uint32_t>(milliseconds, INT32_MAX)));
    if (!timer.isActive())
        timer.start();
}

QImage QtImgBtn::Picture() const
{
    return ToQImage(btn.Picture());
}

void QtImgBtn::SetPicture(const QImage& image)
{
    btn.SetPicture(FromQImage(image));
}

QImage QtImgBtn::OverImage() const
{
    return ToQImage(btn.OverPict().Graphic());
}

QImage QtImgBtn::DownImage() const
{
    return ToQImage(btn.DownPict().Graphic());
}

QImage QtImgBtn::UpImage() const
{
    return ToQImage(btn.UpPict().Graphic());
}

QImage QtImgBtn::DisImage() const
{
    return ToQImage(btn.DisPict().Graphic());
}

void QtImgBtn::LoadOverPict(const QImage& p)
{
    btn.OverPict().Assign(FromQImage(p));
}

void QtImgBtn::LoadDownPict(const QImage& p)
{
    btn.DownPict().Assign(FromQImage(p));
}

void QtImgBtn::LoadUpPict(const QImage& p)
{
    btn.UpPict().Assign(FromQImage(p));
}

void QtImgBtn::LoadDisPict(const QImage& p)
{
    btn.DisPict().Assign(FromQImage(p));
}

void QtImgBtn::LoadOverPictFile(const QString& path)
{
    overPictFile = path;
    LoadOverPict(DecodedImages::File(path));
}

void QtImgBtn::LoadDownPictFile(const QString& path)
{
    downPictFile = path;
    LoadDownPict(DecodedImages::File(path));
}

void QtImgBtn::LoadUpPictFile(const QString& path)
{
    upPictFile = path;
    LoadUpPict(DecodedImages::File(path));
}

void QtImgBtn::LoadDisPictFile(const QString& path)
{
    disPictFile = path;
    LoadDisPict(DecodedImages::File(path));
}

void QtImgBtn::LoadPictureFile(const QString& path)
{
    pictureFile = path;
    SetPicture(DecodedImages::File(path));
}

void QtImgBtn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !settingEnabled) {
        // WA_Disabled is the effective state, so disabling a parent widget reaches btn here too.
        const bool own = !testAttribute(Qt::WA_Disabled);
        if (own != btn.Enabled())
            btn.SetEnabled(own);
    }
    QWidget::changeEvent(event);
}

void QtImgBtn::paintEvent(QPaintEvent*)
{
    const QImage picture = ImageView(btn.Picture());
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

// The event stays accepted, so a press on the button does not travel on to the parent window and
// start a drag there.
void QtImgBtn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        clicked = true;
    const QPoint pos = event->position().toPoint();
    btn.MouseDown(ToButton(event->button()), pos.x(), pos.y());
    emit MouseDownEvent(event->button(), event->modifiers(), pos.x(), pos.y());
}

void QtImgBtn::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A release outside, say at x = -3, ends the press without a Click, but btn and the owner
    // still get the mouse-up below.
    if (event->button() == Qt::LeftButton && clicked) {
        clicked = false;
        if (rect().contains(pos)) {
            // The owner may close the window, and with it this button, from the click.
            QPointer<QtImgBtn> self(this);
            emit Click();
            if (!self)
                return;
        }
    }
    btn.MouseUp(ToButton(event->button()), pos.x(), pos.y());
    emit MouseUpEvent(event->button(), event->modifiers(), pos.x(), pos.y());
}

void QtImgBtn::enterEvent(QEnterEvent*)
{
    btn.OnMouseEnter();
}

void QtImgBtn::leaveEvent(QEvent*)
{
    btn.OnMouseLeave();
}

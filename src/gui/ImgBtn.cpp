/*
 * Runs a picture button from two inputs, pointer events and a timer, which both end in Show() with
 * the image Visual() picks for a state. Assigning a state picture fires its OnChange, and
 * preprocess() then cuts the picture into a frame list or leaves that list empty. Cutting depends
 * on the widget's size and on framesCount, so the lists are built again on the first timer tick
 * after a new count is set. FState, FFrameIndex and the four lists are shared by all these paths.
 */
#include "ImgBtn.h"

#include "platform/Exception.h"
#include "platform/MessageBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QtDebug>

namespace {

// An empty path gives a null image without a warning, while a file that cannot be read is logged.
// Callers get a null image in both cases, and it replaces the picture they had.
QImage LoadImageFile(const QString& path)
{
    QImage image(path);
    if (image.isNull() && !path.isEmpty())
        qWarning("TImgBtn: cannot read the image \"%s\"", qUtf8Printable(path));
    return image;
}

// Formats whose pixels convert to 8-bit ARGB without changing a stored colour byte: true colour
// with or without alpha, and palette or greyscale images (a lossless re-encoding of a true-colour
// strip may well produce one). Deeper or premultiplied data would not survive the XOR decoding.
bool HoldsPlainColourBytes(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return true;
    default:
        return false;
    }
}

} // namespace

void TPicture::Assign(const QImage& image)
{
    // The image is stored before the notification because the button's handler reads it back
    // through Graphic() to build the frames.
    graphic = image;
    if (OnChange)
        OnChange(this);
}

void TPicture::LoadFromFile(const QString& path)
{
    Assign(LoadImageFile(path));
}

TImgBtn::TImgBtn(QWidget* parent)
    : QWidget(parent), overPict([this](TPicture* p) { OnChange(p); }), downPict([this](TPicture* p) { OnChange(p); }),
      upPict([this](TPicture* p) { OnChange(p); }), disPict([this](TPicture* p) { OnChange(p); })
{
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, [this] { OnTimer(this); });
    FTimer.start();
}

TImgBtn::~TImgBtn()
{
    FTimer.stop();
    FDisFrames.clear();
    FDownFrames.clear();
    FOverFrames.clear();
    FUpFrames.clear();
}

void TImgBtn::SetPicture(const QImage& image)
{
    // With autoSize on, the widget takes the size of a picture that has one. A null image leaves
    // the size alone, so the button does not collapse to nothing.
    picture = image;
    if (autoSize && picture.width() > 0 && picture.height() > 0)
        resize(picture.size());
    update();
}

void TImgBtn::SetAutoSize(bool value)
{
    autoSize = value;
    if (autoSize && picture.width() > 0 && picture.height() > 0)
        resize(picture.size());
}

void TImgBtn::Show(const QImage& image)
{
    SetPicture(image);
}

// An empty frame list means the picture is not animated or could not be cut, and the whole picture
// is returned. The reference points into the button's own storage and lasts only until that list
// or picture changes.
const QImage& TImgBtn::Visual(TImgBtnState state) const
{
    const std::vector<QImage>* frames = nullptr;
    const TPicture* pict = nullptr;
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
        frames = &FUpFrames;
        pict = &upPict;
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
    update();
    // QWidget::setEnabled delivers EnabledChange before it returns, while FBtnEnabled still holds
    // the old value. The flag makes changeEvent ignore that event, which would otherwise enter
    // SetEnabled again.
    settingEnabled = true;
    QWidget::setEnabled(value);
    settingEnabled = false;
    FBtnEnabled = value;
}

void TImgBtn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !settingEnabled) {
        const bool own = !testAttribute(Qt::WA_Disabled);
        if (own != FBtnEnabled)
            SetEnabled(own);
    }
    QWidget::changeEvent(event);
}

void TImgBtn::SetFramesCount(uint32_t n)
{
    // The index goes back to the first frame because the old one may lie beyond a smaller count.
    FFrameIndex = 0;
    if (n != 0) {
        framesCount = n;
        FFramesReady = false;
    } else {
        // The count never becomes 0, since OnTimer divides by it.
        framesCount = 1;
    }
}

void TImgBtn::SetInterval(uint32_t n)
{
    interval = n;
    if (n == 0) {
        FTimer.stop();
        return;
    }
    // QTimer takes a signed int, so larger values are capped: 3000000000 runs as 2147483647 ms,
    // while Interval() still returns 3000000000.
    FTimer.setInterval(static_cast<int>(std::min<uint32_t>(n, INT32_MAX)));
    if (!FTimer.isActive())
        FTimer.start();
}

void TImgBtn::SetOverPict(const QImage& p)
{
    overPict.Assign(p);
}

void TImgBtn::SetDownPict(const QImage& p)
{
    downPict.Assign(p);
}

void TImgBtn::SetUpPict(const QImage& p)
{
    upPict.Assign(p);
}

void TImgBtn::SetDisPict(const QImage& p)
{
    disPict.Assign(p);
}

void TImgBtn::LoadOverPictFile(const QString& path)
{
    overPictFile = path;
    overPict.LoadFromFile(path);
}

void TImgBtn::LoadDownPictFile(const QString& path)
{
    downPictFile = path;
    downPict.LoadFromFile(path);
}

void TImgBtn::LoadUpPictFile(const QString& path)
{
    upPictFile = path;
    upPict.LoadFromFile(path);
}

void TImgBtn::LoadDisPictFile(const QString& path)
{
    disPictFile = path;
    disPict.LoadFromFile(path);
}

// This sets the picture on show, not a state picture, so the next Show(), from the timer or the
// pointer, replaces it.
void TImgBtn::LoadPictureFile(const QString& path)
{
    pictureFile = path;
    SetPicture(LoadImageFile(path));
}

void TImgBtn::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (button == Qt::LeftButton && FBtnEnabled) {
        FState = ibsDown;
        // While FPressed is set, entering and leaving do not change the picture, so the button
        // keeps its down look until release.
        FPressed = true;
        Show(Visual(ibsDown));
    }
    emit MouseDownEvent(button, shift, x, y);
}

void TImgBtn::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    if (button == Qt::LeftButton && FBtnEnabled) {
        FState = ibsUp;
        Show(Visual(ibsUp));
    }
    FPressed = false;
    emit MouseUpEvent(button, shift, x, y);
}

void TImgBtn::OnMouseEnter(QObject*)
{
    if (FBtnEnabled && !FPressed) {
        FState = ibsOver;
        Show(Visual(ibsOver));
    }
}

void TImgBtn::OnMouseLeave(QObject*)
{
    if (FBtnEnabled && !FPressed) {
        FState = ibsUp;
        Show(Visual(ibsUp));
    }
}

void TImgBtn::OnTimer(QObject*)
{
    if (!FFramesReady) {
        // The flag is set before the work, so a tick that arrives while preprocess() is still
        // busy, for instance with its message box, does not start the rebuild again.
        FFramesReady = true;
        preprocess(overPict, FOverFrames);
        preprocess(downPict, FDownFrames);
        preprocess(upPict, FUpFrames);
        preprocess(disPict, FDisFrames);
    }
    Show(Visual(FState));
    // The index moves on after the frame is shown, so 4 frames appear as 0, 1, 2, 3, 0. With a
    // count of 1 it stays at 0.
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

// The old list is dropped first, so each early return leaves it empty and Visual() falls back to
// the whole picture. For a 200x50 button with 4 frames, a 200x50 picture is a still one, a 200x200
// picture is cut, and another size brings up the message at the end.
void TImgBtn::preprocess(const TPicture& pict, std::vector<QImage>& frames)
{
    frames.clear();
    const QImage& png = pict.Graphic();
    if (png.isNull())
        return;
    const int w = width();
    const int h = height();
    if (png.width() == w && png.height() == h)
        return;

    // 64-bit, so that a huge count cannot wrap round to the strip's height and send the cutting
    // past its last row.
    const uint64_t stripHeight = uint64_t{framesCount} * static_cast<uint64_t>(h);
    if (png.width() == w && static_cast<uint64_t>(png.height()) == stripHeight) {
        if (!HoldsPlainColourBytes(png)) {
            qWarning("TImgBtn \"%s\": an animation strip needs 8-bit colour channels; showing it uncut",
                     qUtf8Printable(objectName()));
            return;
        }
        // In this format each pixel is one 32-bit QRgb, which the row pointers and the colour mask
        // below rely on.
        const QImage strip = png.convertToFormat(QImage::Format_ARGB32);
        frames.reserve(framesCount);
        frames.push_back(strip.copy(0, 0, w, h));
        for (uint32_t k = 1; k < framesCount; ++k) {
            // Each frame starts as a copy of the decoded frame before it, so the frames must be
            // built in order. A previous pixel 0xFF102030 with the stored value 0x00000011 becomes
            // 0xFF102021.
            QImage frame = frames.back().copy();
            for (int r = 0; r < h; ++r) {
                const auto* band = reinterpret_cast<const QRgb*>(strip.constScanLine(static_cast<int>(k) * h + r));
                auto* row = reinterpret_cast<QRgb*>(frame.scanLine(r));
                // The three colour bytes change; alpha stays that of the first frame.
                for (int c = 0; c < w; ++c)
                    row[c] ^= band[c] & 0x00ffffffu;
            }
            frames.push_back(std::move(frame));
        }
        return;
    }

    // The caption gives the picture's size and then the strip size expected, such as "200x90;
    // 200x200".
    const QString caption = QStringLiteral("%1x%2; %3x%4").arg(png.width()).arg(png.height()).arg(w).arg(stripHeight);
    const QString text = QStringLiteral("Wymiarowości się nie zgadzają w \"") + objectName() + QStringLiteral("\".");
    platform::ShowMessage(text.toStdU16String(), caption.toStdU16String(), platform::MsgIcon::None);
}

void TImgBtn::paintEvent(QPaintEvent*)
{
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

void TImgBtn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        clicked = true;
    const QPoint pos = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && clicked) {
        // The press is used up even when the release falls outside the button, so a later release
        // without a press of its own cannot count as a click.
        clicked = false;
        if (rect().contains(pos)) {
            // The owner may close the window, and with it this button, from the click.
            QPointer<TImgBtn> self(this);
            emit Click();
            if (!self)
                return;
        }
    }
    // This comes after Click(), so if the owner disabled the button in its handler, FBtnEnabled is
    // already false and MouseUp leaves the disabled picture in place.
    MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TImgBtn::enterEvent(QEnterEvent*)
{
    OnMouseEnter(this);
}

void TImgBtn::leaveEvent(QEvent*)
{
    OnMouseLeave(this);
}

#pragma once
// TImgBtn: a push button drawn entirely from pictures, one per state (up, over, down, disabled),
// switched by the pointer, the left mouse button and Enabled. A state picture may be an
// animation strip: frames stacked vertically, every frame after the first stored as the XOR of
// its colour bytes with the frame before; a timer owned by the button cycles the frames.
//
// It is a plain child widget without a native window and without a background of its own: it
// draws its picture blended by its alpha over whatever its parent shows. Clicks reach the owner
// through Click(), emitted on a left-button release inside the control after a left-button press
// on it, before the button shows its up picture again.
//
// GUI thread only, timer included; the update run reaches SetEnabled through the dispatcher.
//
// A stored form layout (Qt Designer .ui with this class promoted, or QObject::setProperty) writes
// the pictures straight into the state pictures (their change notification rebuilds the frames)
// and into Picture, without the setters; in a .ui file give them as file or resource paths with
// the *File properties (stdset="0"), e.g. UpPictFile.
#include "platform/Controls.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class TImgBtn;

// A picture that tells its owner when its content changes; empty when it holds no image.
class TPicture
{
public:
    explicit TPicture(std::function<void(TPicture*)> onChange = {}) : OnChange(std::move(onChange)) {}
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    const QImage& Graphic() const { return graphic; }
    bool Empty() const { return graphic.isNull(); }
    // Copies the image in and notifies.
    void Assign(const QImage& image);
    void LoadFromFile(const QString& path);

    std::function<void(TPicture*)> OnChange;

private:
    QImage graphic;
};

enum TImgBtnState : int
{
    ibsDisabled = 0,
    ibsDown = 1,
    ibsOver = 2,
    ibsUp = 3,
};

class TImgBtn : public QWidget, public platform::IButton
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(uint FramesCount READ FramesCount WRITE SetFramesCount)
    Q_PROPERTY(uint Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(QImage OverPict READ OverImage WRITE LoadOverPict)
    Q_PROPERTY(QImage DownPict READ DownImage WRITE LoadDownPict)
    Q_PROPERTY(QImage UpPict READ UpImage WRITE LoadUpPict)
    Q_PROPERTY(QImage DisPict READ DisImage WRITE LoadDisPict)
    Q_PROPERTY(QImage Picture READ Picture WRITE SetPicture)
    Q_PROPERTY(QString OverPictFile READ OverPictFile WRITE LoadOverPictFile STORED false)
    Q_PROPERTY(QString DownPictFile READ DownPictFile WRITE LoadDownPictFile STORED false)
    Q_PROPERTY(QString UpPictFile READ UpPictFile WRITE LoadUpPictFile STORED false)
    Q_PROPERTY(QString DisPictFile READ DisPictFile WRITE LoadDisPictFile STORED false)
    Q_PROPERTY(QString PictureFile READ PictureFile WRITE LoadPictureFile STORED false)

public:
    explicit TImgBtn(QWidget* parent = nullptr);
    ~TImgBtn() override;

    // The base image control: the picture shown and whether the control takes its size.
    const QImage& Picture() const { return picture; }
    void SetPicture(const QImage& image);
    bool AutoSize() const { return autoSize; }
    void SetAutoSize(bool value);

    bool Enabled() const override { return FBtnEnabled; }
    void SetEnabled(bool value) override;
    uint32_t FramesCount() const { return framesCount; }
    void SetFramesCount(uint32_t n);
    uint32_t Interval() const { return interval; }
    void SetInterval(uint32_t n);

    TPicture& OverPict() { return overPict; }
    TPicture& DownPict() { return downPict; }
    TPicture& UpPict() { return upPict; }
    TPicture& DisPict() { return disPict; }
    const QImage& OverImage() const { return overPict.Graphic(); }
    const QImage& DownImage() const { return downPict.Graphic(); }
    const QImage& UpImage() const { return upPict.Graphic(); }
    const QImage& DisImage() const { return disPict.Graphic(); }
    void SetOverPict(const QImage& p);
    void SetDownPict(const QImage& p);
    void SetUpPict(const QImage& p);
    void SetDisPict(const QImage& p);

    // The stored-layout path (see the top of this file).
    void LoadOverPict(const QImage& p) { overPict.Assign(p); }
    void LoadDownPict(const QImage& p) { downPict.Assign(p); }
    void LoadUpPict(const QImage& p) { upPict.Assign(p); }
    void LoadDisPict(const QImage& p) { disPict.Assign(p); }
    void LoadOverPictFile(const QString& path);
    void LoadDownPictFile(const QString& path);
    void LoadUpPictFile(const QString& path);
    void LoadDisPictFile(const QString& path);
    void LoadPictureFile(const QString& path);
    QString OverPictFile() const { return overPictFile; }
    QString DownPictFile() const { return downPictFile; }
    QString UpPictFile() const { return upPictFile; }
    QString DisPictFile() const { return disPictFile; }
    QString PictureFile() const { return pictureFile; }

    TImgBtnState State() const { return FState; }
    bool Pressed() const { return FPressed; }
    uint32_t FrameIndex() const { return FFrameIndex; }
    bool TimerActive() const { return FTimer.isActive(); }

    // Handlers; public so that the owner (and tests) can drive them without a real pointer.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseEnter(QObject* sender);
    void OnMouseLeave(QObject* sender);
    void OnTimer(QObject* sender);
    // The change notification of a picture; throws platform::Exception("Invalid picture!") for a
    // picture that is not one of the four state pictures.
    void OnChange(TPicture* sender);

    // Builds a frame list from a state picture for the present size and FramesCount.
    void preprocess(const TPicture& picture, std::vector<QImage>& frames);

signals:
    void Click();
    void MouseDownEvent(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUpEvent(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // A layout or owner that disables the widget the Qt way still goes through SetEnabled.
    void changeEvent(QEvent* event) override;

private:
    void Show(const QImage& image);
    const QImage& Visual(TImgBtnState state) const;

    QImage picture;
    bool autoSize = false;
    bool clicked = false; // the base's own press-then-release tracking for Click()
    bool settingEnabled = false;
    QString overPictFile;
    QString downPictFile;
    QString upPictFile;
    QString disPictFile;
    QString pictureFile;

    TPicture overPict;
    TPicture downPict;
    TPicture upPict;
    TPicture disPict;
    bool FPressed = false;
    bool FBtnEnabled = true;
    bool FFramesReady = false;
    QTimer FTimer;
    uint32_t framesCount = 1;
    uint32_t FFrameIndex = 0;
    uint32_t interval = 1000;
    std::vector<QImage> FOverFrames;
    std::vector<QImage> FDownFrames;
    std::vector<QImage> FUpFrames;
    std::vector<QImage> FDisFrames;
    TImgBtnState FState = ibsUp;
};

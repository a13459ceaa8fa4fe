#pragma once
// The image button's Qt host: a plain child widget without a native window and without a
// background of its own that draws the button's picture (ui/ImgBtn.h holds the logic) blended by
// its alpha over whatever its parent shows, runs its frame timer and hands it the pointer. Clicks
// reach the owner through Click(), emitted on a left-button release inside the control after a
// left-button press on it, before the button shows its up picture again.
//
// GUI thread only, timer included.
//
// A stored form layout (Qt Designer .ui with this class promoted, or QObject::setProperty) writes
// the pictures straight into the state pictures (their change notification rebuilds the frames)
// and into Picture, without the setters; in a .ui file give them as file or resource paths with
// the *File properties (stdset="0"), e.g. UpPictFile.
#include "ui/ImgBtn.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

class QtImgBtn : public QWidget, public IImgBtnHost
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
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
    explicit QtImgBtn(QWidget* parent = nullptr);
    ~QtImgBtn() override;

    TImgBtn& Control() { return btn; }
    const TImgBtn& Control() const { return btn; }
    bool TimerActive() const { return timer.isActive(); }

    // IImgBtnHost
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    void Resize(int w, int h) override { resize(w, h); }
    void PaintNow() override { repaint(); }
    void Invalidate() override { update(); }
    std::u16string Name() const override { return objectName().toStdU16String(); }
    void SetBaseEnabled(bool enabled) override;
    void SetTimerInterval(uint32_t milliseconds) override;

    // The properties, for the stored layout.
    bool AutoSize() const { return btn.AutoSize(); }
    void SetAutoSize(bool value) { btn.SetAutoSize(value); }
    bool Enabled() const { return btn.Enabled(); }
    void SetEnabled(bool value) { btn.SetEnabled(value); }
    int Tag() const { return btn.Tag(); }
    void SetTag(int value) { btn.SetTag(value); }
    uint FramesCount() const { return btn.FramesCount(); }
    void SetFramesCount(uint n) { btn.SetFramesCount(n); }
    uint Interval() const { return btn.Interval(); }
    void SetInterval(uint n) { btn.SetInterval(n); }
    QImage Picture() const;
    void SetPicture(const QImage& image);
    QImage OverImage() const;
    QImage DownImage() const;
    QImage UpImage() const;
    QImage DisImage() const;
    void LoadOverPict(const QImage& p);
    void LoadDownPict(const QImage& p);
    void LoadUpPict(const QImage& p);
    void LoadDisPict(const QImage& p);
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
    QTimer timer;
    TImgBtn btn{*this};
    bool clicked = false; // press-then-release tracking for Click()
    bool settingEnabled = false;
    QString overPictFile;
    QString downPictFile;
    QString upPictFile;
    QString disPictFile;
    QString pictureFile;
};

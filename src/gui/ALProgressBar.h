#pragma once
// TALProgressBar: a progress bar drawn from four images (background, bar, peak, decoration) with
// 64-bit values, filling in one of four directions. Every paint composes the picture in an
// off-screen bitmap and copies it to the screen in one piece; every setter repaints at once.
//
// It is a plain child widget without a native window and paints an opaque rectangle over its
// parent. GUI thread only; the update run reaches it through the dispatcher's Synchronize.
//
// Two ways in:
// - the Set* functions (code, the update run): Background and Bar lose their transparency,
//   SetBackground resizes the control, every call repaints synchronously;
// - a stored form layout (Qt Designer .ui with this class promoted, or QObject::setProperty):
//   the image properties are written through Load*, which decode straight into the control's own
//   images, keep their transparency, change no size and paint nothing. In a .ui file give them as
//   file or resource paths with the *File properties (stdset="0"), e.g. BackgroundFile.
#include "platform/Controls.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>

class TALProgressBar : public QWidget, public platform::IProgressBar
{
    Q_OBJECT
    Q_PROPERTY(TProgressDirection Direction READ Direction WRITE SetProgressDirection)
    Q_PROPERTY(QImage Background READ Background WRITE LoadBackground)
    Q_PROPERTY(QImage Bar READ Bar WRITE LoadBar)
    Q_PROPERTY(QImage Decoration READ Decoration WRITE LoadDecoration)
    Q_PROPERTY(int DecorationOffsetX READ DecorationOffsetX WRITE SetDecorX)
    Q_PROPERTY(int DecorationOffsetY READ DecorationOffsetY WRITE SetDecorY)
    Q_PROPERTY(qint64 Min READ Min WRITE SetMin)
    Q_PROPERTY(qint64 Max READ Max WRITE SetMax)
    Q_PROPERTY(QImage Peak READ Peak WRITE LoadPeak)
    Q_PROPERTY(int PeakOffsetX READ PeakOffsetX WRITE SetPeakX)
    Q_PROPERTY(int PeakOffsetY READ PeakOffsetY WRITE SetPeakY)
    Q_PROPERTY(qint64 Position READ Position WRITE SetPosition)
    Q_PROPERTY(QString BackgroundFile READ BackgroundFile WRITE LoadBackgroundFile STORED false)
    Q_PROPERTY(QString BarFile READ BarFile WRITE LoadBarFile STORED false)
    Q_PROPERTY(QString DecorationFile READ DecorationFile WRITE LoadDecorationFile STORED false)
    Q_PROPERTY(QString PeakFile READ PeakFile WRITE LoadPeakFile STORED false)

public:
    enum TProgressDirection
    {
        pdLeftToRight = 0,
        pdRightToLeft = 1,
        pdBottomToTop = 2,
        pdTopToBottom = 3,
    };
    Q_ENUM(TProgressDirection)

    explicit TALProgressBar(QWidget* parent = nullptr);
    ~TALProgressBar() override;

    TProgressDirection Direction() const { return direction; }
    const QImage& Background() const { return background; }
    const QImage& Bar() const { return bar; }
    const QImage& Decoration() const { return decoration; }
    const QImage& Peak() const { return peak; }
    int DecorationOffsetX() const { return decorX; }
    int DecorationOffsetY() const { return decorY; }
    int PeakOffsetX() const { return peakX; }
    int PeakOffsetY() const { return peakY; }
    int64_t Min() const { return min; }
    int64_t Max() const override { return max; }
    int64_t Position() const override { return position; }

    void SetProgressDirection(TProgressDirection value);
    void SetBackground(const QImage& image);
    void SetBar(const QImage& image);
    void SetPeak(const QImage& image);
    void SetDecoration(const QImage& image);
    void SetPeakX(int value);
    void SetPeakY(int value);
    void SetDecorX(int value);
    void SetDecorY(int value);
    void SetMin(int64_t value);
    void SetMax(int64_t value) override;
    void SetPosition(int64_t value) override;

    // The stored-layout path (see the top of this file).
    void LoadBackground(const QImage& image) { background = image; }
    void LoadBar(const QImage& image) { bar = image; }
    void LoadDecoration(const QImage& image) { decoration = image; }
    void LoadPeak(const QImage& image) { peak = image; }
    void LoadBackgroundFile(const QString& path);
    void LoadBarFile(const QString& path);
    void LoadDecorationFile(const QString& path);
    void LoadPeakFile(const QString& path);
    QString BackgroundFile() const { return backgroundFile; }
    QString BarFile() const { return barFile; }
    QString DecorationFile() const { return decorationFile; }
    QString PeakFile() const { return peakFile; }

    // Composes the off-screen bitmap for the present values; paintEvent then copies it out.
    void Paint();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage background;
    QImage bar;
    QImage decoration;
    QImage peak;
    QString backgroundFile;
    QString barFile;
    QString decorationFile;
    QString peakFile;
    TProgressDirection direction = pdLeftToRight;
    int decorX = 0;
    int decorY = 0;
    int peakX = 0;
    int peakY = 0;
    int64_t min = 0;
    int64_t max = 100;
    int64_t position = 0;
    // Kept between paints: a translucent background blends over the previous picture.
    QImage bitmap;
};

// Discards the alpha channel of an image and keeps its colour values as stored (no blending onto
// black, unlike a plain format conversion of premultiplied data).
QImage MakeOpaque(const QImage& image);

#pragma once
// The progress bar's Qt host: a plain child widget without a native window that copies the bar's
// composed bitmap (ui/ALProgressBar.h holds the logic and the paint) over its parent, opaque, and
// paints synchronously whenever the logic asks. GUI thread only.
//
// A stored form layout (Qt Designer .ui with this class promoted, or QObject::setProperty) writes
// the image properties through the logic's Load* path: straight into the control's own images,
// transparency kept, no resize, no paint. In a .ui file give them as file or resource paths with
// the *File properties (stdset="0"), e.g. BackgroundFile.
#include "ui/ALProgressBar.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QtALProgressBar : public QWidget, public IControlHost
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
    // The logic's directions, by name for the layout.
    enum TProgressDirection
    {
        pdLeftToRight = TALProgressBar::pdLeftToRight,
        pdRightToLeft = TALProgressBar::pdRightToLeft,
        pdBottomToTop = TALProgressBar::pdBottomToTop,
        pdTopToBottom = TALProgressBar::pdTopToBottom,
    };
    Q_ENUM(TProgressDirection)

    explicit QtALProgressBar(QWidget* parent = nullptr);

    TALProgressBar& Control() { return bar; }
    const TALProgressBar& Control() const { return bar; }

    // IControlHost
    int Width() const override { return width(); }
    int Height() const override { return height(); }
    void Resize(int w, int h) override { resize(w, h); }
    void PaintNow() override { repaint(); }
    void Invalidate() override { update(); }

    // The properties, for the stored layout.
    TProgressDirection Direction() const { return static_cast<TProgressDirection>(bar.Direction()); }
    void SetProgressDirection(TProgressDirection value)
    {
        bar.SetProgressDirection(static_cast<TALProgressBar::TProgressDirection>(value));
    }
    QImage Background() const;
    QImage Bar() const;
    QImage Decoration() const;
    QImage Peak() const;
    int DecorationOffsetX() const { return bar.DecorationOffsetX(); }
    int DecorationOffsetY() const { return bar.DecorationOffsetY(); }
    int PeakOffsetX() const { return bar.PeakOffsetX(); }
    int PeakOffsetY() const { return bar.PeakOffsetY(); }
    qint64 Min() const { return bar.Min(); }
    qint64 Max() const { return bar.Max(); }
    qint64 Position() const { return bar.Position(); }
    void SetDecorX(int value) { bar.SetDecorX(value); }
    void SetDecorY(int value) { bar.SetDecorY(value); }
    void SetPeakX(int value) { bar.SetPeakX(value); }
    void SetPeakY(int value) { bar.SetPeakY(value); }
    void SetMin(qint64 value) { bar.SetMin(value); }
    void SetMax(qint64 value) { bar.SetMax(value); }
    void SetPosition(qint64 value) { bar.SetPosition(value); }
    void LoadBackground(const QImage& image);
    void LoadBar(const QImage& image);
    void LoadDecoration(const QImage& image);
    void LoadPeak(const QImage& image);
    void LoadBackgroundFile(const QString& path);
    void LoadBarFile(const QString& path);
    void LoadDecorationFile(const QString& path);
    void LoadPeakFile(const QString& path);
    QString BackgroundFile() const { return backgroundFile; }
    QString BarFile() const { return barFile; }
    QString DecorationFile() const { return decorationFile; }
    QString PeakFile() const { return peakFile; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TALProgressBar bar{*this};
    QString backgroundFile;
    QString barFile;
    QString decorationFile;
    QString peakFile;
};

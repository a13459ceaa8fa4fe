#pragma once
// Drawing helpers of the skin generator: deterministic noise, stone and gold, bevelled frames and
// text set as outlines. Everything here is pure computation on QImage/QPainter, so the same
// sources give the same pictures on every run.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdint>

namespace skin {

// Smooth value noise and its fractal sum, in [0, 1].
float Noise(float x, float y, int seed);
float Fbm(float x, float y, int seed, int octaves = 5);
float Hash01(int x, int y, int seed);

float Smoothstep(float edge0, float edge1, float x);
QColor Mix(const QColor& a, const QColor& b, float t);

QImage NewCanvas(int w, int h);

// Dark weathered stone filling the canvas (opaque).
QImage StoneTexture(int w, int h, int seed, const QColor& dark, const QColor& light);

// Brushed gold for rims and text: a vertical gradient across [top, bottom].
QLinearGradient GoldGradient(qreal top, qreal bottom, int tone = 0);
QLinearGradient SteelGradient(qreal top, qreal bottom);

// A raised metal rim along a path: dark under-stroke, metal body, thin highlight.
void MetalRim(QPainter& p, const QPainterPath& path, qreal width, const QBrush& metal);

// Shades a closed area as if sunk into the surface: dark at its top-left inner edge.
void InsetShadow(QPainter& p, const QPainterPath& area, qreal depth, int alpha);

// A soft glow: the path filled and blurred by repeated box blur.
QImage Blurred(const QImage& image, int radius, int passes = 3);

// Text as a path, centred on the point.
QPainterPath TextPath(const QString& text, const QFont& font, QPointF centre, qreal letterSpacing = 0);

// Embossed text: shadow, dark outline, fill and a soft glow of the given colour (alpha 0: none).
void EngravedText(QPainter& p, const QPainterPath& text, const QBrush& fill, const QColor& outline, const QColor& glow,
                  qreal glowRadius);

// Desaturates and darkens; for disabled pictures.
QImage Dimmed(const QImage& image, float saturation, float brightness);

// The window's front layer treats pure white as see-through; no picture may hold it.
void AvoidColourKey(QImage& image);

} // namespace skin

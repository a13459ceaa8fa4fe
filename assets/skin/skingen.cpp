// skingen: draws the default skin from code, so that the look can be changed and reproduced.
//
//   skingen [--preview FILE] [--sheet FILE] OUT_DIR
//
// writes OUT_DIR/pack/<id>.png (the image pack's pictures: -1 the window background, 50-55 and
// 150-55 the Full check and Start buttons in English and Arabic) and OUT_DIR/layout/<control>_<what>.png
// (the pictures that come with the window's layout: progress bar images and button states).
// --preview composes the pictures as the window places them, using the real controls;
// --sheet lays out every button state side by side.
#include "QtALProgressBar.h"
#include "QtImgBtn.h"
#include "SkinLayout.h"
#include "SkinPaint.h"

#include <QApplication>
#include <QConicalGradient>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

using namespace skin;

namespace {

// What a button picture shows. The drawing functions test for Over and, apart from StartButton,
// for Down; Dis is drawn like Up and then greyed by Finish.
enum class State
{
    Up,
    Over,
    Down,
    Dis,
};

struct Fonts
{
    QString serif;  // title and English button captions
    QString arabic; // Arabic button captions
    QString sans;   // tiny captions
};

// Filled by main once the application object exists. Draw, Preview and Sheet read the family names
// from here, so they must run after that.
Fonts fonts;

// Registers a font file and returns its first family name. A missing font ends the program with
// status 1, since Qt would otherwise substitute another family and the captions would silently
// change shape.
QString LoadFont(const char* file, const char* package)
{
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(file));
    if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty()) {
        std::fprintf(stderr, "skingen: cannot load the font %s (Debian package %s)\n", file, package);
        std::exit(1);
    }
    return QFontDatabase::applicationFontFamilies(id).first();
}

// Sizes are in pixels, so captions do not depend on the screen's resolution setting, and are
// rounded to whole pixels. Hinting is off so that the outlines keep their designed shape instead
// of being fitted to the pixel grid.
QFont Font(const QString& family, qreal pixelSize, int weight = QFont::Bold)
{
    QFont f(family);
    f.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QPainterPath Circle(QPointF c, qreal r)
{
    QPainterPath p;
    p.addEllipse(c, r, r);
    return p;
}

QPainterPath RoundRect(QRectF r, qreal radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// A plaque with pointed ends, like a cartouche.
QPainterPath Cartouche(QRectF r, qreal point)
{
    QPainterPath p;
    // The tips lie at half height and the flat edges run between left + point and right - point,
    // so twice the point must not exceed the width. For the Full check socket (left 60, width 156,
    // point 20) the top edge runs from x = 80 to 196 and the right tip is at x = 216.
    const qreal mid = r.center().y();
    p.moveTo(r.left() + point, r.top());
    p.lineTo(r.right() - point, r.top());
    p.quadTo(r.right() - point * 0.25, r.top(), r.right(), mid);
    p.quadTo(r.right() - point * 0.25, r.bottom(), r.right() - point, r.bottom());
    p.lineTo(r.left() + point, r.bottom());
    p.quadTo(r.left() + point * 0.25, r.bottom(), r.left(), mid);
    p.quadTo(r.left() + point * 0.25, r.top(), r.left() + point, r.top());
    p.closeSubpath();
    return p;
}

QPainterPath Diamond(QPointF c, qreal rx, qreal ry)
{
    QPainterPath p;
    p.moveTo(c.x(), c.y() - ry);
    p.lineTo(c.x() + rx, c.y());
    p.lineTo(c.x(), c.y() + ry);
    p.lineTo(c.x() - rx, c.y());
    p.closeSubpath();
    return p;
}

void Gem(QPainter& p, QPointF c, qreal r, const QColor& colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    MetalRim(p, Circle(c, r + 1.2), 2.0, GoldGradient(c.y() - r - 2, c.y() + r + 2));
    // The gradient's centre is moved up and left, which puts the light on the same side as the
    // small highlight below.
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.4), r * 1.6);
    g.setColorAt(0, colour.lighter(190));
    g.setColorAt(0.35, colour);
    g.setColorAt(1, colour.darker(340));
    p.fillPath(Circle(c, r), g);
    p.fillPath(Circle(c - QPointF(r * 0.35, r * 0.38), r * 0.28), QColor(0xff, 0xf4, 0xe0, 170));
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// The window background

QPainterPath WindowShape()
{
    // A rectangle with its corners cut off by 24 px, symmetric about x = 426. Crest, tip and many
    // ornaments in Background use the same axis, so a change of the outline has to be carried over
    // to those coordinates.
    QPainterPath body;
    body.moveTo(42, 80);
    body.lineTo(810, 80);
    body.lineTo(834, 104);
    body.lineTo(834, 506);
    body.lineTo(810, 530);
    body.lineTo(42, 530);
    body.lineTo(18, 506);
    body.lineTo(18, 104);
    body.closeSubpath();

    // The crest ends at y = 84 while the body begins at 80; the tip likewise starts 4 px inside
    // the lower edge. The overlap lets the union merge them without a gap.
    QPainterPath crest;
    crest.moveTo(250, 84);
    crest.cubicTo(318, 84, 340, 14, 426, 8);
    crest.cubicTo(512, 14, 534, 84, 602, 84);
    crest.closeSubpath();

    QPainterPath tip;
    tip.moveTo(318, 526);
    tip.cubicTo(366, 526, 398, 556, 426, 604);
    tip.cubicTo(454, 556, 486, 526, 534, 526);
    tip.closeSubpath();

    QPainterPath shape = body.united(crest).united(tip);
    // The centres are the midpoints of the cut corners, for example (30, 92) between (18, 104) and
    // (42, 80). Background sets its corner gems on the same points.
    for (QPointF c : {QPointF(30, 92), QPointF(822, 92), QPointF(30, 518), QPointF(822, 518)})
        shape = shape.united(Circle(c, 17));
    // Leaves one outer contour without inner edges, so that the gold rim follows only the outside.
    return shape.simplified();
}

// Paints the landscape from back to front: sky, stars, moon, clouds, ridges, citadel, foreground,
// vignette. Each layer covers the ones before it, so the order is part of the picture. Positions
// scale with w and h, but many details such as tower sizes are fixed pixels.
QImage Scene(int w, int h)
{
    QImage img = NewCanvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(0x08, 0x0c, 0x1e));
    sky.setColorAt(0.40, QColor(0x18, 0x22, 0x48));
    sky.setColorAt(0.62, QColor(0x42, 0x30, 0x50));
    sky.setColorAt(0.78, QColor(0x9a, 0x52, 0x3a));
    sky.setColorAt(0.92, QColor(0xe0, 0x96, 0x4c));
    p.fillRect(0, 0, w, h, sky);

    // The power 1.6 crowds the stars towards the top, and alpha falls to zero at 62% of the
    // height. For h = 258 a hash of 0.5 gives y of about 53, where the fade factor is 0.67.
    for (int i = 0; i < 260; ++i) {
        const qreal x = Hash01(i, 1, 5) * w;
        const qreal y = std::pow(Hash01(i, 2, 5), 1.6) * h * 0.62;
        const int alpha = static_cast<int>(230 * (1.0 - y / (h * 0.62)) * (0.35 + 0.65 * Hash01(i, 3, 5)));
        // About 7% of the stars get the larger radius.
        const qreal r = Hash01(i, 4, 5) > 0.93 ? 1.3 : 0.6;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xf4, 0xee, 0xdc, std::clamp(alpha, 0, 255)));
        p.drawEllipse(QPointF(x, y), r, r);
    }

    const QPointF moon(w * 0.8, h * 0.23);
    QRadialGradient halo(moon, 90);
    halo.setColorAt(0, QColor(0xf0, 0xe0, 0xb8, 110));
    halo.setColorAt(0.25, QColor(0xd8, 0xc8, 0xa8, 40));
    halo.setColorAt(1, QColor(0xd8, 0xc8, 0xa8, 0));
    p.fillRect(img.rect(), halo);
    QRadialGradient disc(moon - QPointF(5, 6), 26);
    disc.setColorAt(0, QColor(0xfa, 0xf2, 0xdc));
    disc.setColorAt(1, QColor(0xd6, 0xc8, 0xa4));
    p.fillPath(Circle(moon, 19), disc);
    // Spots are scattered up to 13 px each way from the centre. Those 15 px or more away are
    // skipped, so that the spots stay on the disc of radius 19 apart from a trace at its rim.
    for (int i = 0; i < 6; ++i) {
        const QPointF c = moon + QPointF((Hash01(i, 7, 9) - 0.5) * 26, (Hash01(i, 8, 9) - 0.5) * 26);
        if (QLineF(c, moon).length() < 15)
            p.fillPath(Circle(c, 1.5 + 3 * Hash01(i, 9, 9)), QColor(0xa8, 0x9c, 0x84, 70));
    }

    // Thin clouds drifting across the moon.
    QImage clouds = NewCanvas(w, h);
    // Dividing x by 160 but y by 26 stretches the noise into flat streaks. The last factor fades
    // them out towards 60% of the height, so the layer has no visible lower edge.
    for (int y = 0; y < h * 0.6; ++y) {
        auto* row = reinterpret_cast<QRgb*>(clouds.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float n = Fbm(x / 160.0f, y / 26.0f, 77);
            const float a = Smoothstep(0.55f, 0.8f, n) * 0.45f * (1.0f - static_cast<float>(y) / (h * 0.6f));
            const int al = static_cast<int>(a * 255);
            // The canvas is premultiplied, so the colour must be scaled by its alpha before it is
            // stored directly; otherwise the channels would exceed alpha and blend wrongly.
            row[x] = qPremultiply(qRgba(0x70, 0x68, 0x90, al));
        }
    }
    p.drawImage(0, 0, clouds);

    // One mountain range. base and height are fractions of the picture height, scale is the width
    // in pixels of the broadest noise cell, and mist is the haze at the foot, whose alpha sets its
    // strength.
    struct Ridge
    {
        qreal base;
        qreal height;
        qreal scale;
        int seed;
        QColor colour;
        QColor mist;
    };
    // Listed from far to near. Each range starts lower, rises less and is darker than the one
    // before, and is painted over it.
    const Ridge ridges[] = {
        {0.80, 0.30, 170, 3, QColor(0x3c, 0x38, 0x5e), QColor(0xd0, 0x84, 0x5c, 80)},
        {0.88, 0.22, 120, 11, QColor(0x26, 0x22, 0x40), QColor(0x90, 0x5a, 0x50, 60)},
        {0.96, 0.16, 90, 23, QColor(0x15, 0x14, 0x26), QColor(0x50, 0x38, 0x48, 50)},
    };
    for (const Ridge& r : ridges) {
        QPainterPath m;
        m.moveTo(0, h);
        for (int x = 0; x <= w; x += 2) {
            // Ridged noise: sharp summits, rough flanks.
            float ridged = 0;
            float amplitude = 0.6f;
            float freq = 1.0f / static_cast<float>(r.scale);
            // n reaches 1 where the noise passes 0.5, and squaring narrows that peak into a
            // summit. The second noise coordinate is a whole number, so each octave runs along one
            // lattice row and varies only with x. The weights add up to about 1.08, so the
            // farthest range can rise to about 0.48 of the height from the top.
            for (int o = 0; o < 6; ++o) {
                const float n = 1.0f - std::fabs(2.0f * Noise(x * freq, 3.0f + o, r.seed + o) - 1.0f);
                ridged += amplitude * n * n;
                amplitude *= 0.45f;
                freq *= 2.1f;
            }
            const qreal y = h * r.base - h * r.height * ridged;
            m.lineTo(x, y);
        }
        m.lineTo(w, h);
        m.closeSubpath();
        p.fillPath(m, r.colour);
        // The band runs from just above the base line to 0.12 h below it and is strongest in the
        // middle. Both ends use the same colour with alpha 0, so the haze fades without a change
        // of hue.
        QLinearGradient mist(0, h * (r.base - 0.02), 0, h * (r.base + 0.12));
        mist.setColorAt(0, QColor(r.mist.red(), r.mist.green(), r.mist.blue(), 0));
        mist.setColorAt(0.5, r.mist);
        mist.setColorAt(1, QColor(r.mist.red(), r.mist.green(), r.mist.blue(), 0));
        p.fillRect(QRectF(0, h * (r.base - 0.02), w, h * 0.14), mist);
    }

    // The citadel on its crag.
    const QColor night(0x0b, 0x0b, 0x16);
    // Ground line of the citadel, y = 154.8 for a height of 258. Walls, towers, windows and gate
    // are all measured upwards from it, so moving it moves them together.
    const qreal base = h * 0.60;
    QPainterPath crag;
    crag.moveTo(w * 0.08, h);
    for (int i = 0; i <= 24; ++i) {
        const qreal t = i / 24.0;
        const qreal x = w * (0.08 + 0.135 * std::pow(t, 0.8));
        // Left flank, climbing from the lower edge to the ground line. i % 24 is zero at both
        // ends, which leaves the jitter of up to 3.5 px out there, so the flank joins its
        // neighbours exactly.
        const qreal y = h - (h - base) * std::pow(t, 0.55) + (i % 24 ? (Hash01(i, 1, 61) - 0.5) * 7 : 0);
        crag.lineTo(x, y);
    }
    // The plateau between the flanks dips at most 2.5 px below the ground line. Towers and wall
    // reach 2 px below that line, so their feet sink into the rock.
    for (int i = 1; i < 12; ++i)
        crag.lineTo(w * (0.215 + 0.18 * i / 12.0), base + Hash01(i, 2, 61) * 2.5);
    for (int i = 0; i <= 24; ++i) {
        const qreal t = i / 24.0;
        const qreal x = w * (0.395 + 0.16 * std::pow(t, 1.3));
        const qreal y = base + (h - base) * std::pow(t, 0.6) + (i % 24 ? (Hash01(i, 3, 61) - 0.5) * 7 : 0);
        crag.lineTo(x, y);
    }
    crag.closeSubpath();

    QPainterPath keep;
    // Sets 3 px teeth every 5.5 px; a tooth that would pass the right end is left out.
    auto battlements = [&](qreal left, qreal right, qreal top) {
        for (qreal x = left; x + 3 <= right; x += 5.5)
            keep.addRect(QRectF(x, top - 3.5, 3, 3.5));
    };
    // Adds a tower standing on the ground line. A positive roof gives a curved spire of that
    // height, zero a flat top with a parapet and battlements.
    auto tower = [&](qreal cx, qreal halfWidth, qreal height, qreal roof) {
        const qreal top = base - height;
        keep.addRect(QRectF(cx - halfWidth, top, halfWidth * 2, height + 2));
        if (roof > 0) {
            QPainterPath spire;
            spire.moveTo(cx - halfWidth - 2.5, top + 1);
            spire.quadTo(cx - halfWidth * 0.4, top - roof * 0.35, cx, top - roof);
            spire.quadTo(cx + halfWidth * 0.4, top - roof * 0.35, cx + halfWidth + 2.5, top + 1);
            spire.closeSubpath();
            keep.addPath(spire);
        } else {
            keep.addRect(QRectF(cx - halfWidth - 1.5, top - 1.5, halfWidth * 2 + 3, 3));
            battlements(cx - halfWidth - 1.5, cx + halfWidth + 1.5, top - 1.5);
        }
    };
    const qreal left = w * 0.222;
    const qreal right = w * 0.39;
    keep.addRect(QRectF(left, base - 24, right - left, 26));
    battlements(left, right, base - 24);
    tower(left + 4, 7, 50, 20);
    tower(right - 4, 6.5, 44, 18);
    tower(w * 0.262, 5, 62, 20);
    tower(w * 0.352, 5, 58, 19);
    // Two towers share this axis: a broad flat one, 74 px high, and a slim one with a spire that
    // rises from it.
    tower(w * 0.307, 12, 74, 0);
    tower(w * 0.307, 5.5, 102, 28);
    // The pole starts at base - 130, the tip of the middle spire (tower 102 plus roof 28). If
    // either height changes, this must follow.
    QPainterPath flag;
    flag.moveTo(w * 0.307, base - 130);
    flag.lineTo(w * 0.307, base - 141);
    flag.lineTo(w * 0.307 + 9, base - 138);
    flag.lineTo(w * 0.307 + 1, base - 135);
    p.fillPath(crag.united(keep).simplified(), night);
    p.strokePath(flag, QPen(night, 1.1));

    // Lit windows and the gate.
    p.setPen(Qt::NoPen);
    // The positions are set by hand to fall on the towers and the wall, so they have to move with
    // the tower calls above.
    const QPointF windows[] = {{w * 0.307, base - 90}, {w * 0.300, base - 60}, {w * 0.314, base - 60},
                               {w * 0.262, base - 48}, {w * 0.352, base - 44}, {left + 4, base - 36},
                               {right - 4, base - 32}, {w * 0.245, base - 12}, {w * 0.37, base - 12}};
    for (QPointF c : windows) {
        QRadialGradient glow(c, 8);
        glow.setColorAt(0, QColor(0xff, 0xb8, 0x50, 110));
        glow.setColorAt(1, QColor(0xff, 0xb8, 0x50, 0));
        p.fillRect(QRectF(c - QPointF(8, 8), QSizeF(16, 16)), glow);
        QPainterPath slit;
        slit.addRoundedRect(QRectF(c - QPointF(1.1, 2.4), QSizeF(2.2, 4.8)), 1.1, 1.1);
        p.fillPath(slit, QColor(0xff, 0xd2, 0x78));
    }
    const QPointF gate(w * 0.307, base - 5);
    QRadialGradient gateGlow(gate, 16);
    gateGlow.setColorAt(0, QColor(0xff, 0xa0, 0x40, 150));
    gateGlow.setColorAt(1, QColor(0xff, 0xa0, 0x40, 0));
    p.fillRect(QRectF(gate - QPointF(16, 16), QSizeF(32, 32)), gateGlow);
    QPainterPath arch;
    arch.addRoundedRect(QRectF(gate.x() - 3.5, gate.y() - 7, 7, 9), 3.5, 3.5);
    p.fillPath(arch, QColor(0xff, 0xc0, 0x60));

    // Foreground ridge with a road of torches winding up to the gate.
    QPainterPath fore;
    fore.moveTo(0, h);
    for (int x = 0; x <= w; x += 2) {
        // The second coordinate is fixed, so this is a one-dimensional profile. The edge lies
        // between 1.02 h and 0.90 h, which means it may dip below the picture in places.
        const float n = Fbm(x / 90.0f, 9.5f, 41, 5);
        fore.lineTo(x, h * 1.02 - h * 0.12 * n);
    }
    fore.lineTo(w, h);
    fore.closeSubpath();
    p.fillPath(fore, QColor(0x07, 0x07, 0x0e));

    // Vignette.
    QRadialGradient vignette(QPointF(w / 2.0, h * 0.45), w * 0.62);
    // The picture stays untouched out to 55% of the radius, about 200 px from the centre at a
    // width of 588, and darkens only beyond that.
    vignette.setColorAt(0.55, QColor(0, 0, 0, 0));
    vignette.setColorAt(1.0, QColor(0, 0, 0, 150));
    p.fillRect(img.rect(), vignette);
    return img;
}

// The channel in which a bar's liquid stands. The housing in the window background and the bar's
// own pictures both take it from TroughOf, which is what makes them line up.
struct Trough
{
    QRectF rect; // in control coordinates
};

// The channel is 19 px wide for bars of 39 px or more, otherwise 15, with 7 px left free above and
// below. For the 33 px bar this gives left 9 and height 204, for the 39 px bar left 10. Rounding
// down puts the left edge on a whole pixel.
Trough TroughOf(const Place& bar)
{
    const qreal inner = bar.width >= 39 ? 19 : 15;
    const qreal left = std::floor((bar.width - inner) / 2.0);
    return {QRectF(left, 7, inner, bar.height - 14)};
}

// Draws the empty channel in window coordinates. MakeBar later cuts this area out of the finished
// background, so whatever is painted here also appears in the bar's pictures.
void DrawBarHousing(QPainter& p, const Place& bar)
{
    const Trough t = TroughOf(bar);
    const QRectF r = t.rect.translated(bar.left, bar.top);
    const QPainterPath channel = RoundRect(r, r.width() / 2);
    QLinearGradient glass(r.left(), 0, r.right(), 0);
    glass.setColorAt(0, QColor(0x06, 0x07, 0x0c));
    glass.setColorAt(0.4, QColor(0x14, 0x16, 0x20));
    glass.setColorAt(1, QColor(0x05, 0x05, 0x08));
    p.fillPath(channel, glass);
    InsetShadow(p, channel, 4, 200);
    MetalRim(p, RoundRect(r.adjusted(-1.5, -1.5, 1.5, 1.5), r.width() / 2 + 1.5), 2.0,
             SteelGradient(r.top(), r.bottom()));
}

// Builds the window from the bottom up: shadow, stone, rims, scene, then the recesses in which the
// controls sit. Only the two bar housings follow the layout table; the other sockets are fixed
// numbers chosen to surround their controls, so moving a control there means adjusting them here.
QImage Background()
{
    const int w = kWindowWidth;
    const int h = kWindowHeight;
    const QPainterPath shape = WindowShape();

    QImage img = NewCanvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Drop shadow: the only half-transparent part of the window besides its edge.
    {
        // The shadow has a canvas of its own because Blurred works on a whole image. The painter
        // is ended before the image is read.
        QImage shadow = NewCanvas(w, h);
        QPainter s(&shadow);
        s.setRenderHint(QPainter::Antialiasing);
        s.fillPath(shape.translated(0, 9), QColor(0, 0, 0, 175));
        s.end();
        p.drawImage(0, 0, Blurred(shadow, 6));
    }

    // Stone body, lit from above.
    const QImage stone = StoneTexture(w, h, 1234, QColor(0x1a, 0x18, 0x16), QColor(0x4a, 0x43, 0x3a));
    p.save();
    p.setClipPath(shape);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, stone);
    // Source mode has replaced the shadow under the body with opaque stone. Normal blending must
    // be back before the light is painted, or its translucent colours would replace the stone and
    // make the window see-through.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QRadialGradient light(QPointF(w * 0.42, 40), w * 0.75);
    light.setColorAt(0, QColor(0xff, 0xd8, 0xa0, 40));
    light.setColorAt(0.6, QColor(0, 0, 0, 0));
    light.setColorAt(1, QColor(0, 0, 0, 120));
    p.fillRect(img.rect(), light);
    // Masonry joints.
    p.setPen(QPen(QColor(0, 0, 0, 70), 1.2));
    for (int row = 0; row < 8; ++row) {
        const qreal y = 130 + row * 58;
        p.drawLine(QPointF(18, y), QPointF(834, y));
        // Alternate rows are shifted by 70 px, half a block of 140, so the upright joints do not
        // run through. The clip trims lines that reach beyond the body.
        const qreal shift = (row % 2) ? 0 : 70;
        for (qreal x = 60 + shift; x < 834; x += 140)
            p.drawLine(QPointF(x, y - 58), QPointF(x, y));
    }
    p.setPen(QPen(QColor(0xff, 0xe8, 0xc0, 18), 1));
    for (int row = 0; row < 8; ++row)
        p.drawLine(QPointF(18, 131.2 + row * 58), QPointF(834, 131.2 + row * 58));
    p.restore();

    // Outer rim and an inner fillet.
    MetalRim(p, shape, 3.5, GoldGradient(0, h * 0.9));
    // Runs 9 px inside the straight sides of the body. The wide dark stroke is laid first and the
    // thin gold one on top, which leaves a dark edge on both sides of the gold.
    QPainterPath fillet;
    fillet.moveTo(46, 89);
    fillet.lineTo(806, 89);
    fillet.lineTo(825, 108);
    fillet.lineTo(825, 502);
    fillet.lineTo(806, 521);
    fillet.lineTo(46, 521);
    fillet.lineTo(27, 502);
    fillet.lineTo(27, 108);
    fillet.closeSubpath();
    p.strokePath(fillet, QPen(QColor(0x0a, 0x07, 0x04, 160), 2.4));
    p.strokePath(fillet, QPen(QBrush(GoldGradient(80, 530)), 1.0));

    // The scene window.
    const QRectF sceneRect(48, 104, 588, 258);
    const QPainterPath sceneFrame = RoundRect(sceneRect, 8);
    p.save();
    p.setClipPath(sceneFrame);
    // The scene is made at exactly the size of its frame, so it is drawn without scaling; the clip
    // rounds its corners.
    p.drawImage(sceneRect.topLeft(), Scene(static_cast<int>(sceneRect.width()), static_cast<int>(sceneRect.height())));
    p.restore();
    // Comes after the scene, so that the shadow falls on the picture and it appears to lie behind
    // the frame.
    InsetShadow(p, sceneFrame, 6, 170);
    MetalRim(p, RoundRect(sceneRect.adjusted(-2, -2, 2, 2), 10), 3.5,
             GoldGradient(sceneRect.top(), sceneRect.bottom()));
    for (QPointF c : {sceneRect.topLeft(), sceneRect.topRight(), sceneRect.bottomLeft(), sceneRect.bottomRight()})
        Gem(p, c, 4.5, QColor(0xb0, 0x20, 0x18));

    // Crest with the title.
    {
        const QPainterPath title = TextPath(QStringLiteral("VARNOTH"), Font(fonts.serif, 34), QPointF(426, 58), 6);
        EngravedText(p, title, GoldGradient(40, 76, 1), QColor(0x1a, 0x0e, 0x04), QColor(0xff, 0x9a, 0x30, 150), 5);
        p.strokePath(title.translated(0, -0.6), QPen(QColor(0xff, 0xf4, 0xd0, 60), 0.6));
        // Mirrors one curve about the axis. It ends at 426 - 176 = 250 and 426 + 176 = 602, the
        // two feet of the crest.
        for (int side : {-1, 1}) {
            QPainterPath flourish;
            flourish.moveTo(426 + side * 112, 70);
            flourish.cubicTo(426 + side * 140, 70, 426 + side * 150, 80, 426 + side * 176, 82);
            p.strokePath(flourish, QPen(QColor(0x0a, 0x06, 0x02, 180), 3));
            p.strokePath(flourish, QPen(QBrush(GoldGradient(66, 84)), 1.5));
        }
        Gem(p, QPointF(426, 22), 5, QColor(0xc0, 0x28, 0x1c));
    }

    // The gauge housing on the right: both progress bars, close and minimise.
    {
        // Covers x 645 to 788 and y 86 to 342, which takes in both bars and the close and minimise
        // buttons of the layout.
        const QRectF plate(645, 86, 143, 256);
        const QPainterPath plateShape = RoundRect(plate, 9);
        QLinearGradient metal(plate.left(), 0, plate.right(), 0);
        metal.setColorAt(0, QColor(0x1c, 0x1b, 0x1a));
        metal.setColorAt(0.5, QColor(0x2a, 0x28, 0x26));
        metal.setColorAt(1, QColor(0x16, 0x15, 0x14));
        p.fillPath(plateShape, metal);
        InsetShadow(p, plateShape, 5, 170);
        MetalRim(p, plateShape, 3, GoldGradient(plate.top(), plate.bottom()));
        for (qreal y : {94.0, 334.0})
            for (qreal x : {653.0, 780.0})
                p.fillPath(Circle(QPointF(x, y), 2.2), QBrush(GoldGradient(y - 2, y + 2)));
        // These must be drawn after the plate, which would otherwise cover them, and before
        // MakeBar copies the areas.
        DrawBarHousing(p, Find("file_progress"));
        DrawBarHousing(p, Find("total_progress"));
        // Engraved diamonds down the right edge, under the window buttons.
        for (int i = 0; i < 6; ++i) {
            const QPointF c(759, 168 + i * 28);
            p.fillPath(Diamond(c + QPointF(0, 1), 4, 7), QColor(0, 0, 0, 160));
            p.fillPath(Diamond(c, 4, 7), QBrush(GoldGradient(c.y() - 7, c.y() + 7, i == 0 ? 1 : 0)));
        }
    }

    // Status plaque for the three text lines.
    {
        // The three labels begin at x = 70 and span y 384 to 436, inside this plaque of 374 to
        // 440.
        const QRectF plaque(58, 374, 288, 66);
        const QPainterPath shapePlaque = RoundRect(plaque, 6);
        p.fillPath(shapePlaque, QColor(0x0e, 0x0d, 0x0c, 235));
        InsetShadow(p, shapePlaque, 5, 200);
        MetalRim(p, RoundRect(plaque.adjusted(-1.5, -1.5, 1.5, 1.5), 7), 2,
                 GoldGradient(plaque.top(), plaque.bottom()));
    }

    // Sockets of Full check, Start and the link buttons.
    {
        // The Full check button occupies x 67 to 209 and y 447 to 496, so the socket shows 7 px at
        // the sides and 6 px above and below.
        const QRectF full(60, 441, 156, 61);
        const QPainterPath fullShape = Cartouche(full, 20);
        p.fillPath(fullShape, QColor(0x0c, 0x0b, 0x0a));
        InsetShadow(p, fullShape, 5, 220);
        MetalRim(p, fullShape, 2.5, GoldGradient(full.top(), full.bottom()));

        // Centre of the Start button: 365 + 114 / 2 = 422 and 380 + 116 / 2 = 438.
        const QPointF centre(422, 438);
        const QPainterPath socket = Circle(centre, 64);
        p.fillPath(socket, QColor(0x0c, 0x0b, 0x0a));
        InsetShadow(p, socket, 6, 220);
        MetalRim(p, Circle(centre, 66), 4, GoldGradient(centre.y() - 66, centre.y() + 66));
        for (int i = 0; i < 8; ++i) {
            // The offset of an eighth of a half turn puts the studs between the axes, so none sits
            // straight above, below or beside the socket.
            const qreal a = i * M_PI / 4 + M_PI / 8;
            const QPointF c = centre + QPointF(std::cos(a), std::sin(a)) * 74;
            p.fillPath(Diamond(c, 3.2, 3.2), QBrush(GoldGradient(c.y() - 3, c.y() + 3)));
        }

        // Leaves 8 px on every side of the three link buttons, which span x 721 to 820 and y 452
        // to 482.
        const QRectF links(713, 444, 115, 46);
        const QPainterPath linkShape = RoundRect(links, 10);
        p.fillPath(linkShape, QColor(0x0e, 0x0d, 0x0c));
        InsetShadow(p, linkShape, 4, 200);
        MetalRim(p, linkShape, 2.5, GoldGradient(links.top(), links.bottom()));

        // Rails joining the sockets.
        for (auto [from, to] : {std::pair{218.0, 354.0}, std::pair{490.0, 710.0}}) {
            QPainterPath rail;
            // The height 471 matches the middle of the Full check socket (471.5). Both rails stop
            // a few pixels short of the sockets, and the diamond marks the middle of each.
            rail.moveTo(from, 471);
            rail.lineTo(to, 471);
            p.strokePath(rail, QPen(QColor(0x08, 0x06, 0x02, 190), 4));
            p.strokePath(rail, QPen(QBrush(GoldGradient(469, 473)), 1.8));
            p.fillPath(Diamond(QPointF((from + to) / 2, 471), 6, 6), QBrush(GoldGradient(465, 477, 1)));
        }
        Gem(p, QPointF(426, 560), 7, QColor(0xc0, 0x28, 0x1c));
        QPainterPath drop;
        drop.moveTo(404, 540);
        drop.quadTo(426, 552, 448, 540);
        p.strokePath(drop, QPen(QBrush(GoldGradient(538, 552)), 1.6));
    }

    // Bosses at the corners.
    for (QPointF c : {QPointF(30, 92), QPointF(822, 92), QPointF(30, 518), QPointF(822, 518)})
        Gem(p, c, 8, QColor(0xb8, 0x24, 0x18));
    p.end();
    return img;
}

// ---------------------------------------------------------------------------------------------
// Progress bars

struct Liquid
{
    QColor core;
    QColor mid;
    QColor edge;
};

const Liquid kArcane{QColor(0x9c, 0xe6, 0xff), QColor(0x2c, 0x90, 0xf0), QColor(0x0a, 0x2c, 0x78)};
const Liquid kEmber{QColor(0xff, 0xe8, 0x9a), QColor(0xf2, 0x9c, 0x28), QColor(0x7c, 0x2c, 0x06)};

// The four pictures of one progress bar. background and bar are complete cut-outs of the same
// area, with the channel empty and full; peak and decoration are transparent overlays.
struct BarPictures
{
    QImage background;
    QImage bar;
    QImage peak;
    QImage decoration;
};

// Derives a bar's pictures from the finished window picture, so Background has to run first.
// peakOffsetY must be the value the control is given, since the peak picture is built around it;
// seed varies swirls and bubbles.
BarPictures MakeBar(const QImage& window, const Place& place, int peakOffsetY, const Liquid& liquid, int seed)
{
    BarPictures out;
    const QRect area(place.left, place.top, place.width, place.height);
    // Cutting the area from the window makes the control continue its surroundings pixel for
    // pixel.
    out.background = window.copy(area).convertToFormat(QImage::Format_ARGB32);
    const Trough t = TroughOf(place);
    const QPainterPath channel = RoundRect(t.rect, t.rect.width() / 2);

    // Bar: the same housing with the channel full of glowing liquid.
    out.bar = out.background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QImage fill = NewCanvas(place.width, place.height);
        for (int y = 0; y < place.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(fill.scanLine(y));
            for (int x = 0; x < place.width; ++x) {
                // Position of the pixel's centre across the channel, from 0 at the left wall to 1
                // at the right. With left 9 and width 15, x = 16 gives 0.5. Pixels outside the
                // channel stay transparent.
                const float across = static_cast<float>((x + 0.5 - t.rect.left()) / t.rect.width());
                if (across < 0 || across > 1)
                    continue;
                // Lit from the left like a glass tube; slow swirls along it.
                const float round = 1.0f - std::pow(std::fabs(across - 0.42f) / 0.58f, 2.0f);
                const float swirl = Fbm(x / 6.0f, y / 22.0f, seed, 4);
                // round is 1 at 42% of the width and drops to about 0.48 at the left wall and 0 at
                // the right, so the right side is darker. The swirl factor may take the blend
                // above 1, which Mix clamps.
                QColor c = Mix(liquid.edge, liquid.mid, Smoothstep(0.0f, 0.7f, round) * (0.75f + 0.5f * swirl));
                // The core colour enters only where round exceeds 0.72; the swirl then shifts the
                // blend by up to 0.125 either way, so the bright zone looks uneven.
                c = Mix(c, liquid.core, Smoothstep(0.72f, 1.0f, round) * 0.8f + (swirl - 0.5f) * 0.25f);
                row[x] = qRgb(c.red(), c.green(), c.blue());
            }
        }
        QPainter p(&out.bar);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(channel);
        p.drawImage(0, 0, fill);
        // Rising bubbles.
        for (int i = 0; i < 26; ++i) {
            // Centres keep 3 px away from the side walls; the clip cuts bubbles that cross the
            // ends of the channel.
            const QPointF c(t.rect.left() + 3 + Hash01(i, 1, seed) * (t.rect.width() - 6),
                            t.rect.top() + Hash01(i, 2, seed) * t.rect.height());
            const qreal r = 0.8 + 1.4 * Hash01(i, 3, seed);
            p.setPen(QPen(QColor(liquid.core.red(), liquid.core.green(), liquid.core.blue(), 150), 0.8));
            p.setBrush(QColor(liquid.core.red(), liquid.core.green(), liquid.core.blue(), 50));
            p.drawEllipse(c, r, r);
        }
    }
    {
        QPainter p(&out.bar);
        p.setRenderHint(QPainter::Antialiasing);
        // Repeats the housing's glass shading over the liquid, but weaker: depth 3 and alpha 150
        // instead of 4 and 200. This painter has no clip left from the bubbles.
        InsetShadow(p, channel, 3, 150);
    }

    // Peak: a bright meniscus on the moving edge, which sits peakOffsetY above the picture's centre.
    const int ph = 2 * peakOffsetY + 10;
    out.peak = NewCanvas(place.width, ph);
    {
        QPainter p(&out.peak);
        p.setRenderHint(QPainter::Antialiasing);
        // Always 5 px from the top, because the picture is twice the offset plus 10 high: for
        // offset 19 it is 48 high and the edge is at 24 - 19 = 5. That is just the room the glow
        // above the edge needs.
        const qreal edge = ph / 2.0 - peakOffsetY;
        const QRectF tube(t.rect.left(), 0, t.rect.width(), ph);
        p.setClipPath(RoundRect(tube, 2));
        QLinearGradient under(0, edge, 0, edge + 26);
        under.setColorAt(0, QColor(liquid.core.red(), liquid.core.green(), liquid.core.blue(), 170));
        under.setColorAt(1, QColor(liquid.core.red(), liquid.core.green(), liquid.core.blue(), 0));
        p.fillRect(QRectF(tube.left(), edge, tube.width(), 26), under);
        QLinearGradient above(0, edge - 5, 0, edge);
        above.setColorAt(0, QColor(liquid.core.red(), liquid.core.green(), liquid.core.blue(), 0));
        above.setColorAt(1, QColor(liquid.core.red(), liquid.core.green(), liquid.core.blue(), 140));
        p.fillRect(QRectF(tube.left(), edge - 5, tube.width(), 5), above);
        p.fillPath(RoundRect(QRectF(tube.left(), edge - 1.2, tube.width(), 3.2), 1.5), QColor(0xff, 0xf8, 0xe8, 235));
        // The liquid's glow must stay inside the tube, but the spark is meant to cross it: its
        // horizontal line reaches 3 px beyond each wall.
        p.setClipping(false);
        const QPointF spark(tube.center().x(), edge + 0.4);
        QRadialGradient star(spark, 6);
        star.setColorAt(0, QColor(0xff, 0xfa, 0xee, 230));
        star.setColorAt(1, QColor(0xff, 0xfa, 0xee, 0));
        p.fillRect(QRectF(spark - QPointF(6, 6), QSizeF(12, 12)), star);
        p.setPen(QPen(QColor(0xff, 0xfa, 0xee, 200), 0.8));
        p.drawLine(spark - QPointF(0, 5), spark + QPointF(0, 5));
        p.drawLine(spark - QPointF(tube.width() / 2 + 3, 0), spark + QPointF(tube.width() / 2 + 3, 0));
    }

    // Decoration: glass reflections, gauge ticks and metal caps over the ends.
    out.decoration = NewCanvas(place.width, place.height);
    {
        QPainter p(&out.decoration);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = t.rect;
        // A bright reflection near the left wall and a faint one near the right; the stops with
        // alpha 0 between them keep the middle of the tube clear.
        QLinearGradient streak(r.left(), 0, r.right(), 0);
        streak.setColorAt(0.10, QColor(0xff, 0xf6, 0xe0, 0));
        streak.setColorAt(0.24, QColor(0xff, 0xf6, 0xe0, 80));
        streak.setColorAt(0.36, QColor(0xff, 0xf6, 0xe0, 0));
        streak.setColorAt(0.80, QColor(0xff, 0xf6, 0xe0, 0));
        streak.setColorAt(0.88, QColor(0xff, 0xf6, 0xe0, 30));
        streak.setColorAt(0.96, QColor(0xff, 0xf6, 0xe0, 0));
        p.fillPath(RoundRect(r, r.width() / 2), streak);
        for (int k = 1; k < 10; ++k) {
            // Ticks mark tenths of the whole control height, counted from the bottom: in a bar of
            // 218 px the fifth, which is longer, lies at y = 109. A wide dark line under each gold
            // one gives it an edge.
            const qreal y = place.height - place.height * k / 10.0;
            const qreal len = (k == 5) ? 5 : 3;
            p.setPen(QPen(QColor(0x0a, 0x06, 0x02, 200), 2.2));
            p.drawLine(QPointF(r.right() + 2.5, y), QPointF(r.right() + 2.5 + len, y));
            p.drawLine(QPointF(r.left() - 2.5, y), QPointF(r.left() - 2.5 - len, y));
            p.setPen(QPen(QBrush(GoldGradient(y - 1, y + 1, 1)), 1.0));
            p.drawLine(QPointF(r.right() + 2.5, y), QPointF(r.right() + 2.5 + len, y));
            p.drawLine(QPointF(r.left() - 2.5, y), QPointF(r.left() - 2.5 - len, y));
        }
        for (bool top : {true, false}) {
            // The channel runs from y = 7 to 211 in a bar 218 px high; the caps cover 1 to 14 and
            // 204 to 217, hiding both rounded ends.
            const QRectF cap = top ? QRectF(r.left() - 3, 1, r.width() + 6, 13)
                                   : QRectF(r.left() - 3, place.height - 14, r.width() + 6, 13);
            const QPainterPath capShape = RoundRect(cap, 4);
            p.fillPath(capShape.translated(0, 1.2), QColor(0, 0, 0, 150));
            p.fillPath(capShape, QBrush(GoldGradient(cap.top(), cap.bottom())));
            p.strokePath(capShape, QPen(QColor(0x2a, 0x1a, 0x06, 220), 1));
            p.fillPath(Circle(cap.center(), 2.2), QColor(0x30, 0x1c, 0x06));
            p.fillPath(Circle(cap.center() - QPointF(0.5, 0.5), 1.2), QColor(0xff, 0xe6, 0xa0));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Buttons

QImage Finish(const QImage& up, State state)
{
    // Only the disabled state is changed, to nearly grey and 62% brightness. The others pass
    // through, as their differences were painted already.
    return state == State::Dis ? Dimmed(up, 0.08f, 0.62f) : up;
}

// Draws the round Start button at the size in the layout. Only Over has a look of its own here;
// Dis is the normal picture dimmed, and a Down request would look like Up.
QImage StartButton(const QString& caption, const QFont& font, State state)
{
    const Place& place = Find("StartBtn");
    QImage img = NewCanvas(place.width, place.height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(place.width / 2.0, place.height / 2.0);
    const bool over = state == State::Over;

    QConicalGradient ring(c, 110);
    const QColor hi = over ? QColor(0xff, 0xec, 0xb0) : QColor(0xf4, 0xd6, 0x88);
    const QColor lo = over ? QColor(0xa8, 0x70, 0x22) : QColor(0x7a, 0x4e, 0x14);
    // Nine stops alternate between light and dark. The first and the last are both light, so the
    // ring closes without a seam.
    for (int i = 0; i <= 8; ++i)
        ring.setColorAt(i / 8.0, (i % 2) ? lo : hi);
    // Each disc covers the middle of the one before, which leaves the metal ring visible between
    // radius 47 and 54.5.
    p.fillPath(Circle(c, 55.5), QColor(0x10, 0x0a, 0x04));
    p.fillPath(Circle(c, 54.5), ring);
    p.fillPath(Circle(c, 47), QColor(0x1a, 0x0e, 0x06));
    // 24 short notches, one every 15 degrees, kept within the metal ring.
    for (int i = 0; i < 24; ++i) {
        const qreal a = i * M_PI / 12;
        const QPointF d(std::cos(a), std::sin(a));
        p.setPen(QPen(QColor(0x3a, 0x22, 0x08, 200), 1.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + d * 49.5, c + d * 53);
    }

    QRadialGradient core(c - QPointF(0, 14), 56);
    if (over) {
        core.setColorAt(0, QColor(0xf8, 0x78, 0x30));
        core.setColorAt(0.45, QColor(0xb0, 0x30, 0x12));
        core.setColorAt(1, QColor(0x40, 0x08, 0x06));
    } else {
        core.setColorAt(0, QColor(0xc0, 0x44, 0x1c));
        core.setColorAt(0.5, QColor(0x72, 0x18, 0x0c));
        core.setColorAt(1, QColor(0x24, 0x06, 0x06));
    }
    p.fillPath(Circle(c, 45.5), core);
    InsetShadow(p, Circle(c, 45.5), 5, 170);
    // Glaze on the upper half.
    QLinearGradient glaze(0, c.y() - 44, 0, c.y());
    glaze.setColorAt(0, QColor(0xff, 0xf0, 0xd8, over ? 80 : 60));
    glaze.setColorAt(1, QColor(0xff, 0xf0, 0xd8, 0));
    QPainterPath cap;
    cap.addEllipse(QRectF(c.x() - 34, c.y() - 42, 68, 40));
    p.fillPath(cap, glaze);

    // Arabic letters join up, and extra spacing would pull the joins apart, so right-to-left
    // captions get none.
    const QPainterPath text = TextPath(caption, font, c + QPointF(0, 1), caption.isRightToLeft() ? 0 : 1.5);
    EngravedText(p, text, GoldGradient(c.y() - 12, c.y() + 12, over ? 1 : 0), QColor(0x1c, 0x08, 0x02),
                 over ? QColor(0xff, 0xc0, 0x50, 200) : QColor(0xff, 0x90, 0x30, 70), over ? 5 : 3);
    p.end();
    return Finish(img, state);
}

// Draws a captioned plaque for any layout size, from the 19 x 12 language buttons to the 142 x 49
// Full check button. Rim width, tip length and text treatment adapt to the height.
QImage PlaqueButton(const Place& place, const QString& caption, const QFont& font, State state, qreal spacing)
{
    QImage img = NewCanvas(place.width, place.height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const bool over = state == State::Over;
    const bool down = state == State::Down;
    // The inset keeps the outer half of the metal stroke, at most 1.2 px, on the canvas.
    const QRectF r = QRectF(img.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // Tips grow with the height up to 16 px: the Full check button has an inner height of 46, and
    // 0.42 x 46 = 19.3 is cut to 16.
    const qreal point = std::min<qreal>(r.height() * 0.42, 16);
    const QPainterPath shape = Cartouche(r, point);

    QLinearGradient face(0, r.top(), 0, r.bottom());
    if (over) {
        face.setColorAt(0, QColor(0x5a, 0x24, 0x14));
        face.setColorAt(0.5, QColor(0x3c, 0x14, 0x0a));
        face.setColorAt(1, QColor(0x22, 0x0a, 0x06));
    } else {
        face.setColorAt(0, QColor(0x3a, 0x34, 0x2e));
        face.setColorAt(0.5, QColor(0x24, 0x20, 0x1c));
        face.setColorAt(1, QColor(0x14, 0x12, 0x10));
    }
    p.fillPath(shape, face);
    if (down)
        InsetShadow(p, shape, 4, 200);
    // The fixed seed gives all states of a plaque the same grain, so the surface does not jump
    // when the state changes. The texture comes out opaque; the opacity set below makes it faint.
    const QImage grain = StoneTexture(place.width, place.height, 77, QColor(0, 0, 0, 0), QColor(0x60, 0x58, 0x50));
    p.save();
    p.setClipPath(shape);
    p.setOpacity(0.18);
    p.drawImage(0, 0, grain);
    p.restore();
    MetalRim(p, shape, r.height() > 30 ? 2.4 : (r.height() > 12 ? 1.6 : 0.9),
             GoldGradient(r.top(), r.bottom(), over ? 1 : 0));

    // A pressed caption moves slightly right and down, in step with the inset shadow above.
    const QPointF centre = QPointF(r.center()) + (down ? QPointF(0.5, 1) : QPointF(0, 0));
    const QPainterPath text = TextPath(caption, font, centre, spacing);
    const QLinearGradient gold =
        GoldGradient(centre.y() - font.pixelSize() / 2.0, centre.y() + font.pixelSize() / 2.0, over ? 1 : 0);
    if (place.height < 16) {
        // Too small for an outline and a glow: plain bright letters.
        p.fillPath(text.translated(0, 0.8), QColor(0, 0, 0, 200));
        p.fillPath(text, over ? QBrush(QColor(0xff, 0xee, 0xc0)) : QBrush(QColor(0xf0, 0xcc, 0x78)));
    } else {
        // Outside the hover state the glow colour has alpha 0, and EngravedText then skips the
        // halo.
        EngravedText(p, text, gold, QColor(0x14, 0x08, 0x02), over ? QColor(0xff, 0xb0, 0x40, 190) : QColor(0, 0, 0, 0),
                     4);
    }
    p.end();
    return Finish(img, state);
}

enum class Glyph
{
    Close,
    Minimise,
    Globe,
    Chat,
    Community,
};

// Returns line art centred on c with a half-size of about s. The paths are meant to be stroked,
// not filled: the close and minimise signs are open lines and enclose no area.
QPainterPath GlyphPath(Glyph glyph, QPointF c, qreal s)
{
    QPainterPath g;
    switch (glyph) {
    case Glyph::Close:
        g.moveTo(c + QPointF(-s, -s));
        g.lineTo(c + QPointF(s, s));
        g.moveTo(c + QPointF(s, -s));
        g.lineTo(c + QPointF(-s, s));
        break;
    case Glyph::Minimise:
        g.moveTo(c + QPointF(-s, s * 0.55));
        g.lineTo(c + QPointF(s, s * 0.55));
        break;
    case Glyph::Globe:
        g.addEllipse(c, s, s);
        g.addEllipse(c, s * 0.42, s);
        g.moveTo(c + QPointF(-s, 0));
        g.lineTo(c + QPointF(s, 0));
        // At half the radius a circle is 0.866 s wide to each side, so lines of 0.86 s end right
        // at the globe's outline.
        g.moveTo(c + QPointF(-s * 0.86, -s * 0.5));
        g.lineTo(c + QPointF(s * 0.86, -s * 0.5));
        g.moveTo(c + QPointF(-s * 0.86, s * 0.5));
        g.lineTo(c + QPointF(s * 0.86, s * 0.5));
        break;
    case Glyph::Chat: {
        const QRectF bubble(c.x() - s, c.y() - s * 0.8, 2 * s, s * 1.45);
        g.addRoundedRect(bubble, s * 0.45, s * 0.45);
        QPainterPath tail;
        // The tail begins and ends just inside the bubble's lower edge, which lies at 0.65 s, so
        // the strokes connect.
        tail.moveTo(c + QPointF(-s * 0.45, s * 0.6));
        tail.lineTo(c + QPointF(-s * 0.75, s * 1.15));
        tail.lineTo(c + QPointF(-s * 0.05, s * 0.64));
        g.addPath(tail);
        break;
    }
    case Glyph::Community:
        g.addEllipse(c + QPointF(-s * 0.42, -s * 0.42), s * 0.32, s * 0.32);
        g.addEllipse(c + QPointF(s * 0.48, -s * 0.32), s * 0.27, s * 0.27);
        g.moveTo(c + QPointF(-s * 1.0, s * 0.85));
        g.cubicTo(c + QPointF(-s * 1.0, s * 0.05), c + QPointF(s * 0.16, s * 0.05), c + QPointF(s * 0.16, s * 0.85));
        g.moveTo(c + QPointF(s * 0.3, s * 0.1));
        g.cubicTo(c + QPointF(s * 0.62, -s * 0.05), c + QPointF(s * 1.05, s * 0.1), c + QPointF(s * 1.05, s * 0.7));
        break;
    }
    return g;
}

// Small square window buttons (close, minimise).
QImage WindowButton(const Place& place, Glyph glyph, State state)
{
    QImage img = NewCanvas(place.width, place.height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const bool over = state == State::Over;
    const bool down = state == State::Down;
    const QRectF r = QRectF(img.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QPainterPath shape = RoundRect(r, 4);
    QLinearGradient face(0, r.top(), 0, r.bottom());
    if (over) {
        face.setColorAt(0, QColor(0xb8, 0x30, 0x1c));
        face.setColorAt(1, QColor(0x50, 0x0c, 0x06));
    } else {
        face.setColorAt(0, QColor(0x44, 0x22, 0x1a));
        face.setColorAt(1, QColor(0x1a, 0x0c, 0x08));
    }
    p.fillPath(shape, face);
    if (down)
        InsetShadow(p, shape, 3, 200);
    MetalRim(p, shape, 1.4, GoldGradient(r.top(), r.bottom(), over ? 1 : 0));
    const QPointF c = QPointF(r.center()) + (down ? QPointF(0.5, 0.8) : QPointF(0, 0));
    // The sign is sized by the shorter side: 19 x 0.24, about 4.6 px, for the close button and 13
    // x 0.24, about 3.1 px, for minimise.
    const qreal s = std::min(r.width(), r.height()) * 0.24;
    const QPainterPath g = GlyphPath(glyph, c, s);
    // A wider dark copy 1 px lower goes first, so the sign stands out from the face in every
    // state.
    p.strokePath(g.translated(0, 1), QPen(QColor(0, 0, 0, 180), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.strokePath(g, QPen(over ? QColor(0xff, 0xec, 0xb8) : QColor(0xe8, 0xc0, 0x6c), 2.0, Qt::SolidLine, Qt::RoundCap));
    p.end();
    return Finish(img, state);
}

// Round link medallions.
QImage LinkButton(const Place& place, Glyph glyph, State state)
{
    QImage img = NewCanvas(place.width, place.height);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const bool over = state == State::Over;
    const bool down = state == State::Down;
    const QPointF c(place.width / 2.0, place.height / 2.0);
    // Takes the radius from the width alone, so the place has to be square. At 30 px it is 13.5,
    // and the rim with its dark under-stroke reaches exactly to the picture's edge: 13 + 2 = 15.
    const qreal r = place.width / 2.0 - 1.5;
    QRadialGradient face(c - QPointF(r * 0.3, r * 0.4), r * 1.5);
    if (over) {
        face.setColorAt(0, QColor(0x3c, 0x6c, 0x8c));
        face.setColorAt(1, QColor(0x0c, 0x1a, 0x2a));
    } else {
        face.setColorAt(0, QColor(0x2c, 0x34, 0x40));
        face.setColorAt(1, QColor(0x0a, 0x0c, 0x12));
    }
    p.fillPath(Circle(c, r), face);
    if (down)
        InsetShadow(p, Circle(c, r), 3, 200);
    MetalRim(p, Circle(c, r - 0.5), 2.0, GoldGradient(c.y() - r, c.y() + r, over ? 1 : 0));
    const QPointF gc = c + (down ? QPointF(0.5, 0.8) : QPointF(0, 0));
    const QPainterPath g = GlyphPath(glyph, gc, r * 0.5);
    p.strokePath(g.translated(0, 0.9), QPen(QColor(0, 0, 0, 170), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(g, QPen(over ? QColor(0xff, 0xee, 0xc0) : QColor(0xe2, 0xbc, 0x68), 1.5, Qt::SolidLine, Qt::RoundCap,
                         Qt::RoundJoin));
    p.end();
    return Finish(img, state);
}

// ---------------------------------------------------------------------------------------------
// Output

void Save(QImage image, const QString& path)
{
    // Works on this function's own copy, so the caller's picture keeps its colours. It has to come
    // before the write, and every picture the program writes passes through here.
    AvoidColourKey(image);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qUtf8Printable(path));
        std::exit(1);
    }
}

// These names end up in the file names and in the keys of Skin::layout. Sheet looks the pictures
// up by kButtonStates, so both lists must agree.
QString StateName(State s)
{
    switch (s) {
    case State::Up:
        return "up";
    case State::Over:
        return "over";
    case State::Down:
        return "down";
    case State::Dis:
        return "dis";
    }
    // Reached only for a value outside the enumeration.
    return {};
}

// All finished pictures. main turns the keys straight into file names, so changing a key renames a
// file.
struct Skin
{
    std::map<int, QImage> pack;
    std::map<QString, QImage> layout; // "<control>_<what>"
};

// Draws everything in memory before anything is written. The background comes first, because both
// bars are cut out of it.
Skin Draw()
{
    Skin skin;
    const QImage background = Background();
    skin.pack[kBackgroundId] = background;

    const BarPictures file = MakeBar(background, Find("file_progress"), kFilePeakOffsetY, kArcane, 5);
    const BarPictures total = MakeBar(background, Find("total_progress"), kTotalPeakOffsetY, kEmber, 9);
    // The pointers refer to the two locals above, which outlive the loop.
    for (const auto& [name, bar] :
         {std::pair{QString("file_progress"), &file}, std::pair{QString("total_progress"), &total}}) {
        skin.layout[name + "_background"] = bar->background;
        skin.layout[name + "_bar"] = bar->bar;
        skin.layout[name + "_peak"] = bar->peak;
        skin.layout[name + "_decoration"] = bar->decoration;
    }

    const State states[] = {State::Up, State::Over, State::Down, State::Dis};
    // Nine buttons in four states. The names must match kLayoutButtons, from which Sheet builds
    // the same keys, and the layout table, from which Find takes the sizes.
    for (State s : states) {
        const QString suffix = "_" + StateName(s);
        skin.layout["CloseBtn" + suffix] = WindowButton(Find("CloseBtn"), Glyph::Close, s);
        skin.layout["MinBtn" + suffix] = WindowButton(Find("MinBtn"), Glyph::Minimise, s);
        skin.layout["WebsiteBtn" + suffix] = LinkButton(Find("WebsiteBtn"), Glyph::Globe, s);
        skin.layout["FbBtn" + suffix] = LinkButton(Find("FbBtn"), Glyph::Community, s);
        skin.layout["CpBtn" + suffix] = LinkButton(Find("CpBtn"), Glyph::Chat, s);
        skin.layout["ForumBtn" + suffix] = PlaqueButton(Find("ForumBtn"), "FORUM", Font(fonts.serif, 12), s, 2.5);
        skin.layout["LbBtn" + suffix] = PlaqueButton(Find("LbBtn"), "RANKINGS", Font(fonts.serif, 13), s, 1.2);
        skin.layout["engBtn" + suffix] = PlaqueButton(Find("engBtn"), "EN", Font(fonts.sans, 8), s, 0.2);
        skin.layout["secondlangBtn" + suffix] =
            PlaqueButton(Find("secondlangBtn"), QString::fromUtf8("ع"), Font(fonts.sans, 9), s, 0);
    }

    // Captions and fonts of one language. base is added to the picture ids and must be one of
    // kLanguageBases, or Sheet will not find the pictures.
    struct Captions
    {
        int base;
        QString fullCheck;
        QFont fullCheckFont;
        qreal fullCheckSpacing;
        QString start;
        QFont startFont;
    };
    const Captions languages[] = {
        {0, "FULL CHECK", Font(fonts.serif, 15), 1.6, "START", Font(fonts.serif, 21)},
        {100, QString::fromUtf8("فحص كامل"), Font(fonts.arabic, 24), 0, QString::fromUtf8("ابدأ"),
         Font(fonts.arabic, 36)},
    };
    // Three states for each of the two buttons, with no pressed picture. English takes ids 50 to
    // 55 and Arabic 150 to 155; its Full check picture for hovering, for example, is 100 + 52 =
    // 152.
    for (const Captions& l : languages) {
        const Place& full = Find("FullCheckBtn");
        skin.pack[l.base + kFullCheckDisabled] =
            PlaqueButton(full, l.fullCheck, l.fullCheckFont, State::Dis, l.fullCheckSpacing);
        skin.pack[l.base + kFullCheckUp] =
            PlaqueButton(full, l.fullCheck, l.fullCheckFont, State::Up, l.fullCheckSpacing);
        skin.pack[l.base + kFullCheckOver] =
            PlaqueButton(full, l.fullCheck, l.fullCheckFont, State::Over, l.fullCheckSpacing);
        skin.pack[l.base + kStartDisabled] = StartButton(l.start, l.startFont, State::Dis);
        skin.pack[l.base + kStartUp] = StartButton(l.start, l.startFont, State::Up);
        skin.pack[l.base + kStartOver] = StartButton(l.start, l.startFont, State::Over);
    }
    return skin;
}

// What the window will look like: the real controls over the background, on a desktop.
QImage Preview(const Skin& skin, int language)
{
    QImage out(kWindowWidth, kWindowHeight, QImage::Format_ARGB32_Premultiplied);
    {
        // This painter ends with its block, because only one painter at a time may be active on an
        // image. The gradient fills the whole, still uninitialised picture.
        QPainter p(&out);
        QLinearGradient desk(0, 0, kWindowWidth, kWindowHeight);
        desk.setColorAt(0, QColor(0x3a, 0x4c, 0x5e));
        desk.setColorAt(1, QColor(0x5e, 0x6e, 0x74));
        p.fillRect(out.rect(), desk);
        p.drawImage(0, 0, skin.pack.at(kBackgroundId));
    }
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Sets up a real progress bar that is never shown and renders it into the picture at its
    // place. The peak offset has to be the one MakeBar used, or the bright line would miss the
    // edge of the liquid.
    auto placeBar = [&](const char* name, int peakOffsetY, qint64 position) {
        const Place& place = Find(name);
        QtALProgressBar bar;
        bar.setGeometry(place.left, place.top, place.width, place.height);
        bar.setProperty("Background", skin.layout.at(QString(name) + "_background"));
        bar.setProperty("Bar", skin.layout.at(QString(name) + "_bar"));
        bar.setProperty("Peak", skin.layout.at(QString(name) + "_peak"));
        bar.setProperty("Decoration", skin.layout.at(QString(name) + "_decoration"));
        bar.SetProgressDirection(QtALProgressBar::pdBottomToTop);
        bar.SetMax(100);
        bar.SetPeakY(peakOffsetY);
        bar.SetPosition(position);
        // Passing DrawChildren alone leaves out the widget's own window background, which would
        // otherwise be painted over the picture.
        bar.render(&p, QPoint(place.left, place.top), QRegion(), QWidget::DrawChildren);
    };
    placeBar("file_progress", kFilePeakOffsetY, 64);
    placeBar("total_progress", kTotalPeakOffsetY, 38);

    auto placeButton = [&](const char* name, const QImage& up, const QImage& over, bool hovered) {
        const Place& place = Find(name);
        QtImgBtn btn;
        btn.setObjectName(name);
        btn.SetInterval(0);
        btn.setGeometry(place.left, place.top, place.width, place.height);
        btn.SetAutoSize(true);
        btn.LoadUpPict(up);
        btn.LoadOverPict(over);
        btn.SetEnabled(true);
        // No pointer moves in this run, so the handler is called directly.
        if (hovered)
            btn.Control().OnMouseEnter();
        btn.render(&p, QPoint(place.left, place.top), QRegion(), QWidget::DrawChildren);
    };
    // Only buttons marked visible in the layout appear. The CpBtn and Full check buttons are shown
    // hovered, so the preview includes both looks.
    for (const char* name : {"CloseBtn", "MinBtn", "WebsiteBtn", "FbBtn", "CpBtn"})
        placeButton(name, skin.layout.at(QString(name) + "_up"), skin.layout.at(QString(name) + "_over"),
                    QString(name) == "CpBtn");
    // language is a base id, 0 or 100; at() throws for an id that Draw did not make.
    placeButton("StartBtn", skin.pack.at(language + kStartUp), skin.pack.at(language + kStartOver), false);
    placeButton("FullCheckBtn", skin.pack.at(language + kFullCheckUp), skin.pack.at(language + kFullCheckOver), true);

    // The three status lines in the window's label colours.
    struct Line
    {
        const char* name;
        QColor colour;
        QString text;
    };
    // Sample texts only; position and size of each line come from the layout table.
    const Line lines[] = {
        {"speedStatus", QColor(0x75, 0x77, 0x73), "1.84 MB/s"},
        {"downloadStatus", QColor(0x75, 0x77, 0x73), "148.20 MB / 390.61 MB"},
        {"lblStatus", QColor(0x87, 0x8a, 0x85),
         language == 0 ? QString("Downloading data\\textures\\terrain.pak")
                       : QString::fromUtf8("تحميل قائمة التحديثات")},
    };
    QFont labelFont(fonts.serif);
    labelFont.setPixelSize(11);
    p.setFont(labelFont);
    for (const Line& l : lines) {
        const Place& place = Find(l.name);
        p.setPen(l.colour);
        p.drawText(QRect(place.left, place.top, place.width, place.height), Qt::AlignLeft | Qt::AlignVCenter, l.text);
    }
    p.end();
    // The desktop gradient made every pixel opaque, so dropping the alpha channel loses nothing.
    return out.convertToFormat(QImage::Format_RGB32);
}

// Every button state side by side, for reviewing the look.
QImage Sheet(const Skin& skin)
{
    // Columns are 128 + 32 = 160 px apart, enough for the widest button picture of 142 px.
    const int cell = 128;
    struct Row
    {
        QString title;
        std::vector<QImage> pictures;
    };
    std::vector<Row> rows;
    // Keys are put together from the shared name lists, and at() throws if Draw left one out. The
    // lengths are passed explicitly because a string_view need not end in a zero.
    for (std::string_view name : kLayoutButtons) {
        Row row{QString::fromUtf8(name.data(), static_cast<int>(name.size())), {}};
        for (std::string_view state : kButtonStates)
            row.pictures.push_back(
                skin.layout.at(row.title + "_" + QString::fromUtf8(state.data(), static_cast<int>(state.size()))));
        rows.push_back(row);
    }
    // Columns follow kButtonStates: up, over, down, disabled. These buttons have no pressed
    // picture, so the up picture fills the third column too.
    for (int base : kLanguageBases) {
        rows.push_back(
            {QString("pack %1-%2").arg(base + 50).arg(base + 52),
             {skin.pack.at(base + 51), skin.pack.at(base + 52), skin.pack.at(base + 51), skin.pack.at(base + 50)}});
        rows.push_back(
            {QString("pack %1-%2").arg(base + 53).arg(base + 55),
             {skin.pack.at(base + 54), skin.pack.at(base + 55), skin.pack.at(base + 54), skin.pack.at(base + 53)}});
    }
    // The image needs its height before it is created, so the rows are measured first: 30 px for
    // the headings, then the tallest picture plus 14 for each row. The drawing loop below must
    // advance by the same amounts.
    int height = 30;
    for (const Row& r : rows) {
        int tallest = 0;
        for (const QImage& i : r.pictures)
            tallest = std::max(tallest, i.height());
        height += tallest + 14;
    }
    QImage out(130 + 4 * (cell + 32), height, QImage::Format_RGB32);
    out.fill(QColor(0x24, 0x22, 0x20));
    QPainter p(&out);
    QFont f(fonts.sans);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(0xc8, 0xc0, 0xb0));
    for (int i = 0; i < 4; ++i)
        p.drawText(QRect(130 + i * (cell + 32), 6, cell, 18), Qt::AlignLeft,
                   QString::fromUtf8(kButtonStates[i].data(), static_cast<int>(kButtonStates[i].size())));
    int y = 30;
    for (const Row& r : rows) {
        int tallest = 0;
        for (const QImage& i : r.pictures)
            tallest = std::max(tallest, i.height());
        p.drawText(QRect(8, y, 120, tallest), Qt::AlignLeft | Qt::AlignVCenter, r.title);
        for (size_t i = 0; i < r.pictures.size(); ++i)
            p.drawImage(130 + static_cast<int>(i) * (cell + 32), y, r.pictures[i]);
        y += tallest + 14;
    }
    return out;
}

} // namespace

// Reads the options, loads the fonts, draws the skin and writes it, then the optional preview and
// sheet. Returns 2 for wrong arguments and 1 if a font, directory or file fails.
int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, which picks its platform then. It lets the
    // program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString preview;
    QString sheet;
    // When an option is found, it and its value are removed and i stays put, as the next argument
    // has moved into its place. From --sheet s.png out only "out" remains. A repeated option keeps
    // its last value.
    for (int i = 0; i + 1 < args.size();) {
        if (args[i] == "--preview" || args[i] == "--sheet") {
            (args[i] == "--preview" ? preview : sheet) = args[i + 1];
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: skingen [--preview FILE] [--sheet FILE] OUT_DIR\n");
        return 2;
    }
    // Needs the application object above and must come before Draw, which sets the captions in
    // these fonts.
    fonts.serif = LoadFont("/usr/share/fonts/opentype/urw-base35/P052-Bold.otf", "fonts-urw-base35");
    fonts.arabic = LoadFont("/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Bold.ttf", "fonts-hosny-amiri");
    fonts.sans = LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core");

    const QDir out(args[0]);
    // mkpath creates missing parent directories too and accepts ones that already exist.
    if (!out.mkpath("pack") || !out.mkpath("layout")) {
        std::fprintf(stderr, "skingen: cannot create %s\n", qUtf8Printable(out.path()));
        return 1;
    }
    const Skin skin = Draw();
    for (const auto& [id, image] : skin.pack)
        Save(image, out.filePath(QString("pack/%1.png").arg(id)));
    for (const auto& [name, image] : skin.layout)
        Save(image, out.filePath("layout/" + name + ".png"));
    if (!preview.isEmpty()) {
        // One preview per language: look.png is written with English captions and look-ar.png with
        // Arabic ones.
        Save(Preview(skin, 0), preview);
        QString arabic = preview;
        arabic.replace(".png", "-ar.png");
        Save(Preview(skin, 100), arabic);
    }
    if (!sheet.isEmpty())
        Save(Sheet(skin), sheet);
    return 0;
}

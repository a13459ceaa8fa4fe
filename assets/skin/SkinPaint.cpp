/*
 * Computes the textures, metal strokes, soft shadows and outlined text from which the skin's
 * pictures are built. An integer hash of position and seed feeds smooth noise, the noise is summed
 * into fractal noise, and the stone texture blends two colours by it. Shadows and text glows are
 * painted on a separate transparent canvas, blurred there and then drawn through the caller's
 * painter, whose state is saved and restored. Routines that touch pixels directly first bring the
 * image to the 32-bit format their arithmetic needs.
 */
#include "SkinPaint.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace skin {

namespace {

// Works in unsigned arithmetic, where overflow wraps by definition, so negative coordinates are
// fine and the result depends on the three arguments alone.
uint32_t Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Blurs one row (stride 1) or one column (stride = pixels per row) in place with a running sum, so
// the cost does not grow with the radius. Needs count of at least 1.
void BoxBlurLine(QRgb* line, int count, int stride, int radius, std::vector<QRgb>& scratch)
{
    // The line is overwritten while later pixels still need the old values, so the sums read from
    // this copy.
    scratch.resize(count);
    for (int i = 0; i < count; ++i)
        scratch[i] = line[i * stride];
    int sums[4] = {0, 0, 0, 0};
    auto add = [&](QRgb c, int sign) {
        sums[0] += sign * qAlpha(c);
        sums[1] += sign * qRed(c);
        sums[2] += sign * qGreen(c);
        sums[3] += sign * qBlue(c);
    };
    const int window = 2 * radius + 1;
    // Positions beyond the ends repeat the end pixel: with radius 2 the first window reads pixels
    // 0, 0, 0, 1, 2.
    for (int i = -radius; i <= radius; ++i)
        add(scratch[std::clamp(i, 0, count - 1)], 1);
    for (int i = 0; i < count; ++i) {
        // All four sums are divided the same way, so premultiplied colours never come to exceed
        // their alpha.
        line[i * stride] = qRgba(sums[1] / window, sums[2] / window, sums[3] / window, sums[0] / window);
        add(scratch[std::clamp(i - radius, 0, count - 1)], -1);
        add(scratch[std::clamp(i + radius + 1, 0, count - 1)], 1);
    }
}

} // namespace

float Hash01(int x, int y, int seed)
{
    // 24 bits fit a float exactly; both 0 and 1 can occur.
    return static_cast<float>(Hash(x, y, seed) & 0xffffff) / float(0xffffff);
}

float Smoothstep(float edge0, float edge1, float x)
{
    // The edges must differ, or this divides by zero. Smoothstep(0.25, 0.75, 0.5) gives t = 0.5
    // and returns 0.5.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float Noise(float x, float y, int seed)
{
    // floor, not a plain cast, keeps the lattice cells continuous across zero for negative
    // coordinates.
    const int xi = static_cast<int>(std::floor(x));
    const int yi = static_cast<int>(std::floor(y));
    const float fx = x - xi;
    const float fy = y - yi;
    const float u = fx * fx * (3 - 2 * fx);
    const float v = fy * fy * (3 - 2 * fy);
    const float a = Hash01(xi, yi, seed);
    const float b = Hash01(xi + 1, yi, seed);
    const float c = Hash01(xi, yi + 1, seed);
    const float d = Hash01(xi + 1, yi + 1, seed);
    return (a + (b - a) * u) + ((c + (d - c) * u) - (a + (b - a) * u)) * v;
}

float Fbm(float x, float y, int seed, int octaves)
{
    float sum = 0;
    float amplitude = 0.5f;
    float norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed, so the layers do not repeat one pattern at different
        // sizes.
        sum += amplitude * Noise(x, y, seed + i * 101);
        norm += amplitude;
        x *= 2.03f;
        y *= 2.03f;
        amplitude *= 0.5f;
    }
    // Five octaves add up to a weight of 0.96875; dividing by it keeps the result in [0, 1]. At
    // least one octave is required.
    return sum / norm;
}

QColor Mix(const QColor& a, const QColor& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

QImage NewCanvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before anything is blended
    // onto it.
    image.fill(Qt::transparent);
    return image;
}

QImage StoneTexture(int w, int h, int seed, const QColor& dark, const QColor& light)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float broad = Fbm(x / 110.0f, y / 110.0f, seed);
            const float grain = Noise(x / 2.2f, y / 2.2f, seed + 17);
            // The ridge peaks at 1 where the noise crosses 0.5, which turns those contours into
            // thin crack lines.
            const float ridge = 1.0f - std::fabs(2.0f * Fbm(x / 70.0f, y / 55.0f, seed + 31, 4) - 1.0f);
            const float crack = Smoothstep(0.93f, 0.99f, ridge);
            // After grain and cracks t may lie between about -0.24 and 1.11; Mix clamps it.
            float t = 0.15f + 0.85f * Smoothstep(0.25f, 0.75f, broad);
            t += (grain - 0.5f) * 0.22f;
            t -= crack * 0.28f;
            const QColor c = Mix(dark, light, t);
            // qRgb sets full alpha, so the alpha of dark and light has no effect.
            row[x] = qRgb(c.red(), c.green(), c.blue());
        }
    }
    return image;
}

// Tone 1 is the brighter gold, 2 a dull grey, and other values give the standard gold. The range
// is in painter coordinates, so pass the top and bottom of the shape being painted.
QLinearGradient GoldGradient(qreal top, qreal bottom, int tone)
{
    QLinearGradient g(0, top, 0, bottom);
    if (tone == 1) {
        g.setColorAt(0.0, QColor(0xff, 0xf4, 0xc4));
        g.setColorAt(0.38, QColor(0xf6, 0xc8, 0x5c));
        g.setColorAt(0.52, QColor(0xc0, 0x86, 0x28));
        g.setColorAt(0.7, QColor(0xf4, 0xcc, 0x6a));
        g.setColorAt(1.0, QColor(0x9a, 0x66, 0x1c));
    } else if (tone == 2) {
        g.setColorAt(0.0, QColor(0xb8, 0xb2, 0xa4));
        g.setColorAt(0.45, QColor(0x8a, 0x84, 0x78));
        g.setColorAt(0.55, QColor(0x5e, 0x5a, 0x52));
        g.setColorAt(1.0, QColor(0x74, 0x70, 0x66));
    } else {
        g.setColorAt(0.0, QColor(0xfb, 0xe6, 0xa0));
        g.setColorAt(0.38, QColor(0xde, 0xa8, 0x46));
        g.setColorAt(0.52, QColor(0x9c, 0x68, 0x1c));
        g.setColorAt(0.7, QColor(0xdc, 0xae, 0x52));
        g.setColorAt(1.0, QColor(0x70, 0x48, 0x12));
    }
    return g;
}

QLinearGradient SteelGradient(qreal top, qreal bottom)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0.0, QColor(0x9c, 0x9c, 0x98));
    g.setColorAt(0.45, QColor(0x5a, 0x5a, 0x58));
    g.setColorAt(0.55, QColor(0x3a, 0x3a, 0x3a));
    g.setColorAt(1.0, QColor(0x6a, 0x68, 0x64));
    return g;
}

void MetalRim(QPainter& p, const QPainterPath& path, qreal width, const QBrush& metal)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Strokes are centred on the path: 2 px of extra width leaves a 1 px dark line on each side of
    // the metal.
    p.strokePath(path, QPen(QColor(0x0c, 0x08, 0x04, 230), width + 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(path, QPen(metal, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(path.translated(-0.4, -0.6), QPen(QColor(0xff, 0xf2, 0xc8, 70), std::max<qreal>(0.8, width / 4),
                                                   Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.restore();
}

// Starts from a dark sheet, cuts out the area shifted right and down, blurs what is left and draws
// it clipped to the area. The shift leaves the dark band along the top and left.
void InsetShadow(QPainter& p, const QPainterPath& area, qreal depth, int alpha)
{
    const QRect bounds = area.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    const int margin = static_cast<int>(depth * 3) + 4;
    QImage shade = NewCanvas(bounds.width() + 2 * margin, bounds.height() + 2 * margin);
    shade.fill(QColor(0, 0, 0, alpha));
    {
        QPainter s(&shade);
        s.setRenderHint(QPainter::Antialiasing);
        s.setCompositionMode(QPainter::CompositionMode_Clear);
        s.translate(margin - bounds.left(), margin - bounds.top());
        // Clear mode erases by coverage and ignores the brush colour.
        s.fillPath(area.translated(depth * 0.6, depth), Qt::black);
    }
    shade = Blurred(shade, std::max(1, static_cast<int>(depth / 2)));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(area);
    p.drawImage(bounds.left() - margin, bounds.top() - margin, shade);
    p.restore();
}

QImage Blurred(const QImage& image, int radius, int passes)
{
    // Premultiplied colours keep transparent pixels from bleeding their colour into the blur.
    // bits() below detaches the data, so the caller's image stays unchanged.
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (radius <= 0)
        return result;
    std::vector<QRgb> scratch;
    const int w = result.width();
    const int h = result.height();
    auto* bits = reinterpret_cast<QRgb*>(result.bits());
    const int stride = static_cast<int>(result.bytesPerLine() / 4);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y)
            BoxBlurLine(bits + y * stride, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x)
            BoxBlurLine(bits + x, h, stride, radius, scratch);
    }
    return result;
}

QPainterPath TextPath(const QString& text, const QFont& font, QPointF centre, qreal letterSpacing)
{
    QFont f = font;
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    QPainterPath path;
    path.addText(0, 0, f, text);
    // Centres the visible outline, not the baseline or advance width.
    const QRectF box = path.boundingRect();
    return path.translated(centre - box.center());
}

void EngravedText(QPainter& p, const QPainterPath& text, const QBrush& fill, const QColor& outline, const QColor& glow,
                  qreal glowRadius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (glow.alpha() > 0 && glowRadius > 0) {
        const QRect bounds = text.boundingRect().toAlignedRect();
        const int margin = static_cast<int>(glowRadius * 3) + 2;
        QImage halo = NewCanvas(bounds.width() + 2 * margin, bounds.height() + 2 * margin);
        {
            QPainter h(&halo);
            h.setRenderHint(QPainter::Antialiasing);
            h.translate(margin - bounds.left(), margin - bounds.top());
            h.fillPath(text, glow);
            h.strokePath(text, QPen(glow, glowRadius));
        }
        halo = Blurred(halo, static_cast<int>(glowRadius));
        p.drawImage(bounds.left() - margin, bounds.top() - margin, halo);
    }
    // The order matters: the fill goes last and covers the inner half of the outline, leaving 0.8
    // px of it outside the letters.
    p.fillPath(text.translated(0, 1.5), QColor(0, 0, 0, 170));
    p.strokePath(text, QPen(outline, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(text, fill);
    p.restore();
}

QImage Dimmed(const QImage& image, float saturation, float brightness)
{
    // Needs straight colours, because brightness is scaled without touching alpha. With saturation
    // 0.08 and brightness 0.62, red (200, 0, 0) has grey 60 and becomes (44, 34, 34).
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb c = row[x];
            const float grey = 0.3f * qRed(c) + 0.59f * qGreen(c) + 0.11f * qBlue(c);
            auto channel = [&](int v) {
                const float mixed = grey + (v - grey) * saturation;
                return std::clamp(static_cast<int>(std::lround(mixed * brightness)), 0, 255);
            };
            row[x] = qRgba(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)), qAlpha(c));
        }
    }
    return result;
}

void AvoidColourKey(QImage& image)
{
    // In premultiplied form a half-transparent white would be stored as grey and slip past the
    // test below. Alpha is ignored in the test and kept in the result.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((row[x] & 0x00ffffffu) == 0x00ffffffu)
                row[x] = (row[x] & 0xff000000u) | 0x00fefefeu;
    }
}

} // namespace skin

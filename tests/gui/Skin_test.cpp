// Checks on the committed default skin: what the window relies on when it shows these pictures.
#include "../../assets/skin/SkinLayout.h"

#include "support/OffscreenApp.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

// A string_view need not end in a null character, so its length is passed along with its data.
QString Name(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

QImage Layout(const QString& file)
{
    // Takes the name without its extension, composed by the tests from a control and a state or
    // part, as in "file_progress_background".
    return QImage(QDir(LAUNCHER_SOURCE_DIR "/assets/skin/png/layout").filePath(file + ".png"));
}

QImage Pack(int id)
{
    // Pictures of the pack are named by number alone, the same numbers the window uses.
    return QImage(QDir(LAUNCHER_SOURCE_DIR "/assets/skin/png/pack").filePath(QString("%1.png").arg(id)));
}

// The front layer shows pure white as a hole, so no drawn pixel may be exactly white.
int WhitePixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = argb.pixel(x, y);
            // Adds 1 for each pixel that is both visible and pure white. 0x00ffffff is fully
            // transparent and does not count, while 0x01ffffff, barely visible, does: the colour
            // alone makes the hole.
            count += qAlpha(c) > 0 && (c & 0x00ffffffu) == 0x00ffffffu;
        }
    return count;
}

bool Opaque(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 255)
                return false;
    return true;
}

} // namespace

TEST(DefaultSkin, BackgroundHasAnIrregularHalfTransparentOutline)
{
    const QImage bg = Pack(skin::kBackgroundId).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(bg.isNull());
    EXPECT_EQ(bg.size(), QSize(skin::kWindowWidth, skin::kWindowHeight));
    EXPECT_EQ(qAlpha(bg.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(bg.pixel(851, 699)), 0);
    EXPECT_EQ(qAlpha(bg.pixel(426, 300)), 255);
    int partial = 0;
    // Counts the pixels with alpha from 1 to 254. An outline cut by a one-bit mask has just 0 and
    // 255 and would give zero here.
    for (int y = 0; y < bg.height(); ++y)
        for (int x = 0; x < bg.width(); ++x)
            partial += qAlpha(bg.pixel(x, y)) > 0 && qAlpha(bg.pixel(x, y)) < 255;
    EXPECT_GT(partial, 1000) << "per-pixel alpha, not a plain mask";
    EXPECT_EQ(WhitePixels(bg), 0);
}

// Ties the bars' pictures to their places in the layout and to the background, so that a change to
// one of the three without the others shows up.
TEST(DefaultSkin, ProgressBarPicturesFitTheirPlaceAndTheBackground)
{
    const QImage bg = Pack(skin::kBackgroundId).convertToFormat(QImage::Format_ARGB32);
    for (const char* name : {"file_progress", "total_progress"}) {
        SCOPED_TRACE(name);
        const skin::Place& place = skin::Find(name);
        const QRect rect(place.left, place.top, place.width, place.height);
        for (std::string_view what : skin::kBarPictures) {
            const QImage picture = Layout(QString(name) + "_" + Name(what));
            ASSERT_FALSE(picture.isNull()) << what;
            // The width must match exactly, while a picture may be lower than its place.
            EXPECT_EQ(picture.width(), place.width) << what;
            EXPECT_LE(picture.height(), place.height) << what;
            EXPECT_EQ(WhitePixels(picture), 0) << what;
        }
        // Drawn without blending over the window's own background: opaque, and seamless with it.
        const QImage background = Layout(QString(name) + "_background");
        EXPECT_EQ(background.size(), rect.size());
        EXPECT_TRUE(Opaque(background));
        EXPECT_TRUE(Opaque(Layout(QString(name) + "_bar")));
        // Cuts the bar's rectangle out of the window's background and compares pixel by pixel.
        // Both sides are ARGB32, as QImage's == needs equal formats. A difference would show as a
        // visible box around the bar.
        EXPECT_EQ(background.convertToFormat(QImage::Format_ARGB32), bg.copy(rect));
    }
}

TEST(DefaultSkin, EveryButtonPictureHasItsControlsSize)
{
    // These buttons have one picture for each state, and each must fill its control exactly, so
    // that a change of state neither shifts nor scales what is drawn.
    for (std::string_view button : skin::kLayoutButtons) {
        const skin::Place& place = skin::Find(button);
        for (std::string_view state : skin::kButtonStates) {
            const QString file = Name(button) + "_" + Name(state);
            SCOPED_TRACE(file.toStdString());
            const QImage picture = Layout(file);
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.size(), QSize(place.width, place.height));
            EXPECT_EQ(WhitePixels(picture), 0);
        }
    }
    for (int base : skin::kLanguageBases) {
        // Walks the consecutive numbers of one language: those below kStartDisabled belong to Full
        // check, the rest to Start. So 150 is measured against the Full check button and 153
        // against Start.
        for (int offset = skin::kFullCheckDisabled; offset <= skin::kStartOver; ++offset) {
            const int id = base + offset;
            SCOPED_TRACE(id);
            const skin::Place& place = skin::Find(offset < skin::kStartDisabled ? "FullCheckBtn" : "StartBtn");
            const QImage picture = Pack(id).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.size(), QSize(place.width, place.height));
            // The window test relies on this too: a point just inside Start's corner must lie
            // outside the front layer's shape.
            EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0) << "shaped: corners are cut out of the window";
            EXPECT_EQ(WhitePixels(picture), 0);
        }
    }
}

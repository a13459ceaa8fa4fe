/*
 * These tests store a pack of PNG images as a launcher resource and read it back through TPngPack.
 * Ordinary packs go from pictures through BuildPack; tests that need an unusual table lay out the
 * plain bytes themselves and pass them to ScramblePack. Either way the resource has to be stored
 * before a TPngPack is constructed with the resource name, because the constructor loads it. A
 * lookup that fails throws and leaves the caller's image as it was. A pack that is rejected while
 * loading ends the process with exit code 1, so those cases run as death tests.
 */
#include "Pngpack.h"
#include "ResourceCommands.h"
#include "platform/Exception.h"
#include "support/FakeLauncher.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <sstream>

using platform::ResourceType;

namespace {

// A picture that tells which image it is: its size and its one colour.
QImage Picture(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

std::vector<uint8_t> Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

std::string PngText(const QImage& image)
{
    const auto b = Png(image);
    return {b.begin(), b.end()};
}

class PngPackTest : public testing::Test
{
protected:
    TempTree tree;
    // Built from tree.Path(), so tree has to stay declared above it: members are initialised in
    // declaration order.
    FakeLauncher launcher{tree.Path()};

    void StorePack(const std::vector<uint8_t>& stored) const
    {
        launcher.Set(ResourceType::RcData, kPackResourceId, stored);
    }
    void StoreImages(const std::vector<std::pair<int32_t, QImage>>& images) const
    {
        std::vector<std::pair<int32_t, std::vector<uint8_t>>> pngs;
        for (const auto& [id, image] : images)
            pngs.emplace_back(id, Png(image));
        StorePack(BuildPack(pngs));
    }
};

// One pixel is enough to check the content, because each picture is filled with a single colour;
// the size tells apart pictures that might share one.
void ExpectImage(const TPngPack& pack, int32_t id, int width, int height, QRgb colour)
{
    QImage image;
    pack.GetImage(id, image);
    EXPECT_EQ(image.size(), QSize(width, height)) << id;
    EXPECT_EQ(image.pixel(0, 0), colour) << id;
}

void ExpectNoSuchImage(const TPngPack& pack, int32_t id)
{
    // A recognisable 3 x 3 picture goes in, so that the checks after the catch can prove a failed
    // lookup did not overwrite it.
    QImage image = Picture(3, 3, 0xFF123456);
    try {
        pack.GetImage(id, image);
        ADD_FAILURE() << "image " << id << " found";
    } catch (const platform::Exception& e) {
        EXPECT_STREQ(e.what(), "No such image!");
    }
    EXPECT_EQ(image.size(), QSize(3, 3));
    EXPECT_EQ(image.pixel(1, 1), 0xFF123456u);
}

} // namespace

TEST_F(PngPackTest, ASingleEntryPackGivesItsImage)
{
    StoreImages({{7, Picture(5, 4, 0xFF00FF00)}});
    const TPngPack pack(kPackResourceId);
    ASSERT_EQ(pack.Entries().size(), 1u);
    ExpectImage(pack, 7, 5, 4, 0xFF00FF00);
    ExpectNoSuchImage(pack, 8);
}

TEST_F(PngPackTest, OfTwoEntriesWithOneIdTheLaterInTheTableWins)
{
    StoreImages({{-1, Picture(852, 700, 0x80102030)},
                 {50, Picture(2, 2, 0xFFFF0000)},
                 {50, Picture(3, 3, 0xFF0000FF)},
                 {51, Picture(4, 4, 0xFFFFFFFF)}});
    TPngPack pack;
    pack.Load(kPackResourceId);
    ExpectImage(pack, 50, 3, 3, 0xFF0000FF);
    ExpectImage(pack, -1, 852, 700, 0x80102030); // keeps its alpha
    ExpectImage(pack, 51, 4, 4, 0xFFFFFFFF);

    // Loading again rebuilds the same table.
    const auto first = pack.Entries();
    pack.Load(kPackResourceId);
    ASSERT_EQ(pack.Entries().size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(pack.Entries()[i].id, first[i].id);
        EXPECT_EQ(pack.Entries()[i].offset, first[i].offset);
    }
    // A null name changes nothing.
    pack.Load(platform::ResourceName());
    EXPECT_EQ(pack.Entries().size(), first.size());
}

TEST_F(PngPackTest, ReservedFieldsAreIgnored)
{
    const auto a = Png(Picture(1, 1, 0xFF010203));
    const auto b = Png(Picture(2, 1, 0xFF040506));
    std::vector<uint8_t> plain = a;
    plain.insert(plain.end(), b.begin(), b.end());
    // Appends one 12-byte table entry: id, reserved word and offset, each as four bytes with the
    // lowest first. An id of 1 becomes 01 00 00 00.
    const auto put = [&](int32_t id, uint32_t reserved, int32_t offset) {
        for (uint32_t v : {static_cast<uint32_t>(id), reserved, static_cast<uint32_t>(offset)})
            for (int i = 0; i < 4; ++i)
                plain.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(1, 0xFFFFFFFF, 0);
    // The second PNG was appended straight after the first, so it starts at the first one's
    // length.
    put(2, 0x12345678, static_cast<int32_t>(a.size()));
    StorePack(ScramblePack(plain));
    const TPngPack pack(kPackResourceId);
    ExpectImage(pack, 1, 1, 1, 0xFF010203);
    ExpectImage(pack, 2, 2, 1, 0xFF040506);
}

TEST_F(PngPackTest, APackWithoutAResourceNameIsEmpty)
{
    // The resource does exist here, which shows that a default-constructed pack stays empty until
    // Load is called.
    StoreImages({{1, Picture(1, 1, 0xFF000000)}});
    const TPngPack pack;
    EXPECT_TRUE(pack.Entries().empty());
    for (int32_t id : {-1, 0, 1})
        ExpectNoSuchImage(pack, id);
}

TEST_F(PngPackTest, AnEntryPointingAtNoPngReportsTheDecodersError)
{
    std::vector<uint8_t> plain = Png(Picture(1, 1, 0xFF000000));
    const int32_t table = static_cast<int32_t>(plain.size());
    // Offset 0 is the one real PNG, 3 lands inside its signature, and -5 lies before the data. The
    // four entries take 48 bytes, so table + 100 is past the end of the table.
    const int32_t offsets[] = {0, 3, table + 100, -5}; // image k has id k
    for (int32_t id = 0; id < 4; ++id)
        for (uint32_t v : {static_cast<uint32_t>(id), 0u, static_cast<uint32_t>(offsets[id])})
            for (int i = 0; i < 4; ++i)
                plain.push_back(static_cast<uint8_t>(v >> (8 * i)));
    StorePack(ScramblePack(plain));
    const TPngPack pack(kPackResourceId);
    // Bad offsets do not stop the pack from loading; they only matter once GetImage is asked for
    // that entry.
    ASSERT_EQ(pack.Entries().size(), 4u);
    ExpectImage(pack, 0, 1, 1, 0xFF000000);
    for (int32_t id : {1, 2, 3}) {
        QImage image = Picture(2, 2, 0xFFABCDEF);
        EXPECT_THROW(pack.GetImage(id, image), platform::Exception) << id;
        EXPECT_EQ(image.pixel(0, 0), 0xFFABCDEFu) << id;
    }
}

TEST_F(PngPackTest, PackforgeSkinRoundTrip)
{
    // The file's base name becomes the image id, including the negative one. Thumbs.db adds no
    // entry, hence the count of three below.
    tree.Write("skin/-1.png", PngText(Picture(852, 700, 0x00000000)));
    tree.Write("skin/50.png", PngText(Picture(120, 40, 0xFF202020)));
    tree.Write("skin/150.png", PngText(Picture(121, 41, 0xFF303030)));
    tree.Write("skin/Thumbs.db", "junk");
    std::ostringstream out, err;
    ASSERT_EQ(packforge::RunSkin({launcher.PathText(), (tree.Path() / "skin").string()}, out, err), 0) << err.str();

    const TPngPack pack(kPackResourceId);
    EXPECT_EQ(pack.Entries().size(), 3u);
    ExpectImage(pack, -1, 852, 700, 0x00000000);
    ExpectImage(pack, 50, 120, 40, 0xFF202020);
    ExpectImage(pack, 150, 121, 41, 0xFF303030);
    EXPECT_TRUE(launcher.RunsCleanly());
}

class PngPackDeathTest : public PngPackTest
{
protected:
    // In this style the child process runs the test again from its start up to the death
    // statement, so the fixture and the stored pack are rebuilt there too.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void ExpectLoadExits(const char* what)
    {
        EXPECT_EXIT(TPngPack pack(kPackResourceId), testing::ExitedWithCode(1), "") << what;
    }
};

TEST_F(PngPackDeathTest, AMissingPackEndsTheProcess)
{
    ExpectLoadExits("no pack resource");
}

TEST_F(PngPackDeathTest, AnyChangedByteEndsTheProcess)
{
    const auto stored = BuildPack({{-1, Png(Picture(40, 30, 0x80FF8000))}, {50, Png(Picture(6, 6, 0xFF00FF00))}});
    StorePack(stored);
    { // the unchanged pack loads
        const TPngPack pack(kPackResourceId);
        ExpectImage(pack, 50, 6, 6, 0xFF00FF00);
    }
    // The length of the images and table without the digest, so index length is the digest's first
    // byte and length - kPackEntrySize the first byte of the last entry.
    const size_t length = stored.size() - kPackDigestSize;
    // Across the images, the table and the digest.
    const size_t positions[] = {0,          1,          8,      length / 3, length / 2,       length - kPackEntrySize,
                                length - 4, length - 1, length, length + 7, stored.size() - 1};
    for (size_t at : positions) {
        // A fresh copy each round keeps the damage to one byte. The flipped bit varies with the
        // position: bit 0 at byte 0, bit 1 at byte 1 and bit 0 again at byte 8.
        auto changed = stored;
        changed[at] ^= static_cast<uint8_t>(1u << (at % 8));
        StorePack(changed);
        ExpectLoadExits(("byte " + std::to_string(at)).c_str());
    }
}

TEST_F(PngPackDeathTest, APackShorterThan32BytesEndsTheProcess)
{
    // Eleven plain bytes are one short of a single 12-byte entry. The empty case below is stored
    // raw, without ScramblePack.
    StorePack(ScramblePack(std::vector<uint8_t>(11, 0)));
    ExpectLoadExits("31 bytes");
    StorePack({});
    ExpectLoadExits("empty");
}

TEST_F(PngPackDeathTest, ATableWithoutAnEntryAtOffsetZeroEndsTheProcess)
{
    // Two zeroed entries of 12 bytes each. The offset begins at byte 8 of an entry, so the loop
    // sets bytes 8 and 20, giving both an offset of 1.
    std::vector<uint8_t> plain(24, 0);
    for (int i = 0; i < 24; i += 12)
        plain[i + 8] = 1; // both entries at offset 1
    StorePack(ScramblePack(plain));
    ExpectLoadExits("no offset 0");
}

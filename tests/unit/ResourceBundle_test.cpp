/*
 * Tests the resource bundle that is appended to an executable image: lookup, rewriting, and
 * reading of damaged files. A sample file is the image, then the payloads and their directory,
 * then a 32-byte trailer from which the reader finds its way back to the rest. The damage tests
 * change fields at fixed places counted from that trailer, so they depend on the exact layout
 * BuildBundle writes. Lookups without a path go to the current executable, a global setting that
 * FakeLauncher or OverrideExecutablePath must have pointed at the test's file first.
 */
#include "platform/Exception.h"
#include "platform/Process.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "support/FakeLauncher.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

using platform::ResourceType;

namespace {

std::vector<uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

std::string Text(const std::vector<uint8_t>& b)
{
    return {b.begin(), b.end()};
}

// The literal is split after \x7f because E and F are hex digits and would otherwise be taken into
// the escape.
const std::string kImage = "\x7f"
                           "ELF pretend executable image";

// Covers entries with an id, entries with a name in different cases, strings, and a payload of no
// bytes. The damage cases below depend on this list: they write counts of 7 and 5 as one too many
// and one too few for its six entries, and they change the first directory entry. Adding or moving
// entries means adjusting them.
std::vector<platform::ResourceData> SampleEntries()
{
    return {
        {ResourceType::RcData, 64832u, Bytes("settings")},
        {ResourceType::RcData, std::u16string_view(u"TRAJANPRO"), Bytes("font one")},
        {ResourceType::RcData, std::u16string_view(u"Neckar"), Bytes("font two")},
        {ResourceType::String, 0u, platform::ToUtf16Le(u"TrajanPro|Trajan Pro")},
        {ResourceType::String, 101u, platform::ToUtf16Le(u"فحص الملفات")},
        {ResourceType::RcData, 1u, Bytes("")},
    };
}

std::vector<uint8_t> SampleFile()
{
    std::vector<uint8_t> file = Bytes(kImage);
    const auto bundle = platform::BuildBundle(SampleEntries());
    file.insert(file.end(), bundle.begin(), bundle.end());
    return file;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode keeps Windows from turning each 0x0A byte into two bytes, which would shift the
    // offsets in the bundle.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Trailer fields, counted from the end of the file.
void Poke64(std::vector<uint8_t>& file, size_t fromEnd, uint64_t value)
{
    // Low byte first, as the trailer stores its numbers. The distance must be at least 8 and at
    // most the file's size, or the write leaves the vector.
    for (int i = 0; i < 8; ++i)
        file[file.size() - fromEnd + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Here the position counts from the start of the file, unlike in Poke64, so callers pass f.size()
// - 12 to reach a field of the trailer.
void Poke32(std::vector<uint8_t>& file, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t Peek64(const std::vector<uint8_t>& file, size_t at)
{
    uint64_t v = 0;
    // Starts at the highest byte, which is stored last, and moves the value up by 8 bits for each
    // further one: 2C 01 followed by six zeros gives 0x012C, which is 300.
    for (int i = 7; i >= 0; --i)
        v = v << 8 | file[at + i];
    return v;
}

// Start of the directory in the file.
size_t DirectoryStart(const std::vector<uint8_t>& file)
{
    // The last 32 bytes begin with the bundle's size, followed by the directory's offset. That
    // offset counts from the start of the bundle, so the start is worked out first. Both fields
    // must still be intact, so call this before damaging them.
    const uint64_t bundleSize = Peek64(file, file.size() - 32);
    return file.size() - bundleSize + Peek64(file, file.size() - 24);
}

} // namespace

TEST(ResourceBundle, FindsEntriesByIdByNameInAnyCaseAndStringsById)
{
    TempTree tree;
    FakeLauncher launcher(tree.Path());
    for (const auto& e : SampleEntries())
        launcher.Set(e.type, e.name, e.data);

    EXPECT_EQ(Text(*platform::LoadResourceData(ResourceType::RcData, 64832u)), "settings");
    EXPECT_EQ(Text(*platform::LoadResourceData(ResourceType::RcData, std::u16string_view(u"trajanpro"))), "font one");
    EXPECT_EQ(Text(*platform::LoadResourceData(ResourceType::RcData, std::u16string_view(u"NECKAR"))), "font two");
    EXPECT_EQ(platform::LoadStr(0), u"TrajanPro|Trajan Pro");
    EXPECT_EQ(platform::LoadStr(101), u"فحص الملفات");

    // Absent things, and things that only look alike: an id is not a name, a string is not RCDATA.
    EXPECT_EQ(platform::LoadStr(1), u"");
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, 2u));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, std::u16string_view(u"")));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, std::u16string_view(u"64832")));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, std::u16string_view(u"TRAJANPRO2")));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::String, 64832u));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, platform::ResourceName()));

    EXPECT_TRUE(launcher.RunsCleanly());

#ifdef _WIN32
    GTEST_SKIP() << "all but an empty entry: the system's resource update calls write none (no data deletes one)";
#endif
    // An entry without data is found and has size 0, which differs from an absent one, for which
    // the lookup gives nothing.
    ASSERT_TRUE(platform::LoadResourceData(ResourceType::RcData, 1u));
    EXPECT_EQ(platform::LoadResourceData(ResourceType::RcData, 1u)->size(), 0u);
}

TEST(ResourceBundle, FileWithoutBundleHasNoResources)
{
    TempTree tree;
    FakeLauncher launcher(tree.Path());
    const platform::ResourceFile file(platform::FromUtf8(launcher.PathText()));
    // Without a bundle the whole file counts as image. Absent is a state of its own, apart from a
    // damaged bundle, so that a writer can add a first bundle here and refuse there.
    EXPECT_EQ(file.Index().state, platform::BundleState::Absent);
    EXPECT_EQ(file.Index().imageSize, std::filesystem::file_size(launcher.Path()));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, 1u));
    EXPECT_EQ(platform::LoadStr(0), u"");

    // An executable that cannot be opened is treated like one without resources: the lookup gives
    // nothing and does not throw.
    platform::OverrideExecutablePath(platform::FromUtf8((tree.Path() / "missing").string()));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, 1u));
}

TEST(ResourceWriter, ReplacesEntriesKeepsTheImageAndTheFileMode)
{
#ifdef _WIN32
    GTEST_SKIP() << "a bundle appended to an image with its file mode is the Linux form; Windows rewrites the "
                    "resource section (PackforgeFonts, PackforgeStrings)";
#endif
    TempTree tree;
    const auto path = tree.Path() / "exe";
    WriteFile(path, Bytes(kImage));
    // A newly created file would not have the execute bits, so a save that replaces the file has
    // to carry the mode over for the check below to hold.
    std::filesystem::permissions(path, std::filesystem::perms(0750));
    const std::u16string wpath = platform::FromUtf8(path.string());

    // The second round opens a file that already has a bundle. The image size must still be that
    // of the bare image; if the old bundle were counted in, the file would grow with each save.
    for (int round = 0; round < 2; ++round) {
        platform::ResourceWriter writer(wpath);
        EXPECT_EQ(writer.ImageSize(), kImage.size());
        writer.Set(ResourceType::RcData, std::u16string_view(u"Font"), Bytes("first"));
        writer.Set(ResourceType::RcData, std::u16string_view(u"FONT"), Bytes("second")); // same name
        writer.Set(ResourceType::String, 5u, platform::ToUtf16Le(u"five"));
        writer.Set(ResourceType::String, 6u, platform::ToUtf16Le(u"six"));
        // Four calls leave three entries, because the two spellings of the font's name are one
        // name and the later data wins.
        EXPECT_EQ(writer.Entries().size(), 3u);
        writer.Save();
    }
    const auto once = tree.Read("exe");
    {
        platform::ResourceWriter writer(wpath);
        // Removes by type, so the font entry has to survive along with its data.
        writer.RemoveAll(ResourceType::String);
        writer.Save();
    }
    const auto file = platform::ResourceFile(wpath);
    EXPECT_EQ(file.Index().state, platform::BundleState::Valid);
    EXPECT_EQ(file.Index().imageSize, kImage.size());
    ASSERT_EQ(file.Index().entries.size(), 1u);
    EXPECT_EQ(Text(*file.Find(ResourceType::RcData, std::u16string_view(u"font"))), "second");
    EXPECT_EQ(file.LoadStr(5), u"");
    EXPECT_EQ(tree.Read("exe").substr(0, kImage.size()), kImage);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0750));
    // The temporary file beside the executable must be gone once the save is done.
    EXPECT_FALSE(std::filesystem::exists(tree.Path() / "exe.packforge-tmp"));

    // Writing the same entries again gives the same file: the old bundle is replaced, not kept.
    {
        platform::ResourceWriter writer(wpath);
        writer.Set(ResourceType::String, 5u, platform::ToUtf16Le(u"five"));
        writer.Set(ResourceType::String, 6u, platform::ToUtf16Le(u"six"));
        writer.Save();
    }
    EXPECT_EQ(tree.Read("exe").size(), once.size());
}

TEST(ResourceWriter, RefusesEmptyNamesAndFilesWithADamagedBundle)
{
    TempTree tree;
#ifdef _WIN32
    // There the writer opens programs only: the names are checked on a copy of one.
    FakeLauncher launcher(tree.Path());
    platform::ResourceWriter program(platform::FromUtf8(launcher.PathText()));
    EXPECT_THROW(program.Set(ResourceType::RcData, std::u16string_view(u""), {}), platform::Exception);
    EXPECT_THROW(program.Set(ResourceType::RcData, platform::ResourceName(), {}), platform::Exception);
    EXPECT_THROW(platform::ResourceWriter(platform::FromUtf8((tree.Path() / "none").string())), platform::Exception);
    GTEST_SKIP() << "all but a damaged bundle: a Windows launcher's resources are its resource section";
#endif
    const auto path = tree.Path() / "exe";
    std::vector<uint8_t> file = SampleFile();
    // The writer has to refuse this file and leave it alone. Taking the unreadable bundle for part
    // of the image, or for no bundle at all, would bury or lose the resources in it.
    file[file.size() - 12] ^= 1; // version
    WriteFile(path, file);
    EXPECT_THROW(platform::ResourceWriter(platform::FromUtf8(path.string())), platform::Exception);
    EXPECT_EQ(tree.Read("exe"), Text(file));
    EXPECT_THROW(platform::ResourceWriter(platform::FromUtf8((tree.Path() / "none").string())), platform::Exception);

    WriteFile(path, Bytes(kImage));
    platform::ResourceWriter writer(platform::FromUtf8(path.string()));
    EXPECT_THROW(writer.Set(ResourceType::RcData, std::u16string_view(u""), {}), platform::Exception);
    EXPECT_THROW(writer.Set(ResourceType::RcData, platform::ResourceName(), {}), platform::Exception);
}

struct Damage
{
    // Also becomes the last part of the test's name, so it must be unique among the cases and made
    // only of letters, digits and underscores, as GoogleTest requires.
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
};

// Short test names in listings instead of a byte dump.
void PrintTo(const Damage& c, std::ostream* os)
{
    *os << c.what;
}

class DamagedBundle : public testing::TestWithParam<Damage>
{
};

// Each kind of damage is checked twice: on the bytes in memory through ParseBundle, and on a file
// through the lookups the program uses. No entry may come out, not even one whose own fields are
// intact.
TEST_P(DamagedBundle, ReadsAsNoSuchResource)
{
    std::vector<uint8_t> file = SampleFile();
    GetParam().apply(file);
    const auto index = platform::ParseBundle(file);
    EXPECT_NE(index.state, platform::BundleState::Valid);
    EXPECT_TRUE(index.entries.empty());

    TempTree tree;
    WriteFile(tree.Path() / "exe", file);
    platform::OverrideExecutablePath(platform::FromUtf8((tree.Path() / "exe").string()));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, 64832u));
    EXPECT_FALSE(platform::LoadResourceData(ResourceType::RcData, std::u16string_view(u"TRAJANPRO")));
    EXPECT_EQ(platform::LoadStr(0), u"");
    // The path set above is global and would outlast this test, so it is replaced at the end. The
    // body uses EXPECT and not ASSERT, so a failed check does not return before this line.
    platform::OverrideExecutablePath(u"");
}

// Counted from the end of the file, the trailer has the bundle's size at 32, the directory's
// offset at 24, the entry count at 16, the version at 12 and the magic last. A size of 31 is one
// less than the trailer itself. DirectoryPastTheEnd sets the offset to the bundle's size, the
// first position behind it. The huge values are there to make sums wrap around: an offset of ~0 -
// 4 plus 5 is 0, which a check by addition would accept.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBundle,
    testing::Values(Damage{"TruncatedTrailer", [](auto& f) { f.pop_back(); }},
                    Damage{"TrailerOnlyHalfThere", [](auto& f) { f.erase(f.begin(), f.end() - 20); }},
                    Damage{"WrongMagic", [](auto& f) { f.back() ^= 0x20; }},
                    Damage{"NewerVersion", [](auto& f) { Poke32(f, f.size() - 12, 2); }},
                    Damage{"BundleLargerThanFile", [](auto& f) { Poke64(f, 32, f.size() + 1); }},
                    Damage{"BundleSmallerThanTrailer", [](auto& f) { Poke64(f, 32, 31); }},
                    Damage{"BundleSizeHuge", [](auto& f) { Poke64(f, 32, ~0ull); }},
                    Damage{"DirectoryPastTheEnd", [](auto& f) { Poke64(f, 24, Peek64(f, f.size() - 32)); }},
                    Damage{"DirectoryOffsetHuge", [](auto& f) { Poke64(f, 24, ~0ull - 4); }},
                    Damage{"HugeCount", [](auto& f) { Poke32(f, f.size() - 16, 0xFFFFFFFF); }},
                    Damage{"OneEntryTooMany", [](auto& f) { Poke32(f, f.size() - 16, 7); }},
                    Damage{"OneEntryTooFew", [](auto& f) { Poke32(f, f.size() - 16, 5); }},
                    Damage{"PayloadOffsetPastTheEnd",
                           [](auto& f) { Poke32(f, DirectoryStart(f) + 8, static_cast<uint32_t>(f.size())); }},
                    Damage{"PayloadSizeHuge",
                           [](auto& f) {
                               // The size is a 64-bit field, so both halves are filled with ones.
                               // Added to a payload offset of 29 it would wrap to 28 and look
                               // harmless.
                               const size_t at = DirectoryStart(f) + 16;
                               Poke32(f, at, 0xFFFFFFFF);
                               Poke32(f, at + 4, 0xFFFFFFFF);
                           }},
                    Damage{"PayloadRunsIntoTheDirectory", [](auto& f) { Poke32(f, DirectoryStart(f) + 16, 1000); }},
                    Damage{"NameLengthHuge",
                           [](auto& f) {
                               // Both bytes of the 16-bit length become 0xFF, which makes 65535,
                               // more than the whole directory holds.
                               f[DirectoryStart(f) + 24 + 2] = 0xFF;
                               f[DirectoryStart(f) + 24 + 3] = 0xFF;
                           }},
                    Damage{"EmptyFile", [](auto& f) { f.clear(); }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.what); });

TEST(ResourceBundle, RandomDamageNeverReadsOutsideTheFile)
{
    const std::vector<uint8_t> good = SampleFile();
    const size_t bundleStart = kImage.size();
    // The seed is fixed and the standard defines this generator's output, so a failing round comes
    // back the same on every run.
    std::mt19937 random(20240611);
    for (int i = 0; i < 5000; ++i) {
        std::vector<uint8_t> file = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < flips; ++k) {
            // Only the bundle is hit, from its first byte to the end of the trailer; the image
            // before it has no structure to damage.
            const size_t at = bundleStart + random() % (file.size() - bundleStart);
            file[at] = static_cast<uint8_t>(random());
        }
        // About every fourth file also loses 0 to 39 bytes from its end, which can take away the
        // whole 32-byte trailer and some of the directory.
        if (random() % 4 == 0)
            file.resize(file.size() - random() % 40);
        const auto index = platform::ParseBundle(file);
        // A damaged file may still be valid, for example when only payload bytes changed or a byte
        // got its old value again. Such a file is not a failure, but its entries must lie within
        // bounds.
        if (index.state != platform::BundleState::Valid)
            continue;
        for (const auto& e : index.entries) {
            // This check has to come first: it makes sure that the subtraction in the next one
            // cannot wrap below zero. The last one keeps payloads from reaching back into the
            // image.
            ASSERT_LE(e.offset, file.size());
            ASSERT_LE(e.size, file.size() - e.offset);
            ASSERT_GE(e.offset, index.imageSize);
        }
    }
}

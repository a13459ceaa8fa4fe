// `packforge publish` into a folder that holds earlier publications: patches from the contents of
// the last --patch-versions of them, listed in files.xml, kept out of what the launcher asks for,
// and served by the real download.php beside the objects.
#include "Publish.h"
#include "PublishHistory.h"
#include "PublishManifest.h"
#include "support/Http.h"
#include "support/Noise.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The patch decoded as the launcher does it: the earlier content as the prefix, a 2 GiB window.
std::string ApplyPatch(const std::string& patch, const std::string& base, size_t length)
{
    const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
    ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 31);
    ZSTD_DCtx_refPrefix(context.get(), base.data(), base.size());
    std::string out(length + 1, '\0');
    const size_t n = ZSTD_decompressDCtx(context.get(), out.data(), out.size(), patch.data(), patch.size());
    return ZSTD_isError(n) ? "(" + std::string(ZSTD_getErrorName(n)) + ")" : out.substr(0, n);
}

class PackforgePatches : public ::testing::Test
{
protected:
    TempTree game;
    TempTree place;
    fs::path out = place.Path() / "pub";
    // The content of big.bin in each version published so far, by MD5.
    std::map<std::string, std::string> bigContents;

    // big.bin with a 4 KiB stretch overwritten at a place of this version's own; other.bin new
    // bytes throughout (no patch pays); same.dat never changed.
    std::string Version(int v, const std::vector<std::string>& options = {})
    {
        std::string big = RandomBytes(300000, 7);
        for (int i = 1; i <= v; ++i)
            big.replace(static_cast<size_t>(i) * 50000, 4096, RandomBytes(4096, 100 + i));
        game.Write("data/big.bin", big);
        game.Write("other.bin", RandomBytes(2000, 200 + static_cast<uint32_t>(v)));
        game.Write("same.dat", RandomBytes(5000, 3));
        std::vector<std::string> args{game.Path().string(), out.string(), "--jobs", "2"};
        args.insert(args.end(), options.begin(), options.end());
        std::ostringstream o, e;
        EXPECT_EQ(packforge::RunPublish(args, o, e, false), 0) << e.str();
        const packforge::PreviousManifest m = packforge::ReadPreviousManifest(out / "files.xml");
        bigContents[m.files.at("data\\big.bin").hash] = big;
        return o.str();
    }

    packforge::ManifestEntry Entry(const std::string& path)
    {
        return packforge::ReadPreviousManifest(out / "files.xml").files.at(path);
    }

    std::set<std::string> PatchFiles()
    {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.path().extension() == ".patch")
                names.insert(fs::relative(e.path(), out).generic_string());
        return names;
    }
};

TEST_F(PackforgePatches, AFirstPublicationIsWrittenAsWithoutThem)
{
    Version(1);
    EXPECT_EQ(ReadFile(out / "files.xml").find("<patch"), std::string::npos);
    EXPECT_FALSE(fs::exists(out / packforge::kHistoryFolder));
    EXPECT_TRUE(PatchFiles().empty());
}

TEST_F(PackforgePatches, PatchEveryChangedFileFromTheLastVersionsAndNoOlder)
{
    Version(1, {"--patch-versions", "2"});
    Version(2, {"--patch-versions", "2"});
    Version(3, {"--patch-versions", "2"});
    const std::string summary4 = Version(4, {"--patch-versions", "2"});

    const packforge::ManifestEntry big = Entry("data\\big.bin");
    const std::string now = bigContents.at(big.hash);
    // From versions 3 and 2, newest first; version 1's content is more than two versions back.
    ASSERT_EQ(big.patches.size(), 2u);
    std::set<std::string> listed;
    for (const auto& patch : big.patches) {
        SCOPED_TRACE(patch.from);
        ASSERT_TRUE(bigContents.count(patch.from));
        listed.insert(packforge::PatchName("data/big.bin", patch.from));
        const std::string bytes = ReadFile(out / "data" / ("big.bin." + patch.from + ".patch"));
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), patch.size);
        EXPECT_LT(patch.size * 2, big.size) << "kept only when smaller than half the object";
        EXPECT_TRUE(ApplyPatch(bytes, bigContents.at(patch.from), now.size()) == now);
    }
    EXPECT_EQ(PatchFiles(), listed) << "the patch from version 1 went with it";
    EXPECT_TRUE(Entry("other.bin").patches.empty()) << "a patch no smaller than half its object is not kept";
    EXPECT_TRUE(Entry("same.dat").patches.empty());

    // What it costs and what it saves, per earlier version.
    EXPECT_NE(summary4.find("An update from the publication 1 before this one downloads"), std::string::npos)
        << summary4;
    EXPECT_NE(summary4.find("An update from the publication 2 before this one downloads"), std::string::npos);
    EXPECT_EQ(summary4.find("publication 3 before"), std::string::npos);
    EXPECT_NE(summary4.find("Kept for later patches in"), std::string::npos);
    EXPECT_EQ(packforge::PublishHistory(out).Versions(99).size(), 2u);

    // The history is no name the launcher asks for, and download.php serves patches and objects alike.
    PhpServer server(out);
    const std::string patchName = *listed.begin();
    const HttpResponse batch =
        HttpPost(server.BaseUrl() + "download.php", BatchRequestBody({"other.bin.bz2", patchName, "same.dat.bz2"}));
    EXPECT_EQ(batch.status, 200);
    EXPECT_TRUE(batch.body ==
                ReadFile(out / "other.bin.bz2") + ReadFile(out / patchName) + ReadFile(out / "same.dat.bz2"));
    EXPECT_EQ(HttpPost(server.BaseUrl() + "download.php",
                       BatchRequestBody({std::string(packforge::kHistoryFolder) + "/versions/1.xml"}))
                  .status,
              403);
}

TEST_F(PackforgePatches, KeepsAnUnchangedFilesPatchesAndDropsEverythingAtZero)
{
    Version(1);
    Version(2);
    const auto before = Entry("data\\big.bin").patches;
    ASSERT_EQ(before.size(), 1u);
    const fs::path patch = out / "data" / ("big.bin." + before[0].from + ".patch");
    const auto written = fs::last_write_time(patch);

    // The same game again: the patch stays as it is, not made again.
    std::vector<std::string> args{game.Path().string(), out.string()};
    std::ostringstream o, e;
    ASSERT_EQ(packforge::RunPublish(args, o, e, false), 0) << e.str();
    ASSERT_EQ(Entry("data\\big.bin").patches.size(), 1u);
    EXPECT_EQ(Entry("data\\big.bin").patches[0].from, before[0].from);
    EXPECT_EQ(fs::last_write_time(patch), written);

    Version(3, {"--patch-versions", "0"});
    EXPECT_EQ(ReadFile(out / "files.xml").find("<patch"), std::string::npos);
    EXPECT_TRUE(PatchFiles().empty());
    EXPECT_FALSE(fs::exists(out / packforge::kHistoryFolder));
}

TEST_F(PackforgePatches, RefusesAGameFileWhereTheHistoryIsKeptAndABadCount)
{
    game.Write(std::string(packforge::kHistoryFolder) + "/x.bin", "x");
    std::ostringstream o, e;
    EXPECT_EQ(packforge::RunPublish({game.Path().string(), out.string()}, o, e, false), 1);
    EXPECT_NE(e.str().find("where packforge keeps"), std::string::npos) << e.str();
    for (const char* count : {"-1", "17", "x", ""}) {
        std::ostringstream o2, e2;
        EXPECT_EQ(packforge::RunPublish({game.Path().string(), out.string(), "--patch-versions", count}, o2, e2, false),
                  2)
            << count;
    }
}

} // namespace

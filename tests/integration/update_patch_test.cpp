// Updates by patches through the real download.php: a file whose entry lists a patch from its
// content on disk gets the patch instead of its object, and any patch that fails brings the
// whole object in the same run, with no box.
#include "support/EngineRig.h"
#include "support/Noise.h"
#include "support/PhpServer.h"
#include "support/ServedInstall.h"
#include "support/TempTree.h"

#include "Publish.h"
#include "PublishManifest.h"
#include "PublishPatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Version 1 of the game, and version 2 made from it the way a game's update changes it; with big,
// a pack whose patch is above the big-file threshold.
std::map<std::string, std::string> GameVersion(int v, bool big)
{
    // The same call must give the same bytes each time: Version() is run anew to publish, to
    // install and to compare, and the tests hold those results against each other. Only readme.txt
    // takes its content from v here; same.bin is equal in both versions, so an update has no cause
    // to ask for it.
    std::map<std::string, std::string> files = {{"data/level.map", RandomBytes(400000, 2)},
                                                {"readme.txt", "version " + std::to_string(v) + "\n"},
                                                {"same.bin", RandomBytes(3000, 3)}};
    if (big)
        files["data/big.pak"] = RandomBytes(34 << 20, 1);
    if (v == 2) {
        // 9.5 MiB of new bytes: a patch above the big-file threshold, still under half the object.
        if (big)
            files["data/big.pak"].replace(5 << 20, 9961472, RandomBytes(9961472, 4));
        // The overwrite keeps the length and the insert adds 31 bytes, so level.map grows from
        // 400000 to 400031 bytes and everything after offset 300000 moves. A patch has to cope
        // with both kinds of change.
        files["data/level.map"].replace(100000, 4096, RandomBytes(4096, 5));
        files["data/level.map"].insert(300000, "a few bytes that shift the rest");
        files["new.txt"] = "new in version 2\n";
    }
    return files;
}

class UpdateByPatches : public ServedInstall
{
protected:
    TempTree game;
    // Read by Version() while SetUp runs, so a derived fixture has to set it in its constructor; a
    // test body would be too late.
    bool big = false;

    std::map<std::string, std::string> Version(int v) { return GameVersion(v, big); }

    // Writes the version over whatever the game folder holds and removes nothing, which suffices
    // because version 2 has every path of version 1. It returns void because the ASSERT macros
    // need that.
    void Publish(int v)
    {
        for (const auto& [path, content] : Version(v))
            game.Write(path, content);
        packforge::PublishOptions options;
        options.gameDir = game.Path();
        options.outDir = served.Path();
        options.zstd = true;
        options.level = 1;
        std::ostringstream out, err;
        ASSERT_EQ(packforge::Publish(options, out, err, false), 0) << err.str();
    }

    // Version 1 installed, version 2 served.
    void SetUp() override
    {
        // The order matters: the base prepares the server and folders, version 1 is published, its
        // content is copied into the installation, and version 2 is published into the same output
        // folder. That second publication finds the first one there and can list patches from it.
        // The files are written directly, so the launcher has run nothing yet.
        ServedInstall::SetUp();
        Publish(1);
        for (const auto& [path, content] : Version(1)) {
            fs::create_directories((inst / path).parent_path());
            std::ofstream(inst / path, std::ios::binary) << content;
        }
        Publish(2);
        server->ClearRequests();
    }

    // Reads the served list afresh on each call, so it reflects the latest publication. Keys are
    // spelled as in the list, with backslashes ("data\\level.map"); at() throws for a path that is
    // not listed.
    packforge::ManifestEntry Entry(const std::string& path)
    {
        return packforge::ReadPreviousManifest(served.Path() / "files.xml").files.at(path);
    }

    fs::path PatchFile(const std::string& path)
    {
        // The list is looked up with backslashes, while the patch's name on disk is built with
        // slashes: "data\\level.map" becomes "data/level.map". The at(0) throws if the entry has
        // no patch.
        std::string name = path;
        std::replace(name.begin(), name.end(), '\\', '/');
        return served.Path() / packforge::PatchName(name, Entry(path).patches.at(0).from);
    }

    // Every name the run asked for: GET paths without their "/", and the names of each batch.
    std::vector<std::string> Asked()
    {
        // The two sources spell paths differently: GET paths keep their slashes, names in a batch
        // have backslashes. A search for "data\\level.map.zst" therefore finds the object when it
        // was asked for in a batch.
        std::vector<std::string> names;
        for (const auto& r : server->Requests()) {
            if (r.method == "GET" && r.path != "/files.xml")
                names.push_back(r.path.substr(1));
            if (r.method == "POST" && r.files)
                names.insert(names.end(), r.files->begin(), r.files->end());
        }
        return names;
    }

    void ExpectVersion2()
    {
        // The contents are compared inside EXPECT_TRUE so that a failure prints the path and not
        // megabytes of binary data.
        for (const auto& [path, content] : Version(2))
            EXPECT_TRUE(box.Read("inst/" + path) == content) << path;
    }
};

class UpdateByBigPatches : public UpdateByPatches
{
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so both publications there already
    // include big.pak.
    UpdateByBigPatches() { big = true; }
};

TEST_F(UpdateByBigPatches, FetchesBigPatchesSinglySmallOnesInABatchAndTheRestAsObjects)
{
    ASSERT_EQ(Entry("data\\big.pak").patches.size(), 1u);
    ASSERT_EQ(Entry("data\\level.map").patches.size(), 1u);
    const std::string bigPatch = packforge::PatchName("data/big.pak", Entry("data\\big.pak").patches[0].from);
    const std::string mapPatch = packforge::PatchName("data/level.map", Entry("data\\level.map").patches[0].from);
    // 9437184 is 9 MiB. The 9961472 replaced bytes are random and hardly compress, so the patch
    // that carries them stays above it.
    ASSERT_GT(fs::file_size(served.Path() / bigPatch), 9437184u) << "a patch the launcher fetches singly";

    EngineRig rig(Base(), true);
    ASSERT_TRUE(rig.RunAndWait(120));
    // The streamed operand is evaluated only when the expectation fails, so Texts()[0] is not
    // reached while there are no boxes.
    EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
    ExpectVersion2();

    std::vector<std::string> gets;
    std::vector<std::vector<std::string>> batches;
    for (const auto& r : server->Requests()) {
        if (r.method == "GET" && r.path != "/files.xml")
            gets.push_back(r.path.substr(1));
        if (r.method == "POST")
            batches.push_back(r.files.value_or(std::vector<std::string>{}));
    }
    EXPECT_EQ(gets, std::vector<std::string>{bigPatch});
    std::string mapName = mapPatch;
    std::replace(mapName.begin(), mapName.end(), '/', '\\');
    // The small patch travels in a batch ahead of the whole objects. The changed readme.txt comes
    // as an object, like the new file, and the unchanged same.bin appears nowhere.
    EXPECT_EQ(batches, (std::vector<std::vector<std::string>>{{mapName}, {"new.txt.zst", "readme.txt.zst"}}));
}

TEST_F(UpdateByPatches, APatchThatFailsBringsTheWholeObjectWithoutABox)
{
    const std::string map = "data\\level.map";
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
    };
    const fs::path patch = PatchFile(map);
    const std::string good = [&] {
        std::ifstream in(patch, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    // Opening for output truncates the file, and creates it again after the case that removed it.
    const auto serve = [&](const std::string& bytes) { std::ofstream(patch, std::ios::binary) << bytes; };
    const Case cases[] = {
        {"Damaged",
         [&] {
             std::string bad = good;
             // XOR with a value other than zero changes each of the eight bytes, while the length
             // stays as listed.
             for (size_t i = bad.size() / 2; i < bad.size() / 2 + 8; ++i)
                 bad[i] = static_cast<char>(bad[i] ^ 0x33);
             serve(bad);
         }},
        {"Truncated", [&] { serve(good.substr(0, good.size() / 2)); }},
        // A valid frame, from the same base, whose result is not the listed content.
        {"AnotherResult",
         [&] {
             const fs::path other = inst.parent_path() / "other";
             fs::create_directories(other);
             std::ofstream(other / "old", std::ios::binary) << Version(1)["data/level.map"];
             std::ofstream(other / "new", std::ios::binary) << Version(1)["data/level.map"] + "x";
             uint64_t size = 0;
             std::string error;
             ASSERT_EQ(packforge::MakePatch(other / "old", other / "new", other / "patch", 1 << 20, size, error),
                       packforge::PatchOutcome::Made);
             std::ifstream in(other / "patch", std::ios::binary);
             std::string bytes((std::istreambuf_iterator<char>(in)), {});
             bytes.resize(good.size(), '\0'); // as long as listed, so the cut stays in step
             serve(bytes);
         }},
        {"Missing", [&] { fs::remove(patch); }},
        {"ModdedFile", [&] { std::ofstream(inst / "data/level.map", std::ios::binary | std::ios::app) << "mod"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left version 2 behind, so the files of version 1 are put back. new.txt
        // is not among them and stays from the first case on.
        for (const auto& [path, content] : Version(1))
            std::ofstream(inst / path, std::ios::binary) << content;
        // The good patch goes back before spoil(), which then damages, replaces or removes it, or
        // leaves it alone and changes the installed file instead. In that last case the patch is
        // fine but its base is not on disk.
        serve(good);
        c.spoil();
        server->ClearRequests();
        EngineRig rig(Base(), true);
        ASSERT_TRUE(rig.RunAndWait(120));
        EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
        ExpectVersion2();
        const std::vector<std::string> asked = Asked();
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "data\\level.map.zst"), 1) << "the whole object, once";
    }
}

TEST_F(UpdateByPatches, AFileThePlayerDeletedGetsItsWholeObject)
{
    // Without the old file there is nothing a patch could be applied to, although the list still
    // offers one.
    fs::remove(inst / "data/level.map");
    EngineRig rig(Base(), false);
    ASSERT_TRUE(rig.RunAndWait(120));
    EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
    ExpectVersion2();
    const std::vector<std::string> asked = Asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "data\\level.map.zst"), 1);
}

} // namespace

// A big object cut off in one run and continued by the next from the bytes the first one kept:
// the second run asks for the rest with Range and If-Range, and falls back to the whole object
// when the server ignores ranges, refuses the range, or the object changed. Real PHP server.
#include "support/ServedInstall.h"
#include "support/TestPublisher.h"

#include "FileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace {

constexpr char kBigPath[] = "data/world.pak";
const std::string kObjectPath = "/data/world.pak"; // and its suffix

// Bytes that do not compress: the object stays above the big-file threshold.
const std::string& BigContent(unsigned seed)
{
    static std::map<unsigned, std::string> made;
    std::string& content = made[seed];
    if (content.empty()) {
        std::mt19937 random(seed);
        content.resize(kBigFileThreshold + (1 << 20));
        for (char& c : content)
            c = static_cast<char>(random());
    }
    return content;
}

class ResumeRun : public ServedInstall
{
public:
    fs::path ResumePath() const { return inst / "data/.world.pak.launcher-resume"; }

    // Object bytes kept in the resume file: what follows its header of five lines.
    int64_t Kept() const
    {
        std::ifstream in(ResumePath(), std::ios::binary);
        std::string line;
        for (int i = 0; i < 5 && std::getline(in, line);)
            ++i;
        return in ? static_cast<int64_t>(fs::file_size(ResumePath())) - static_cast<int64_t>(in.tellg()) : -1;
    }

    std::vector<PhpServer::Reply> ObjectReplies(const std::string& suffix) const
    {
        std::vector<PhpServer::Reply> replies;
        for (const auto& r : server->Replies())
            if (r.path == kObjectPath + suffix)
                replies.push_back(r);
        return replies;
    }
};

std::vector<PublishedFile> Game(const std::string& content, bool zstd)
{
    std::vector<PublishedFile> game = {{"readme.txt", "Welcome.\n", 100}, {kBigPath, content, 200}};
    game[1].zstd = zstd;
    return game;
}

struct Case
{
    const char* name;
    bool zstd;
    // Between the runs: the publication or the server changes.
    void (*between)(ResumeRun& test, std::vector<PublishedFile>& game);
    bool asksRange;            // the second run asks for the rest
    bool startsAgain;          // the kept bytes, replayed, are dropped for the whole object
    std::vector<int> statuses; // of the second run's replies for the object
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class ResumeRunCase : public ResumeRun, public ::testing::WithParamInterface<Case>
{
};

const Case kCases[] = {
    {"Continues", false, nullptr, true, false, {206}},
    {"ContinuesZstd", true, nullptr, true, false, {206}},
    {"ServerIgnoresRanges",
     false,
     [](ResumeRun& t, std::vector<PublishedFile>&) {
         t.server->AddFault("data/world.pak.bz2", {.ignoreRanges = true});
     },
     true,
     false,
     {200}},
    {"RangeRefused",
     false,
     [](ResumeRun& t, std::vector<PublishedFile>&) {
         t.server->AddFault("data/world.pak.bz2", {.times = 1, .status = 416, .body = ""});
     },
     true,
     false,
     {416, 200}},
    // A new object in the list: the kept bytes name another MD5 and size, and go unasked.
    {"ObjectChangedInTheList",
     false,
     [](ResumeRun& t, std::vector<PublishedFile>& game) {
         game[1].content = BigContent(2);
         Publish(t.served.Path(), game);
     },
     false,
     false,
     {200}},
    // The list unchanged but the object on the server another one: its validator differs.
    {"ObjectChangedOnTheServer",
     false,
     [](ResumeRun& t, std::vector<PublishedFile>&) {
         const fs::path object = t.served.Path() / "data/world.pak.bz2";
         fs::last_write_time(object, fs::last_write_time(object) + std::chrono::hours(1));
     },
     true,
     true,
     {200}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResumeRunCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ResumeRunCase, TheNextRunEndsWithTheRightFile)
{
    const Case& c = GetParam();
    const std::string suffix = c.zstd ? ".zst" : ".bz2";
    std::vector<PublishedFile> game = Game(BigContent(1), c.zstd);
    Publish(served.Path(), game);
    const int64_t objectSize = static_cast<int64_t>(fs::file_size(served.Path() / (std::string(kBigPath) + suffix)));
    const int64_t cut = objectSize * 6 / 10;
    server->AddFault(std::string(kBigPath) + suffix, {.times = 1, .cutAfter = cut});
    {
        EngineRig rig(Base(), true);
        EXPECT_FALSE(Download(rig));
    }
    EXPECT_FALSE(fs::exists(inst / kBigPath));
    ASSERT_EQ(Kept(), cut) << "every byte that came is kept";

    if (c.between)
        c.between(*this, game);
    server->ClearRequests();
    EngineRig rig(Base(), true);
    ASSERT_TRUE(Download(rig));
    EXPECT_TRUE(rig.Texts().empty()) << rig.Texts().front();
    EXPECT_EQ(box.Read("inst/" + std::string(kBigPath)), game[1].content);
    EXPECT_EQ(box.Read("inst/readme.txt"), game[0].content);
    EXPECT_FALSE(fs::exists(ResumePath()));

    const auto replies = ObjectReplies(suffix);
    std::vector<int> statuses;
    for (const auto& r : replies)
        statuses.push_back(r.status);
    EXPECT_EQ(statuses, c.statuses);
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies[0].range, c.asksRange ? "bytes=" + std::to_string(cut) + "-" : "");
    EXPECT_EQ(replies[0].ifRange.empty(), !c.asksRange);
    const int64_t objectNow = static_cast<int64_t>(fs::file_size(served.Path() / (std::string(kBigPath) + suffix)));
    if (c.statuses.back() == 206)
        EXPECT_EQ(replies.back().bodyBytes, objectNow - cut);
    else
        EXPECT_EQ(replies.back().bodyBytes, objectNow);

    // The bars of the download count the kept bytes as received: from the download's maximum on
    // they climb to the sum to fetch, never past it; kept bytes dropped take them back once.
    const std::vector<std::string> events = rig.log.Events();
    const auto isMax = [](const std::string& event) { return event.compare(0, 10, "total.max=") == 0; };
    const auto max = std::find_if(events.rbegin(), events.rend(), isMax);
    ASSERT_NE(max, events.rend());
    const int64_t toFetch = std::stoll(max->substr(10));
    EXPECT_EQ(toFetch, objectNow + static_cast<int64_t>(Bzip2(game[0].content).size()));
    int64_t last = 0;
    bool wentBack = false;
    for (auto event = max.base(); event != events.end(); ++event) {
        if (event->compare(0, 15, "total.position=") != 0)
            continue;
        const int64_t at = std::stoll(event->substr(15));
        if (at < last && c.startsAgain && !wentBack)
            wentBack = true;
        else
            EXPECT_GE(at, last);
        EXPECT_LE(at, toFetch);
        last = at;
    }
    EXPECT_EQ(last, toFetch);
    EXPECT_EQ(wentBack, c.startsAgain);
}

// A kept part whose bytes are not the object's beginning fails to decode once, is dropped, and
// the run after that fetches the whole object.
TEST_F(ResumeRun, KeptBytesThatAreNotTheObjectsAreDropped)
{
    std::vector<PublishedFile> game = Game(BigContent(1), false);
    Publish(served.Path(), game);
    server->AddFault(std::string(kBigPath) + ".bz2", {.times = 1, .cutAfter = 5 << 20});
    {
        EngineRig rig(Base(), true);
        EXPECT_FALSE(Download(rig));
    }
    ASSERT_EQ(Kept(), 5 << 20);
    {
        std::fstream damage(ResumePath(), std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(-100, std::ios::end);
        damage.write("damaged", 7);
    }
    {
        EngineRig rig(Base(), true);
        EXPECT_FALSE(Download(rig));
        // The decoder's box, as for any damaged object, then the run's.
        const std::vector<std::string> captions = rig.Captions();
        ASSERT_GE(captions.size(), 2u);
        EXPECT_EQ(captions.front(), "BZ_Error: -4");
        EXPECT_EQ(captions.back(), "Unable to download...");
    }
    EXPECT_FALSE(fs::exists(ResumePath()));
    EXPECT_FALSE(fs::exists(inst / kBigPath));
    EngineRig rig(Base(), true);
    ASSERT_TRUE(Download(rig));
    EXPECT_EQ(box.Read("inst/" + std::string(kBigPath)), game[1].content);
    EXPECT_EQ(ObjectReplies(".bz2").back().status, 200);
}

// Only the launcher's own resume files go, and only those of objects this run does not fetch.
TEST_F(ResumeRun, ResumeFilesOfObjectsNotFetchedGoAtTheStartOfARun)
{
    std::vector<PublishedFile> game = Game(BigContent(1), false);
    game.push_back({"maps/north.map", "north", 150});
    Publish(served.Path(), game);
    box.Write("inst/" + std::string(kBigPath), game[1].content); // in place already
    const std::vector<std::string> removed = {"inst/data/.world.pak.launcher-resume",
                                              "inst/old/.gone.pak.launcher-resume", "inst/.x.launcher-resume"};
    const std::vector<std::string> kept = {"inst/data/world.launcher-resume", "inst/data/.world.pak.launcher-part",
                                           "inst/maps/.north.map.launcher-resumed", "outside/.y.launcher-resume"};
    for (const auto& name : removed)
        box.Write(name, "launcher-resume 1\n");
    for (const auto& name : kept)
        box.Write(name, "launcher-resume 1\n");
#ifndef _WIN32 // the Windows runtime makes no folder links
    fs::create_directory_symlink(box.Path() / "outside", inst / "linked");
#endif

    EngineRig rig(Base(), true);
    ASSERT_TRUE(Download(rig));
    for (const auto& name : removed)
        EXPECT_FALSE(fs::exists(box.Path() / name)) << name;
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(box.Path() / name)) << name;
    EXPECT_EQ(box.Read("inst/maps/north.map"), "north");
}

} // namespace

// A game of 300,000 files of 1 to 200 bytes installs through the shipped download.php: the
// launcher closes a batch by the count and the bytes of its names as well as by object sizes, so
// no request passes what the script takes. Slow (minutes): its own label, "long".
#include "support/EngineRig.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"
#include "support/TestPublisher.h"

#include "BatchDownload.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 300000;
constexpr int kPerFolder = 1000;

std::string PathOf(int i)
{
    char path[32];
    std::snprintf(path, sizeof path, "d%03d/f%04d.txt", i / kPerFolder, i % kPerFolder);
    return path;
}

std::string ContentOf(int i)
{
    const size_t length = 1 + static_cast<size_t>(i) * 7919 % 200;
    std::string content = std::to_string(i) + ":";
    while (content.size() < length)
        content += static_cast<char>('a' + content.size() % 26);
    content.resize(length);
    return content;
}

TEST(ManyTinyFiles, InstallThroughTheShippedScript)
{
    TempTree served;
    TempTree box;
    const fs::path inst = box.Path() / "inst";
    fs::create_directory(inst);
    ScopedCurrentDir cwd(inst);
    platform::OverrideExecutablePath((inst / "launcher").u16string());

    std::vector<PublishedFile> game;
    game.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        PublishedFile f{PathOf(i), ContentOf(i)};
        // The small block size keeps 300,000 compressions quick; the objects are bzip2 all the same.
        f.object = CompressText(f.content, f.content.size(), 1, 0, 0);
        game.push_back(std::move(f));
    }
    Publish(served.Path(), game);
    PhpServer server(served.Path());

    {
        EngineRig rig(platform::FromUtf8(server.BaseUrl()), true);
        ASSERT_TRUE(rig.RunAndWait(1200));
        EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
        EXPECT_EQ(rig.status.caption, u"You may start the game");
    }

    size_t posted = 0, posts = 0;
    for (const auto& r : server.Requests()) {
        if (r.method != "POST")
            continue;
        ++posts;
        ASSERT_TRUE(r.files.has_value());
        EXPECT_LE(r.files->size(), static_cast<size_t>(kBatchNameLimit));
        posted += r.files->size();
    }
    EXPECT_EQ(posted, static_cast<size_t>(kFiles));
    EXPECT_GE(posts, static_cast<size_t>(kFiles / kBatchNameLimit + 1));

    int wrong = 0;
    for (int i = 0; i < kFiles && wrong < 10; ++i) {
        std::ifstream in(inst / PathOf(i), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (content != ContentOf(i)) {
            ADD_FAILURE() << PathOf(i) << " holds " << content.size() << " bytes";
            ++wrong;
        }
    }
    platform::OverrideExecutablePath(u"");
}

} // namespace

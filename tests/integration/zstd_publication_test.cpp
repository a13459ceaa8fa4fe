// A zstd publication installed through the real download.php: packforge's own objects, a big one
// fetched alone and small ones in batches that mix .zst and .bz2 names, on the single pass and on
// every core; and faulty zstd objects, each of which brings a box and leaves the old file as it was.
#include "FileList.h"
#include "Manifest.h"
#include "Publish.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "support/Bzip2Util.h"
#include "support/EngineRig.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"
#include "support/TestPublisher.h"
#include "support/ZstdUtil.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Fills the string from a linear congruential generator, taking the top byte of each state since
// the low bits repeat soonest. Unsigned overflow wraps, so one seed gives the same bytes
// everywhere: seed 1 becomes 1015568748, whose top byte is 60, '<'. Such bytes hardly compress,
// which keeps big.pak's object about as large as its content.
std::string Noise(size_t size, uint32_t seed)
{
    std::string s(size, '\0');
    for (auto& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// Serves one temporary tree over HTTP and installs into inst inside another. Member order matters:
// inst is initialised from box, so box must come first, and destruction runs backwards, so cwd and
// server go before the trees they use.
class ZstdPublication : public ::testing::Test
{
public:
    TempTree served;
    TempTree box;
    fs::path inst = box.Path() / "inst";
    std::unique_ptr<PhpServer> server;
    std::unique_ptr<ScopedCurrentDir> cwd;

    void SetUp() override
    {
        fs::create_directory(inst);
        cwd = std::make_unique<ScopedCurrentDir>(inst);
        // Only the path is set; no launcher file is created, so inst starts out empty.
        platform::OverrideExecutablePath((inst / "launcher").u16string());
        server = std::make_unique<PhpServer>(served.Path());
    }
    void TearDown() override { platform::OverrideExecutablePath(u""); }

    std::u16string Base() const { return platform::FromUtf8(server->BaseUrl()); }

    // The run's steps after the manifest, on the test thread, without ending the process when the
    // download fails.
    bool Download(EngineRig& rig)
    {
        // Reads the manifest straight from the served folder, so it must be published before this
        // is called.
        std::ifstream in(served.Path() / "files.xml", std::ios::binary);
        const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FileSet set;
        File self;
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning bool can't do.
        EXPECT_TRUE(ParseManifest(body, set, self));
        // Copied to a vector because the big files are moved to the front below, and a set can't
        // be reordered.
        std::vector<File> list(set.begin(), set.end());
        rig.CheckLocalFiles(list, false, 0);
        MoveBigFilesFirst(list);
        return rig.DownloadFiles(list);
    }
};

TEST_F(ZstdPublication, InstallsThroughTheRealScriptAloneAndInBatchesThatMixCodecs)
{
    const std::map<std::string, std::string> content = {
        {"big.pak", Noise(10 << 20, 1)}, // over the threshold: fetched alone
        {"data/a.txt", MostlyLetters(300000, 2)}, {"data/b.bin", Noise(200000, 3)},
        {"data/old.cfg", "kept as bzip2\n"},      {"empty.txt", ""},
    };
    TempTree game(content);
    packforge::PublishOptions options;
    options.gameDir = game.Path();
    options.outDir = served.Path();
    options.zstd = true;
    options.level = 3;
    std::ostringstream out, err;
    ASSERT_EQ(packforge::Publish(options, out, err, false), 0) << err.str();
    // One entry as a publication of before has it, so that a batch names both kinds.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((served.Path() / "files.xml").c_str()));
    const std::string bzip2 = Bzip2(content.at("data/old.cfg"));
    for (pugi::xml_node node : doc.document_element().children()) {
        // The manifest separates folders with a backslash, while the same object on disk is
        // reached with a slash.
        if (std::string(node.attribute("path").value()) != "data\\old.cfg")
            continue;
        EXPECT_STREQ(node.attribute("codec").value(), "zstd");
        // An entry without a codec is requested under its .bz2 name, as the expected POST list
        // below shows.
        node.remove_attribute("codec");
        // The listed size is that of the compressed object, so it has to change together with the
        // object.
        node.attribute("size") = static_cast<long long>(bzip2.size());
        fs::remove(served.Path() / "data/old.cfg.zst");
        // The temporary stream closes at the end of this statement, so the whole object is on disk
        // before any request.
        std::ofstream(served.Path() / "data/old.cfg.bz2", std::ios::binary) << bzip2;
    }
    ASSERT_TRUE(doc.save_file((served.Path() / "files.xml").c_str()));

    for (unsigned decoders : {1u, 0u}) {
        SCOPED_TRACE(decoders);
        // Without this the second pass would find the first one's files in place and could pass
        // without downloading them.
        for (const auto& e : fs::directory_iterator(inst)) // the run's current folder stays
            fs::remove_all(e.path());
        // Drops the first pass's requests, which would otherwise be counted again in the lists
        // below.
        server->ClearRequests();
        EngineRig rig(Base(), false);
        rig.Receiver().SetDecoders(decoders);
        ASSERT_TRUE(rig.RunAndWait(120));
        // The streamed text is evaluated only when the check fails, so index 0 isn't read while
        // there are no messages.
        EXPECT_TRUE(rig.messages.Messages().empty()) << rig.Texts()[0];
        for (const auto& [path, data] : content)
            EXPECT_TRUE(box.Read("inst/" + path) == data) << path;
        std::vector<std::string> gets, posted;
        for (const auto& r : server->Requests()) {
            if (r.method == "GET" && r.path != "/files.xml")
                gets.push_back(r.path);
            if (r.method == "POST")
                posted.insert(posted.end(), r.files->begin(), r.files->end());
        }
        EXPECT_EQ(gets, std::vector<std::string>{"/big.pak.zst"});
        // Names from all batches are pooled and sorted, so the check doesn't depend on how files
        // are split into batches or in what order they arrive.
        std::sort(posted.begin(), posted.end());
        EXPECT_EQ(posted, (std::vector<std::string>{"data\\a.txt.zst", "data\\b.bin.zst", "data\\old.cfg.bz2",
                                                    "empty.txt.zst"}));
    }
}

TEST_F(ZstdPublication, RefusesAListNamingACodecItDoesNotKnowBeforeWritingAnyFile)
{
    Publish(served.Path(), {{.path = "a.txt", .content = "a"}, {.path = "data/b.txt", .content = "b", .zstd = true}});
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((served.Path() / "files.xml").c_str()));
    // The last entry is data\b.txt, the name expected in the message.
    doc.document_element().last_child().attribute("codec") = "lz5";
    ASSERT_TRUE(doc.save_file((served.Path() / "files.xml").c_str()));

    EngineRig rig(Base(), false);
    ASSERT_TRUE(rig.RunAndWait());
    ASSERT_EQ(rig.Texts().size(), 1u);
    EXPECT_NE(rig.Texts()[0].find("\"lz5\" for data\\b.txt"), std::string::npos) << rig.Texts()[0];
    // Not even a.txt, whose own entry is valid, may have been written.
    EXPECT_TRUE(fs::is_empty(inst));
}

struct Fault
{
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything; one that needs
    // other content ignores its argument.
    std::string (*object)(const std::string& content); // the faulty object of data/c.bin
    // Added to the object's real size. For Truncated, an object of 1000 bytes is cut to 993 and 7
    // is added, so the list still says 1000.
    int64_t sizeChange = 0;                            // the listed size against the object's
};

// MostlyLetters content of c.bin; a window past the bound needs content past 8 MiB.
const Fault kFaults[] = {
    {"Damaged",
     [](const std::string& c) {
         std::string object = ZstdCompress(c);
         // Inverting every bit guarantees that the byte changes, while the object's length still
         // matches the list.
         object[object.size() / 2] = static_cast<char>(~object[object.size() / 2]);
         return object;
     }},
    {"Truncated", [](const std::string& c) { return ZstdCompress(c).substr(0, ZstdCompress(c).size() - 7); }, 7},
    {"WindowPastTheBound", [](const std::string&) { return ZstdCompress(std::string(9 << 20, 'w'), 1, 24); }},
    {"TrailingBytes", [](const std::string& c) { return ZstdCompress(c) + "trailing"; }},
};

class ZstdFault : public ZstdPublication, public ::testing::WithParamInterface<Fault>
{
};

// Puts the faulty object between two good files, one bzip2 and one zstd, and runs both decoder
// settings against the same old file. The second round relies on the first having left that file
// alone.
TEST_P(ZstdFault, BringsABoxAndLeavesTheOldFile)
{
    const std::string c = MostlyLetters(120000, 5);
    const std::string object = GetParam().object(c);
    const std::vector<PublishedFile> game = {
        {.path = "data/a.txt", .content = "first, as bzip2\n"},
        {.path = "data/c.bin",
         .content = c,
         .size = static_cast<int64_t>(object.size()) + GetParam().sizeChange,
         .object = object,
         .zstd = true},
        {.path = "data/d.txt", .content = "after it, zstd\n", .zstd = true},
    };
    Publish(served.Path(), game);
    // Differs from the published content, so the file counts as outdated and its object is
    // fetched.
    box.Write("inst/data/c.bin", "the old c");
    for (unsigned decoders : {1u, 0u}) {
        SCOPED_TRACE(decoders);
        EngineRig rig(Base(), true);
        rig.Receiver().SetDecoders(decoders);
        // The result is ignored; the message and the untouched file are what count.
        Download(rig);
        EXPECT_FALSE(rig.messages.Messages().empty());
        EXPECT_EQ(box.Read("inst/data/c.bin"), "the old c");
    }
}

// Names each case after its fault, as in Objects/ZstdFault.BringsABoxAndLeavesTheOldFile/Damaged.
// GoogleTest requires these names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Objects, ZstdFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

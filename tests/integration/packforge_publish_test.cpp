// `packforge publish` end to end: the objects, files.xml as the launcher reads it, timestamps across
// runs, the real server handing the result out, and the refusals.
#include "Publish.h"
#include "PublishManifest.h"
#include "platform/Digest.h"
#include "support/Bzip2Util.h"
#include "support/Http.h"
#include "support/Noise.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test publishes a temporary game folder by calling packforge::RunPublish inside the test
// process through Publish(), then judges the output folder by what can be read back from it.
// ReadManifest turns files.xml into entries, SplitBzip2Objects unpacks the objects, and Md5Hex
// supplies the expected hashes. A test that calls Publish() twice uses the same output folder, so
// the second run meets the first one's manifest and objects. The two refusal tables build a fresh
// Scene per case, so that files written for one case cannot disturb the next. Manifest paths hold
// backslashes while object files and the keys of the content map hold forward slashes, hence the
// conversions between them.
std::string Md5Hex(const std::string& data)
{
    platform::Md5Bytes digest{};
    platform::Md5Hash md5;
    md5.Start();
    md5.Add(data.data(), data.size());
    md5.Finish(digest);
    static const char* hex = "0123456789abcdef";
    std::string text;
    // The high half of a byte goes first, as in the usual text form: the byte 0x0A becomes "0a",
    // and the 16 bytes of an MD5 become 32 lower-case digits.
    for (unsigned i = 0; i < digest.size(); ++i)
        text += std::string{hex[digest[i] >> 4], hex[digest[i] & 15]};
    return text;
}

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps Windows from turning CR LF into LF, which would spoil the size and byte
    // comparisons. A file that does not open gives an empty string, not an error, so a missing
    // file shows up as a content mismatch.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Seconds since the clock's epoch with a fraction, the same scale as Timestamp() returns, so that
// the two can be compared directly.
double Now()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

struct Entry
{
    std::string element;
    // Tests read these with at(), which throws for a missing attribute and so fails the test;
    // count() comes first where absence is a valid answer.
    std::map<std::string, std::string> attributes;
};

struct Manifest
{
    std::string root;
    std::vector<Entry> entries; // in document order
    // Compares the path exactly as the manifest spells it, with backslashes. The element is not
    // looked at, so the launcher's own entry can be found as well. The pointer leads into entries
    // and dies with the Manifest, so don't call this on a temporary and keep the result.
    const Entry* Find(const std::string& path) const
    {
        for (const auto& e : entries)
            if (e.attributes.count("path") && e.attributes.at("path") == path)
                return &e;
        return nullptr;
    }
};

Manifest ReadManifest(const fs::path& file)
{
    pugi::xml_document doc;
    auto parsed = doc.load_file(file.c_str());
    // A parse failure is recorded without ending the test, since ASSERT cannot be used in a
    // function that returns a value. The caller goes on with whatever nodes the document holds.
    EXPECT_TRUE(parsed) << parsed.description();
    Manifest m;
    m.root = doc.document_element().name();
    for (auto node : doc.document_element().children()) {
        Entry e{node.name(), {}};
        for (auto a : node.attributes())
            e.attributes[a.name()] = a.value();
        m.entries.push_back(e);
    }
    return m;
}

double Timestamp(const Entry& e)
{
    double t = 0;
    // Packforge's own parser reads the text, so a timestamp that packforge could not read back on
    // its next run fails here.
    EXPECT_TRUE(packforge::ParseTimestampText(e.attributes.at("timestamp"), t));
    return t;
}

struct PublishRun
{
    int status;
    std::string out;
    std::string err;
};

// Runs the command without starting a process, so the exit status, the normal output and the error
// output can be checked separately.
PublishRun Publish(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    int status = packforge::RunPublish(args, out, err, false);
    return {status, out.str(), err.str()};
}

// Members are built in the order they are declared, and the later ones use the earlier: game is
// filled from content, out lies in place, launcher lies in game. Keep that order when adding
// fields. GoogleTest builds a new fixture for each test, so every test starts with fresh folders.
class PackforgePublish : public ::testing::Test
{
protected:
    // path in the game folder -> content
    const std::map<std::string, std::string> content = {
        {"readme.txt", "Read me first.\n"},
        {"bin/game.bin", RandomBytes(700000, 1)},
        {"data/Ünïcödé name.dat", RandomBytes(5000, 2)},
        {"data/sub dir/deep/empty.bin", ""},
        {"config/settings.ini", "[video]\nwidth=800\n"},
    };
    TempTree game{content};
    TempTree place;
    // Just a path: nothing creates the folder here, so the first run of a test has to make it.
    fs::path out = place.Path() / "pub";
    fs::path launcher = game.Path() / "launcher";

    // The launcher lies in the game folder but is kept out of content, because the tests use that
    // map as the list of files the manifest should show as game files.
    void SetUp() override { game.Write("launcher", "launcher build 1"); }

    // One pattern is written with a slash and the other with a backslash on purpose: both must
    // match, as the checks for "critical" and "once" show.
    std::vector<std::string> Args() const
    {
        return {game.Path().string(), out.string(), "--self", launcher.string(),
                "--critical",         "bin/*",      "--once", "config\\*.ini"};
    }
};

TEST_F(PackforgePublish, WritesAnObjectPerFileAndTheManifestTheLauncherReads)
{
#ifdef _WIN32
    const bool withLink = false; // MinGW's std::filesystem makes no symbolic links
#else
    const bool withLink = true;
    // A link's relative target counts from the folder holding the link, so "../readme.txt" seen
    // from data is the readme.txt at the top of the game folder.
    fs::create_symlink("../readme.txt", game.Path() / "data" / "readme link.txt");
#endif
    // The times taken before and after the run bracket the timestamps it may write.
    double before = Now();
    PublishRun run = Publish(Args());
    double after = Now();
    ASSERT_EQ(run.status, 0) << run.err;

    std::string text = ReadFile(out / "files.xml");
    // rfind with position 0 can match at the very start alone, so anything ahead of the
    // declaration, a byte-order mark included, fails.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u) << "no byte-order mark, declaration first";
    Manifest m = ReadManifest(out / "files.xml");
    EXPECT_EQ(m.root, "files");
    ASSERT_FALSE(m.entries.empty());

    // The launcher's entry must come first in the document. front() is valid here because the
    // ASSERT above has ruled out an empty list.
    const Entry& self = m.entries.front();
    EXPECT_EQ(self.element, "self");
    EXPECT_EQ(self.attributes.at("path"), "launcher");
    EXPECT_EQ(self.attributes.at("hash"), Md5Hex("launcher build 1"));
    // The two attributes describe different things: hash is taken over the plain content, size is
    // that of the compressed object on disk.
    EXPECT_EQ(self.attributes.at("size"), std::to_string(fs::file_size(out / "launcher.bz2")));
    auto selfObject = SplitBzip2Objects(ReadFile(out / "launcher.bz2"));
    ASSERT_EQ(selfObject.objects.size(), 1u);
    EXPECT_EQ(selfObject.objects[0], "launcher build 1");

    auto expected = content;
    if (withLink)
        expected["data/readme link.txt"] = content.at("readme.txt"); // a link inside the game is followed
    // The one extra is the self entry. With the link that makes 5 + 1 + 1 = 7; a launcher also
    // listed as a game file would make it 8.
    EXPECT_EQ(m.entries.size(), expected.size() + 1) << "the launcher is not listed as a game file";
    for (const auto& [path, data] : expected) {
        SCOPED_TRACE(path);
        std::string manifestPath = path;
        std::replace(manifestPath.begin(), manifestPath.end(), '/', '\\');
        const Entry* e = m.Find(manifestPath);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->element, path == "bin/game.bin" ? "critical" : "file");
        EXPECT_EQ(e->attributes.count("once"), path == "config/settings.ini" ? 1u : 0u);
        // The attribute is a mere flag: its presence counts and its value stays empty.
        if (e->attributes.count("once")) {
            EXPECT_EQ(e->attributes.at("once"), "");
        }
        EXPECT_EQ(e->attributes.at("hash"), Md5Hex(data));
        // The names are UTF-8. u8path says so explicitly, since Windows would otherwise read a
        // narrow string in its own code page and miss the file with accented letters.
        fs::path object = out / fs::u8path(path + ".bz2");
        EXPECT_EQ(e->attributes.at("size"), std::to_string(fs::file_size(object)));
        // The launcher stops decoding past the plain length.
        ASSERT_EQ(e->attributes.count("length"), 1u);
        EXPECT_EQ(e->attributes.at("length"), std::to_string(data.size()));
        EXPECT_EQ(e->attributes.at("timestamp").size(), 16u);
        // A second of slack on either side keeps rounding or a small clock adjustment from failing
        // the test.
        EXPECT_GE(Timestamp(*e), before - 1);
        EXPECT_LE(Timestamp(*e), after + 1);
        auto decoded = SplitBzip2Objects(ReadFile(object));
        // An empty file needs an object too: for empty.bin this expects one bzip2 stream that
        // decodes to nothing, not a file of zero bytes.
        ASSERT_EQ(decoded.objects.size(), 1u);
        // Compared inside EXPECT_TRUE so that a mismatch does not print hundreds of thousands of
        // random bytes, as EXPECT_EQ would.
        EXPECT_TRUE(decoded.objects[0] == data);
        EXPECT_EQ(decoded.rest, "");
    }

    EXPECT_EQ(ReadFile(out / "download.php"), ReadFile(fs::path(LAUNCHER_SOURCE_DIR) / "server" / "download.php"));
    // Names starting with ".packforge-" must not remain anywhere in the output once a run has
    // succeeded.
    for (const auto& entry : fs::recursive_directory_iterator(out))
        EXPECT_NE(entry.path().filename().string().rfind(".packforge-", 0), 0u) << entry.path();
    // The skip stands at the end so that all the checks above have already run; a failure among
    // them still counts.
    if (!withLink)
        GTEST_SKIP() << "all but following a link inside the game: MinGW's std::filesystem makes no symbolic links";
}

TEST_F(PackforgePublish, KeepsTheTimestampOfUnchangedFilesAndRenewsChangedOnes)
{
    ASSERT_EQ(Publish(Args()).status, 0);
    Manifest first = ReadManifest(out / "files.xml");
    auto untouchedObject = out / "bin" / "game.bin.bz2";
    // Taken before the second run, so that the last check can tell a rewritten object from one
    // left alone, which equal content could not show.
    auto untouchedTime = fs::last_write_time(untouchedObject);

    // One file changes, one goes and one is new; the rest stay as they were. settings.ini is the
    // sole file in its folder, so its removal also tests the clearing of empty output folders.
    game.Write("readme.txt", "Read me second.\n");
    fs::remove(game.Path() / "config" / "settings.ini");
    game.Write("new file.txt", "new");
    PublishRun second = Publish(Args());
    ASSERT_EQ(second.status, 0) << second.err;
    Manifest again = ReadManifest(out / "files.xml");

    // The self entry is left out, as the comparison concerns game files.
    double newestBefore = 0;
    for (const auto& e : first.entries)
        if (e.element != "self")
            newestBefore = std::max(newestBefore, Timestamp(e));
    for (const char* path : {"bin\\game.bin", "data\\sub dir\\deep\\empty.bin"}) {
        SCOPED_TRACE(path);
        ASSERT_NE(again.Find(path), nullptr);
        EXPECT_EQ(again.Find(path)->attributes.at("timestamp"), first.Find(path)->attributes.at("timestamp"));
    }
    ASSERT_NE(again.Find("readme.txt"), nullptr);
    // Strictly greater: a changed file whose time merely equalled the newest of the first run
    // would fail, even if the two runs followed each other at once.
    EXPECT_GT(Timestamp(*again.Find("readme.txt")), newestBefore);
    ASSERT_NE(again.Find("new file.txt"), nullptr);
    EXPECT_GT(Timestamp(*again.Find("new file.txt")), newestBefore);
    EXPECT_EQ(again.Find("readme.txt")->attributes.at("hash"), Md5Hex("Read me second.\n"));
    EXPECT_EQ(SplitBzip2Objects(ReadFile(out / "readme.txt.bz2")).objects.at(0), "Read me second.\n");

    EXPECT_EQ(again.Find("config\\settings.ini"), nullptr);
    EXPECT_FALSE(fs::exists(out / "config")) << "the object of a removed file and its empty folder go";
    EXPECT_EQ(fs::last_write_time(untouchedObject), untouchedTime) << "an unchanged object is not written again";
}

TEST_F(PackforgePublish, NeverCarriesATimeThatIsNotAFiniteNumberIntoTheNextList)
{
    ASSERT_EQ(Publish(Args()).status, 0);
    // A list changed by hand: an endless time on an unchanged file would stay the newest for ever.
    std::string xml = ReadFile(out / "files.xml");
    // Looks for the attribute from readme.txt onwards, so that the edit hits that entry. The 11 is
    // the length of timestamp=" with its quote, which leaves at on the first of the 16 characters
    // of the value.
    const size_t at = xml.find("timestamp=\"", xml.find("readme.txt")) + 11;
    // Read as the bits of a double, this is positive infinity. The replacement has the same
    // length, so the rest of the XML stays intact.
    xml.replace(at, 16, "7FF0000000000000");
    std::ofstream(out / "files.xml", std::ios::binary | std::ios::trunc) << xml;

    // Nothing in the game has changed, so by the usual rule readme.txt would keep its old time;
    // the infinite one has to be replaced instead.
    PublishRun again = Publish(Args());
    ASSERT_EQ(again.status, 0) << again.err;
    for (const auto& e : ReadManifest(out / "files.xml").entries)
        if (e.element != "self") {
            // Each game file is checked, not just readme.txt: a new time worked out from the
            // infinite one would be infinite as well.
            EXPECT_TRUE(std::isfinite(Timestamp(e))) << e.attributes.at("path");
        }
}

TEST_F(PackforgePublish, PublishesAFolderTheRealServerHandsOut)
{
    ASSERT_EQ(Publish(Args()).status, 0);
    PhpServer server(out);
    Manifest m = ReadManifest(out / "files.xml");
    std::vector<std::string> names;
    std::string expected;
    // Names and expected bytes are gathered in the same pass, because the reply holds the objects
    // in the order they were asked for. The names go out with the manifest's backslashes, and the
    // server has to find the files from them.
    for (const auto& e : m.entries) {
        if (e.element == "self")
            continue;
        names.push_back(e.attributes.at("path") + ".bz2");
        std::string path = e.attributes.at("path");
        std::replace(path.begin(), path.end(), '\\', '/');
        expected += content.count(path) ? content.at(path) : "";
    }
    auto reply = HttpPost(server.BaseUrl() + "download.php", BatchRequestBody(names));
    ASSERT_EQ(reply.curlCode, 0) << reply.error;
    auto objects = SplitBzip2Objects(reply.body);
    // The empty file counts as an object here. In the joined text below it leaves no trace, so
    // this count is what would reveal its loss.
    EXPECT_EQ(objects.objects.size(), names.size());
    std::string joined;
    for (const auto& o : objects.objects)
        joined += o;
    EXPECT_TRUE(joined == expected);

    auto manifest = HttpGet(server.BaseUrl() + "files.xml");
    EXPECT_EQ(manifest.body, ReadFile(out / "files.xml"));
    auto self = HttpGet(server.BaseUrl() + "launcher.bz2");
    EXPECT_EQ(SplitBzip2Objects(self.body).objects.at(0), "launcher build 1");
}

TEST_F(PackforgePublish, WritesZstdObjectsButTheLaunchersOwnAndSwitchesCodecsWithoutLeavingOldObjects)
{
    std::vector<std::string> args = Args();
    // Added to the usual arguments, so the critical and once patterns and the launcher stay the
    // same and the codec is the one difference between the two runs.
    args.insert(args.end(), {"--codec", "zstd", "--level", "3"});
    ASSERT_EQ(Publish(args).status, 0);
    Manifest m = ReadManifest(out / "files.xml");
    for (const auto& e : m.entries) {
        std::string path = e.attributes.at("path");
        std::replace(path.begin(), path.end(), '\\', '/');
        // The launcher's own object stays bzip2 and carries no codec attribute, whatever codec the
        // game files use.
        if (e.element == "self") {
            EXPECT_EQ(e.attributes.count("codec"), 0u);
            EXPECT_TRUE(fs::is_regular_file(out / "launcher.bz2"));
            continue;
        }
        EXPECT_EQ(e.attributes.at("codec"), "zstd") << path;
        const std::string object = ReadFile(out / fs::u8path(path + ".zst"));
        EXPECT_EQ(std::to_string(object.size()), e.attributes.at("size")) << path;
        // The four bytes that open a zstd frame, which prove the format of the object and not just
        // its extension.
        EXPECT_EQ(object.substr(0, 4), "\x28\xB5\x2F\xFD") << path;
        EXPECT_FALSE(fs::exists(out / fs::u8path(path + ".bz2"))) << path;
    }

    // Back to bzip2: every object is made anew and the zstd ones go.
    ASSERT_EQ(Publish(Args()).status, 0);
    // The game files are the same as in the first run, so a run that judged by content alone would
    // keep the zstd objects. The codec has to count as a change too.
    for (const auto& e : ReadManifest(out / "files.xml").entries) {
        std::string path = e.attributes.at("path");
        std::replace(path.begin(), path.end(), '\\', '/');
        // bzip2 is marked by the absence of the attribute, not by a value of its own.
        EXPECT_EQ(e.attributes.count("codec"), 0u) << path;
        EXPECT_TRUE(fs::is_regular_file(out / fs::u8path(path + ".bz2"))) << path;
        EXPECT_FALSE(fs::exists(out / fs::u8path(path + ".zst"))) << path;
    }
}

// Folders of their own for one refusal case.
struct Scene
{
    explicit Scene(const std::map<std::string, std::string>& content) : game(content) {}
    TempTree game;
    TempTree place;
    // Not const, so that a case can point it elsewhere. Plain() reads it when called, so a case
    // must change it before asking for the arguments.
    fs::path out = place.Path() / "pub";
    std::vector<std::string> Plain() const { return {game.Path().string(), out.string()}; }
    std::vector<std::string> With(std::vector<std::string> extra) const
    {
        auto args = Plain();
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

TEST_F(PackforgePublish, RefusesWhatItCannotPublishAndLeavesNoManifest)
{
    struct Case
    {
        const char* name;
        // Prepares the folders of the scene and returns the command line to run on them.
        std::function<std::vector<std::string>(Scene&)> setUp;
        // In this table 2 stands for a command line that is wrong in itself, and 1 for arguments
        // that are well formed but name folders or files that cannot be published.
        int status;
        const char* message;
        const char* notOnWindows = nullptr; // why Windows cannot hold this game folder
    };
    const char* const kNoLinks = "a symbolic link (MinGW makes none)";
    const Case cases[] = {
        {"NoArguments", [](Scene&) { return std::vector<std::string>{}; }, 2, "GAME_DIR and OUT_DIR are needed"},
        {"UnknownOption", [](Scene& s) { return s.With({"--fast"}); }, 2, "unknown option --fast"},
        {"JobsNotANumber",
         [](Scene& s) {
             // Zero is a number, yet it is refused with the same message as text would be.
             return s.With({"--jobs", "0"});
         },
         2, "--jobs needs a number"},
        {"UnknownCodec",
         [](Scene& s) {
             return s.With({"--codec", "xz"});
         },
         2, "--codec is bzip2 or zstd"},
        {"LevelPastTheWindowsTheLauncherTakes",
         [](Scene& s) {
             // One past the highest level accepted, 19, so it tests the limit itself.
             return s.With({"--codec", "zstd", "--level", "20"});
         },
         2, "--level needs a number from 1 to 19"},
        {"LevelWithoutZstd",
         [](Scene& s) {
             return s.With({"--level", "3"});
         },
         2, "--level goes with --codec zstd"},
        {"MissingGameFolder",
         [](Scene& s) {
             return std::vector<std::string>{(s.place.Path() / "none").string(), s.out.string()};
         },
         1, "GAME_DIR is not a folder"},
        {"OutInsideGame",
         [](Scene& s) {
             s.out = s.game.Path() / "data" / "pub";
             return s.Plain();
         },
         1, "OUT_DIR lies inside GAME_DIR"},
        {"GameInsideOut",
         [](Scene& s) {
             // The output folder becomes the parent of the game folder, the reverse of the case
             // before.
             s.out = s.game.Path().parent_path();
             return s.Plain();
         },
         1, "GAME_DIR lies inside OUT_DIR"},
        {"SameFolder",
         [](Scene& s) {
             s.out = s.game.Path();
             return s.Plain();
         },
         1, "the same folder"},
        {"MissingLauncher",
         [](Scene& s) {
             return s.With({"--self", (s.place.Path() / "none").string()});
         },
         1, "is not a file"},
        {"LinkLeavingTheGame",
         [](Scene& s) {
             // Written beside the game folder, in place, so the link has a real target and is
             // refused for where it leads, not for being broken.
             s.place.Write("outside.txt", "not the game's");
             fs::create_symlink(s.place.Path() / "outside.txt", s.game.Path() / "data" / "out.txt");
             return s.Plain();
         },
         1, "\"data/out.txt\" is a link that leaves the game folder", kNoLinks},
        {"LinkToAFolderAbove",
         [](Scene& s) {
             // Seen from data, ".." is the game folder, which holds data and with it the link.
             // Following it would lead round in a circle: data/loop/data/loop and so on.
             fs::create_symlink("..", s.game.Path() / "data" / "loop");
             return s.Plain();
         },
         1, "\"data/loop\" is a link to a folder that contains it", kNoLinks},
        {"StarInAName",
         [](Scene& s) {
             s.game.Write("data/a*b.txt", "x");
             return s.Plain();
         },
         1, "\"data/a*b.txt\" holds \"*\"", "a \"*\" in a file name"},
        {"BackslashInAName",
         [](Scene& s) {
             s.game.Write("data/a\\b.txt", "x");
             return s.Plain();
         },
         1, "holds \"\\\"", "a \"\\\" in a file name (a folder there)"},
        {"NamesDifferingInCase",
         [](Scene& s) {
             s.game.Write("Readme.TXT", "x");
             return s.Plain();
         },
         1, "\"Readme.TXT\" and \"readme.txt\" are one name to the launcher",
         "two names differing in case (one file there)"},
        {"ObjectWhereAFolderIsNeeded",
         [](Scene& s) {
             // The existing readme.txt becomes the object readme.txt.bz2, a file, while inner.txt
             // needs a folder of that same name. Both cannot exist in the output.
             s.game.Write("readme.txt.bz2/inner.txt", "x");
             return s.Plain();
         },
         1, "needs the folder \"readme.txt.bz2\""},
        {"FolderNamedLikeTheManifest",
         [](Scene& s) {
             // The object of inner.txt would need a folder called files.xml, just where the
             // manifest has to go.
             s.game.Write("files.xml/inner.txt", "x");
             return s.Plain();
         },
         1, "needs the folder \"files.xml\""},
    };
    std::string notRun;
    for (const auto& c : cases) {
#ifdef _WIN32
        if (c.notOnWindows) {
            notRun += std::string("\n  ") + c.name + ": " + c.notOnWindows;
            continue;
        }
#endif
        SCOPED_TRACE(c.name);
        Scene scene(content);
        // setUp runs before Publish and may move scene.out; the checks below read it afterwards
        // and so look in the folder the case really used.
        PublishRun run = Publish(c.setUp(scene));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(scene.out / "files.xml"));
        // GameInsideOut and SameFolder point at folders that exist anyway, so this check cannot be
        // made for every case.
        if (std::string(c.name) == "OutInsideGame") {
            EXPECT_FALSE(fs::exists(scene.out)) << "a refused OUT_DIR is not created";
        }
    }
    if (!notRun.empty())
        GTEST_SKIP() << "every case but those Windows cannot set up:" << notRun;
}

TEST_F(PackforgePublish, RefusesNamesThatAPlayersLauncherCouldNotInstallAsWritten)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files; // written into the game folder beside the usual ones
        const char* message;            // names both files of a pair, or the name Windows cannot hold
        bool windowsHolds; // Windows (a case-blind file system) can hold these files: the case runs there too
    };
    // The first three pairs look alike or differ by an invisible character; Data and data differ
    // in case. Messages name the pair in byte order, not in the order written: "maps.txt" comes
    // before the name with the soft hyphen, since "s" is 0x73 and the hyphen's UTF-8 form starts
    // with 0xC2. The remaining cases need one file, whose name is at fault by itself.
    const Case cases[] = {
        {"SoftHyphen", {"data/map\u00ADs.txt", "data/maps.txt"}, "\"data/maps.txt\" and \"data/map\u00ADs.txt\"", true},
        {"ComposedAndDecomposed",
         {"data/cafe\u0301.txt", "data/caf\u00E9.txt"},
         "\"data/cafe\u0301.txt\" and \"data/caf\u00E9.txt\"",
         true},
        {"ZeroWidthJoiner", {"data/a\u200Db.txt", "data/ab.txt"}, "\"data/ab.txt\" and \"data/a\u200Db.txt\"", true},
        {"CaseInAFolderName", {"Data/x.txt", "data/X.txt"}, "\"Data/x.txt\" and \"data/X.txt\"", false},
        {"DeviceName", {"data/CON"}, "\"CON\" is a device name", false},
        {"DeviceNameWithAnExtension", {"data/nul.txt"}, "\"nul.txt\" is a device name", false},
        {"NumberedDevice", {"logs/com1.log"}, "\"com1.log\" is a device name", false},
        {"DeviceAsAFolder", {"aux/inner.txt"}, "\"aux\" is a device name", false},
        {"TrailingDot", {"data/trail."}, "\"trail.\" ends in a dot or a space", false},
        {"TrailingSpace", {"data/trail "}, "\"trail \" ends in a dot or a space", false},
        {"DotsAndASpace", {"data/.. /x.txt"}, "\".. \" ends in a dot or a space", false},
        {"ForbiddenCharacter", {"data/why?.txt"}, "holds a character Windows does not allow", false},
    };
    std::string notRun;
    for (const Case& c : cases) {
#ifdef _WIN32
        if (!c.windowsHolds) {
            notRun += std::string("\n  ") + c.name;
            continue;
        }
#endif
        SCOPED_TRACE(c.name);
        Scene scene(content);
        // The name serves as the content, so the two files of a pair differ in their bytes and
        // cannot pass for one file.
        for (const std::string& file : c.files)
            scene.game.Write(file, file);
        PublishRun run = Publish(scene.Plain());
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(scene.out / "files.xml"));
    }
    // Distinct for every launcher, whatever the player's language: no locale's rule applies.
    Scene scene(content);
    // Near misses that must pass: "å" and "aa" are equal under some languages' rules only, the dot
    // in trail.x is not at the end, console merely begins with a device name, and com10 has one
    // digit too many.
    for (const char* file : {"data/t\u00E5g.txt", "data/taag.txt", "data/trail.x", "data/console.txt", "data/com10"})
        scene.game.Write(file, file);
    PublishRun run = Publish(scene.Plain());
    EXPECT_EQ(run.status, 0) << run.err;
    if (!notRun.empty())
        GTEST_SKIP() << "every case but the names Windows cannot hold:" << notRun;
}

TEST_F(PackforgePublish, ReportsAFileItCannotRead)
{
    fs::path secret = game.Path() / "data" / "locked.bin";
    game.Write("data/locked.bin", "x");
    fs::permissions(secret, fs::perms::none);
    // Also the way out on Windows, where std::filesystem can do no more than mark a file
    // read-only, which leaves it readable.
    if (std::ifstream(secret).good())
        GTEST_SKIP() << "this user reads files whatever their permissions (root)";
    // Run without --self, so the file called launcher is an ordinary game file here.
    PublishRun run = Publish({game.Path().string(), out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot read " + secret.string()), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out / "files.xml"));
}

TEST_F(PackforgePublish, ExplainsItselfOnHelp)
{
    PublishRun run = Publish({"--help"});
    EXPECT_EQ(run.status, 0);
    // Help was asked for, so it goes to the normal output with status 0, and the usage line must
    // come first.
    EXPECT_EQ(run.out.rfind("usage: packforge publish GAME_DIR OUT_DIR", 0), 0u);
    EXPECT_NE(run.out.find("--critical PATTERN"), std::string::npos);
}

} // namespace

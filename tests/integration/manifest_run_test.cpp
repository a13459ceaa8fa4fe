// The manifest step of an update run against the real PHP server: transfer, sizes, messages.
#include "Manifest.h"
#include "support/Bzip2Util.h"
#include "support/PhpServer.h"
#include "support/EngineRig.h"
#include "support/TempTree.h"

#include "platform/Process.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Binary mode keeps line endings as they are, so an MD5 over the result is that of the bytes on
// disk. A file that can't be opened yields an empty string, with no failure raised here.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Long enough to pass the check for 32 digits, so a row that uses it fails for its path or
// timestamp and not for its hash.
const std::string kHash(32, 'a');

class ManifestRun : public ::testing::Test
{
protected:
    // Declaration order matters: `cwd` and `server` take their paths from the two trees, so the
    // trees must be built first. Destruction runs backwards: the rig goes before the server, and
    // the folders go last.
    TempTree site;
    TempTree install;
    ScopedCurrentDir cwd{install.Path()};
    PhpServer server{site.Path()};
    EngineRig h;

    // Serves an entry's content as its object and returns its manifest element.
    std::string Publish(const std::string& element, const std::string& path, const std::string& content,
                        const std::string& extra = "")
    {
        // The two numbers describe different things: `hash` is taken over the plain content,
        // `size` over the compressed object that is transferred.
        std::string object = Bzip2Compress(content);
        std::string onDisk = path;
        for (char& c : onDisk)
            if (c == '\\')
                c = '/';
        // Only the name on disk gets forward slashes; the manifest keeps the backslashes.
        // `bin\Game.bin` is stored as `bin/Game.bin.bz2`.
        site.Write(onDisk + ".bz2", object);
        // Nothing is escaped, so path and `extra` must already be valid inside XML, and `extra`
        // has to bring its own leading space.
        return "<" + element + " path=\"" + path + "\" hash=\"" + Md5Hex(content) + "\" size=\"" +
               std::to_string(object.size()) + "\"" + extra + "/>";
    }
};

} // namespace

TEST_F(ManifestRun, ReadsEveryKindOfEntryExactly)
{
    // The self entry names this very program, so the run has nothing to replace.
    std::string self = "<self path=\"" + platform::ToUtf8(platform::ExtractFileName(platform::ExecutablePath())) +
                       "\" hash=\"" + Md5Hex(ReadFile(platform::ToUtf8(platform::ExecutablePath()))) + "\" size=\"9\"/>";
    std::string manifest = "<files>\n" + self + "\n" +
                           Publish("critical", "bin\\Game.bin", "game", " timestamp=\"41d0000000000000\"") + "\n" +
                           Publish("file", "data\\once.cfg", "defaults", " once=\"\"") + "\n" +
                           Publish("file", "Data\\Äpfel und Birnen.txt", "fruit", " timestamp=\"3ff0000000000000\"") +
                           "\n</files>\n";
    site.Write("files.xml", manifest);

    ASSERT_TRUE(h.Run(server.BaseUrl()));
    EXPECT_EQ(server.Count("GET", "files.xml"), 1u);
    EXPECT_EQ(h.Thread().manifestBody, manifest);

    // The bars took the manifest's length from its header before the body came.
    auto totalMax = h.log.With("total.max=");
    // Stops the test here if no event was logged, since `front()` on an empty vector is undefined.
    ASSERT_FALSE(totalMax.empty());
    EXPECT_EQ(totalMax.front(), "total.max=" + std::to_string(manifest.size()));
    EXPECT_FALSE(h.log.With("status.caption=Downloading updates list").empty());
    auto transfer = h.log.With("transfer.caption=0.0 MB of 0.0 MB");
    EXPECT_FALSE(transfer.empty());

    FileSet files;
    File selfEntry;
    ASSERT_TRUE(ParseManifest(h.Thread().manifestBody, files, selfEntry));
    // The 9 is simply what the attribute says, not the program's real length, so it can only have
    // come from parsing.
    EXPECT_EQ(selfEntry.size, 9);
    std::vector<std::u16string> paths;
    for (const File& f : files)
        paths.push_back(f.path);
    // The order is the set's own: the manifest lists `once.cfg` before the `Äpfel` file, and here
    // they come out the other way round. The `begin()` and `prev(end())` checks below rely on it.
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"bin\\Game.bin", u"Data\\Äpfel und Birnen.txt", u"data\\once.cfg"}));
    EXPECT_TRUE(files.begin()->critical);
    // The attribute holds the bits of a double in hexadecimal: 0x41d is the exponent 1053, less
    // the bias 1023 gives 30, and a zero fraction makes 2^30 = 1073741824.
    EXPECT_EQ(files.begin()->timestamp, 1073741824.0);
    EXPECT_TRUE(std::prev(files.end())->once);
}

struct ManifestFault
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    std::string body;
    const char* text;    // the box the user sees
    const char* caption;
    bool finalSteps;     // the run hands the window back
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace;
// otherwise a failure prints the raw bytes of the parameter.
void PrintTo(const ManifestFault& f, std::ostream* os)
{
    *os << f.name;
}

// `WithParamInterface` and not `TestWithParam`, because `ManifestRun` already derives from `Test`
// and a second such base would be ambiguous.
class ManifestFaults : public ManifestRun, public ::testing::WithParamInterface<ManifestFault>
{
};

TEST_P(ManifestFaults, ShowTheirMessage)
{
    const ManifestFault& f = GetParam();
    site.Write("files.xml", f.body);
    // True even for a rejected manifest: the outcome shows in the message box and the controls,
    // not in this result.
    ASSERT_TRUE(h.Run(server.BaseUrl()));

    auto boxes = h.messages.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, f.text);
    EXPECT_EQ(boxes[0].caption, f.caption);
    EXPECT_EQ(h.start.enabled, f.finalSteps);
    EXPECT_EQ(h.check.enabled, f.finalSteps);
    if (f.finalSteps) {
        EXPECT_EQ(h.status.tag, 8) << "a rejected manifest leaves the index of the manifest step";
        EXPECT_EQ(h.status.caption, u"");
        EXPECT_EQ(h.totalBar.position, 1);
    }
}

// The same bad hash `abc` ends differently by element: in `self` the window isn't handed back, in
// `file` it is and the caption blames the XML.
INSTANTIATE_TEST_SUITE_P(
    Table, ManifestFaults,
    ::testing::Values(
        ManifestFault{"NotWellFormed", "<files><file></files>", "Start-end tags mismatch", "Error in XML file!", true},
        ManifestFault{"NoElement", "just text\n", "No document element found", "Error in XML file!", true},
        ManifestFault{"TimestampElement", "<files><timestamp/></files>", "Invalid XML (contains <timestamp />)!",
                      "Error in XML file!", true},
        ManifestFault{"SelfHashNotThirtyTwoDigits", "<files><self path=\"x\" hash=\"abc\" size=\"1\"/></files>",
                      "Invalid hash: abc", "Varnoth", false},
        ManifestFault{"SelfWithoutHash", "<files><self path=\"x\" size=\"1\"/></files>", "Invalid hash: ", "Varnoth",
                      false},
        ManifestFault{"TimestampNotHexadecimal",
                      "<files><file path=\"a\" hash=\"" + kHash + "\" size=\"1\" timestamp=\"later\"/></files>",
                      "'0xlater' is not a valid integer value", "Varnoth", false},
        ManifestFault{"FileHashTooShort", "<files><file path=\"a\" hash=\"abc\" size=\"1\"/></files>",
                      "Invalid hash: abc", "Error in XML file!", true},
        ManifestFault{"PathLeavesTheFolder",
                      "<files><file path=\"..\\..\\evil.txt\" hash=\"" + kHash + "\" size=\"1\"/></files>",
                      "Invalid path: ..\\..\\evil.txt", "Error in XML file!", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ManifestRun, AnHttpErrorPageIsReadAsAManifestAndRejected)
{
    site.Write("files.xml", "<files/>");
    // The fault's reply takes the place of the valid file on disk. Its `<br>` is never closed, so
    // the page can't pass as well-formed XML.
    server.AddFault("/files.xml", {.status = 404, .body = std::string("<html><body>Not Found<br></body></html>")});
    ASSERT_TRUE(h.Run(server.BaseUrl()));
    auto boxes = h.messages.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error in XML file!");
    EXPECT_TRUE(h.start.enabled);
}

TEST_F(ManifestRun, WithoutContentLengthTheTextsUseTheBarsOwnMaximum)
{
    site.Write("files.xml", "<files/>");
    // The body pauses after its first bytes, as a slow one would: the text is on the window before
    // the rest of the run replaces it.
    for (PhpServer::Fault fault : {PhpServer::Fault{.chunked = true, .stallAfter = 4, .stallMs = 300},
                                   PhpServer::Fault{.lowerCaseHeaders = true, .stallAfter = 4, .stallMs = 300}}) {
        // Both passes share one server and one rig, so the earlier fault, the log and the bar's
        // maximum are all set afresh; leftovers would let the second pass succeed on the first
        // one's events.
        server.ClearFaults();
        server.AddFault("/files.xml", fault);
        h.log.Clear();
        // A megabyte is 1,000,000 bytes in these texts: 2500000 shows as 2.5, where division by
        // 1048576 would give 2.4.
        h.totalBar.max = 2500000;
        ASSERT_TRUE(h.Run(server.BaseUrl()));
        EXPECT_TRUE(h.messages.Messages().empty());
        // No header set the maximum before the body came, so the text shows the bar's own.
        auto events = h.log.Events();
        auto text = std::find(events.begin(), events.end(), "transfer.caption=0.0 MB of 2.5 MB");
        ASSERT_NE(text, events.end());
        // Within the text's frame the check's own maximum may come first; the manifest's size never does.
        const std::string manifestMax = "total.max=" + std::to_string(std::string("<files/>").size());
        // Compares whole strings, so only `total.max=8`, the length of `<files/>`, counts as a hit
        // and a maximum such as 80 does not.
        EXPECT_TRUE(std::none_of(events.begin(), text, [&](const std::string& e) { return e == manifestMax; }));
        EXPECT_FALSE(h.log.With("speed.caption=").empty());
    }
}

TEST_F(ManifestRun, AnEndlessManifestEndsAtTheCapWithAMessage)
{
    // A reply that never ends: the same comment again and again.
    site.Write("files.xml", "<!--" + std::string(65536, 'x') + "-->");
    // One copy is 65536 + 7 = 65543 bytes, so the 2048th carries the total past 134217728.
    server.AddFault("/files.xml", {.endless = true});
    ASSERT_TRUE(h.Run(server.BaseUrl(), false, 120));
    auto boxes = h.messages.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    // This caption, unlike the one for bad XML, shows that the transfer was stopped and not that
    // the parser refused the text.
    EXPECT_EQ(boxes[0].caption, "Unable to download...");
    EXPECT_NE(boxes[0].text.find("The update list is larger than 128 MiB."), std::string::npos) << boxes[0].text;
    EXPECT_TRUE(h.start.enabled);
}

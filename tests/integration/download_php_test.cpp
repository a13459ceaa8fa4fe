// server/download.php, the real batch script, under the PHP test server: objects back to back, the
// "Missing" reply, and the refusals that keep it inside its folder.
#include "support/Bzip2Util.h"
#include "support/Http.h"
#include "support/Noise.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The separator goes only between copies: Repeat("a", 3, "*") gives "a*a*a", and a count of 0
// gives an empty string. A trailing separator would add an empty name, which the script refuses.
std::string Repeat(const std::string& text, size_t count, const std::string& separator = "")
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += (i ? separator : "") + text;
    return out;
}

// Each test gets its own tree and its own server, so files one test adds under pub/ are not seen
// by another.
class DownloadScript : public ::testing::Test
{
protected:
    // The published folder is pub/; secret.txt.bz2 lies beside it and must never be served.
    TempTree tree{{
        {"secret.txt.bz2", "SECRET outside the download folder"},
        {"pub/a.bin.bz2", Bzip2Compress(RandomBytes(200000, 1))},
        {"pub/dir/sub/b c.bz2", Bzip2Compress("blank in the name")},
        {"pub/donn\xC3\xA9\x65s/\xC3\xA9t\xC3\xA9.txt.bz2", Bzip2Compress("non-ASCII name")},
        {"pub/empty.bz2", Bzip2Compress("")},
        {"pub/folder.bz2/inside.bz2", Bzip2Compress("x")},
    }};
    fs::path pub = tree.Path() / "pub";
    // Start() reads pub, and pub is built from tree. Members are initialised in the order they are
    // declared, so these three must stay in this order. Destruction runs in reverse, which ends
    // the server before its folder goes.
    PhpServer server = Start();

    PhpServer Start()
    {
        // A relative link target counts from the folder that holds the link, so this one reaches
        // the secret file beside pub/.
        fs::create_symlink("../secret.txt.bz2", pub / "link.bz2");
        // Here the link is a folder: "out\secret.txt.bz2" holds no ".." itself, yet it resolves to
        // the secret file.
        fs::create_symlink("..", pub / "out");
        // This link stays inside pub/ and has to be served like a plain file; the list-order test
        // names it.
        fs::create_symlink("a.bin.bz2", pub / "inner-link.bz2");
        // The 1M post limit is what the BodyOverPostLimit case goes over with its 2 MiB body.
        return PhpServer(pub, {"memory_limit=32M", "post_max_size=1M"});
    }

    // Returns the object as it lies on disk, still compressed, because the script sends those
    // bytes unchanged. The name needs forward slashes here, whichever form the request used.
    std::string Object(const std::string& name) const { return tree.Read("pub/" + name); }
    // Takes the list already joined with "*", so a test can send lists with empty names, control
    // characters or a trailing separator.
    HttpResponse Batch(const std::string& listText)
    {
        return HttpPost(server.BaseUrl() + "download.php", BatchRequestBodyFromText(listText));
    }

    // Runs after each test, while the server still exists, so a PHP warning fails a test whose
    // replies all looked right.
    void TearDown() override
    {
        std::istringstream log(server.Log());
        for (std::string line; std::getline(log, line);) {
            bool problem = false;
            for (const char* word : {"Fatal", "Warning", "Notice", "Deprecated"})
                problem = problem || line.find(std::string("PHP ") + word) != std::string::npos;
            // PHP itself warns about a body over post_max_size; that request is refused on purpose.
            if (problem && line.find("POST Content-Length") == std::string::npos)
                ADD_FAILURE() << "the server log shows: " << line;
        }
    }
};

// A text answer the launcher will show: one readable line, never taken for data or a missing name.
void ExpectPlainRefusal(const HttpResponse& reply, long status, const std::string& start)
{
    EXPECT_EQ(reply.curlCode, CURLE_OK) << reply.error;
    EXPECT_EQ(reply.status, status);
    // Searching backwards from position 0 can match only at the very start, so 0 means the body
    // begins with the text.
    EXPECT_EQ(reply.body.rfind(start, 0), 0u) << reply.body;
    EXPECT_NE(reply.body.rfind("Missing", 0), 0u);
    // "BZh" opens every bzip2 stream; a refusal starting with it could be taken for an object.
    EXPECT_NE(reply.body.rfind("BZh", 0), 0u);
    EXPECT_EQ(reply.body.find("SECRET"), std::string::npos);
    EXPECT_EQ(reply.body.find('\n'), std::string::npos) << reply.body;
    // The bound also keeps the script from echoing an overlong name whole, such as the one of 5000
    // characters.
    EXPECT_LT(reply.body.size(), 400u);
    EXPECT_TRUE(reply.HasHeader("Content-Type")) << reply.headers;
    EXPECT_NE(reply.headers.find("text/plain"), std::string::npos) << reply.headers;
}

TEST_F(DownloadScript, StreamsTheNamedObjectsBackToBackInListOrder)
{
    // The names mix both separators, a blank, non-ASCII letters, an object that decodes to
    // nothing, a folder whose name ends in .bz2 and a link that stays inside.
    const std::vector<std::string> names = {
        "dir\\sub\\b c.bz2",     "a.bin.bz2",     "empty.bz2", "donn\xC3\xA9\x65s\\\xC3\xA9t\xC3\xA9.txt.bz2",
        "folder.bz2/inside.bz2", "inner-link.bz2"};
    std::string expected;
    for (const auto& name : names) {
        std::string onDisk = name;
        std::replace(onDisk.begin(), onDisk.end(), '\\', '/');
        expected += Object(onDisk);
    }
    auto reply = HttpPost(server.BaseUrl() + "download.php", BatchRequestBody(names));
    ASSERT_EQ(reply.curlCode, CURLE_OK) << reply.error;
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.headers.find("Content-Type: application/octet-stream"), std::string::npos) << reply.headers;
    // Compared inside EXPECT_TRUE so that a failure prints two sizes and not some 200 kB of binary
    // data.
    EXPECT_TRUE(reply.body == expected) << "reply of " << reply.body.size() << " bytes, expected " << expected.size();
    auto split = SplitBzip2Objects(reply.body);
    // The empty file still counts, since compressing nothing yields a complete bzip2 stream.
    EXPECT_EQ(split.objects.size(), names.size());
    EXPECT_EQ(split.rest, "");
}

TEST_F(DownloadScript, AnswersMissingWithTheRequestedNameAfterTheObjectsBeforeIt)
{
    struct Case
    {
        std::vector<std::string> names;
        std::string objectsBefore;
        std::string missing;
        long status;
    };
    // The status depends on whether an object went out first: 200 when the missing name follows
    // one, 404 when it leads the list. Letter case matters, and a folder counts as missing even
    // when its name ends in .bz2.
    const Case cases[] = {
        {{"a.bin.bz2", "dir\\sub\\b c.bz2", "dir\\nope.bin.bz2", "empty.bz2"},
         Object("a.bin.bz2") + Object("dir/sub/b c.bz2"),
         "dir\\nope.bin.bz2",
         200},
        {{"Dir\\Sub\\B C.bz2", "a.bin.bz2"}, "", "Dir\\Sub\\B C.bz2", 404},
        {{"empty.bz2", "folder.bz2"}, Object("empty.bz2"), "folder.bz2", 200},
        {{"gone\\x y.bin.bz2"}, "", "gone\\x y.bin.bz2", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        auto reply = HttpPost(server.BaseUrl() + "download.php", BatchRequestBody(c.names));
        ASSERT_EQ(reply.curlCode, CURLE_OK) << reply.error;
        EXPECT_EQ(reply.status, c.status);
        // Comparing the whole body also proves that the reply stops at the missing name: in the
        // first case empty.bz2 comes later in the list and is not sent.
        EXPECT_EQ(reply.body, c.objectsBefore + "Missing " + c.missing);
        // The launcher drops the first 8 and the last 4 characters to name the path.
        std::string text = reply.body.substr(c.objectsBefore.size());
        // 12 is 8 for "Missing " plus 4 for ".bz2". For "Missing dir\nope.bin.bz2", 24 characters
        // long, this takes 12 from position 8: "dir\nope.bin".
        EXPECT_EQ(text.substr(8, text.size() - 12), c.missing.substr(0, c.missing.size() - 4));
    }
}

TEST_F(DownloadScript, RefusesEveryNameThatLeavesItsFolderWithoutServingAByte)
{
    const std::string absolute = (tree.Path() / "secret.txt.bz2").string();
    struct Case
    {
        const char* name;
        // A std::string, because one list holds a NUL. That case passes its length of 31; without
        // it the text would end at the NUL and leave the acceptable name a.bin.bz2.
        std::string list;
    };
    // Some rows put good names before the bad one, so the whole list must be checked before the
    // first object is sent. A ".." is refused even where the path would end up inside the folder.
    const Case cases[] = {
        {"BackslashTraversal", "..\\secret.txt.bz2"},
        {"SlashTraversal", "dir/../../secret.txt.bz2"},
        {"TraversalAfterGoodNames", "a.bin.bz2*empty.bz2*dir\\..\\..\\secret.txt.bz2"},
        {"DotDotStayingInside", "dir\\..\\a.bin.bz2"},
        {"AbsolutePath", absolute},
        {"LeadingBackslash", "\\secret.txt.bz2"},
        {"Drive", "C:\\secret.txt.bz2"},
        {"StreamWrapper", "php://filter/resource=a.bin.bz2"},
        {"NulByte", std::string("a.bin.bz2\0/../../secret.txt.bz2", 31)},
        {"ControlCharacter", "a.bin\n.bz2"},
        {"FileLinkLeaving", "link.bz2"},
        {"FolderLinkLeaving", "out\\secret.txt.bz2"},
        {"NotAnObject", "download.php"},
        {"Manifest", "a.bin.bz2*files.xml"},
        {"EmptyName", "a.bin.bz2**empty.bz2"},
        {"TrailingSeparator", "a.bin.bz2*"},
        {"OverlongName", std::string(5000, 'a') + ".bz2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = Batch(c.list);
        ExpectPlainRefusal(reply, 403, "Refused: ");
        // The start of the good object may not appear anywhere in the reply, not only at its
        // beginning.
        EXPECT_EQ(reply.body.find(Object("a.bin.bz2").substr(0, 64)), std::string::npos);
    }
}

TEST_F(DownloadScript, AnswersAClearTextToAMalformedOrOversizedRequest)
{
    const std::string list = Repeat("some\\long\\folder\\name.bin.bz2", 5000, "*");
    // Half of this is a valid beginning without an end, a different failure from data that is not
    // bzip2 at all, though the answer is the same.
    const std::string compressed = Bzip2Compress(list);
    struct Case
    {
        const char* name;
        std::string body; // posted as it stands
        long status;
        const char* start;
    };
    // Each oversized row trips one limit alone. 9 << 20 is 9,437,184 characters, over 8,388,608
    // once inflated but tiny when posted. The 100,000 names come to 999,999 characters, well
    // within the length limit, so the count of names is what refuses them.
    const Case cases[] = {
        {"NoFilesField", "other=1", 400, "Bad request: no file list"},
        {"EmptyBody", "", 400, "Bad request: no file list"},
        {"FieldGivenAsArray", "files[]=a", 400, "Bad request: the form field \"files\" must be given once"},
        {"NotBzip2", "files=a.bin.bz2", 400, "Bad request: the file list is not complete bzip2 data"},
        {"TruncatedBzip2", "files=" + PercentEncode(compressed.substr(0, compressed.size() / 2)), 400,
         "Bad request: the file list is not complete bzip2 data"},
        {"EmptyList", BatchRequestBodyFromText(""), 400, "Bad request: the file list is empty"},
        {"InflatesBeyondTheLimit", BatchRequestBodyFromText(std::string(9 << 20, 'a')), 413,
         "Bad request: the file list is longer than 8388608 bytes"},
        {"HundredThousandNames", BatchRequestBodyFromText(Repeat("a.bin.bz2", 100000, "*")), 413,
         "Bad request: more than 65536 names"},
        {"BodyOverPostLimit", "files=" + std::string(2 << 20, 'x'), 413, "Bad request: the request is larger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Posts directly, since Batch would wrap the body in a well-formed request.
        ExpectPlainRefusal(HttpPost(server.BaseUrl() + "download.php", c.body), c.status, c.start);
    }
    SCOPED_TRACE("Get");
    ExpectPlainRefusal(HttpGet(server.BaseUrl() + "download.php"), 405, "Bad request: send the file list by POST");
}

TEST_F(DownloadScript, ServesAsManyNamesAsItsLimitAndNoMore)
{
    const std::string empty = Object("empty.bz2");
    std::string list;
    fs::create_directory(pub / "many");
    // One file more than the limit, each under its own name, because a repeated name would be
    // refused for that reason instead.
    for (int i = 0; i < 65537; ++i) {
        const std::string name = "many/" + std::to_string(i) + ".bz2";
        std::ofstream(pub / name, std::ios::binary) << empty;
        list += (i ? "*" : "") + name;
    }
    // Cutting at the last "*" drops the final name and its separator, which leaves exactly 65,536
    // names.
    auto full = Batch(list.substr(0, list.rfind('*')));
    ASSERT_EQ(full.curlCode, CURLE_OK) << full.error;
    EXPECT_TRUE(full.body == Repeat(empty, 65536)) << full.body.substr(0, 200);

    ExpectPlainRefusal(Batch(list), 413, "Bad request: more than 65536 names");
}

TEST_F(DownloadScript, StreamsObjectsLargerThanItsMemoryLimit)
{
    // The server runs with memory_limit=8M here: holding this object whole would end the script.
    PhpServer small(pub, {"memory_limit=8M"});
    // Plain noise of 9 MiB, not bzip2 data: the script passes on an object's bytes without
    // decoding them.
    const std::string big = RandomBytes(9437184, 7);
    tree.Write("pub/big.bin.bz2", big);
    auto reply =
        HttpPost(small.BaseUrl() + "download.php", BatchRequestBodyFromText("empty.bz2*big.bin.bz2*a.bin.bz2"));
    ASSERT_EQ(reply.curlCode, CURLE_OK) << reply.error;
    // The small objects on either side show that streaming starts before the big one and goes on
    // after it.
    EXPECT_TRUE(reply.body == Object("empty.bz2") + big + Object("a.bin.bz2")) << reply.body.size() << " bytes";
}

// A small request must not buy a large reply: one object named again, in any spelling, is refused
// before a byte is sent, and no reply carries more than the launcher's largest batch (18,874,368
// bytes and one object of at most 9,437,184 bytes over it).
TEST_F(DownloadScript, RefusesAnAmplifyingRequest)
{
    // Three of these make 28,311,552 bytes, exactly the limit, so the single byte in one.bz2 is
    // enough to pass it.
    const std::string chunk = RandomBytes(9437184, 3);
    for (int i = 0; i < 3; ++i)
        tree.Write("pub/big" + std::to_string(i) + ".bz2", chunk);
    tree.Write("pub/one.bz2", "1");
    struct Case
    {
        const char* name;
        std::string list;
        long status;
        const char* start;
    };
    // 65,536 copies stay within the limit on names, so the repetition itself is refused. Both
    // separators count as one spelling, and the answer quotes the name as it was written the
    // second time. A missing name given twice is refused too, not answered with "Missing".
    const Case cases[] = {
        {"one object many times", Repeat("a.bin.bz2", 65536, "*"), 403, "Refused: \"a.bin.bz2\" is named twice"},
        {"the same object in the other spelling", "dir/sub/b c.bz2*empty.bz2*dir\\sub\\b c.bz2", 403,
         "Refused: \"dir\\sub\\b c.bz2\" is named twice"},
        {"a missing name twice", "gone.bz2*gone.bz2", 403, "Refused: \"gone.bz2\" is named twice"},
        {"one byte more than the largest batch", "big0.bz2*big1.bz2*big2.bz2*one.bz2", 413,
         "Bad request: the objects named come to more than 28311552 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPlainRefusal(Batch(c.list), c.status, c.start);
    }
    // The largest batch the launcher sends still comes whole: 18,874,368 bytes and one object.
    auto largest = Batch("big0.bz2*big1.bz2*big2.bz2");
    ASSERT_EQ(largest.curlCode, CURLE_OK) << largest.error;
    EXPECT_EQ(largest.status, 200);
    EXPECT_TRUE(largest.body == chunk + chunk + chunk) << largest.body.size() << " bytes";
}

} // namespace

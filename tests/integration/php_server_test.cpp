// The test server itself: static files, download.php, the request log and every fault it can play.
#include "support/Bzip2Util.h"
#include "support/Http.h"
#include "support/PhpServer.h"
#include "support/TempTree.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

// The tests start a PhpServer on a temporary tree and compare what an HTTP client receives with
// the files put there. They also read back the server's own record of requests and replies. Faults
// are registered per path with AddFault before the request they should spoil; a counted fault
// wears off by itself, while an uncounted one lasts until ClearFaults. The large file's content
// comes from a formula, so a test can name the exact bytes expected after a cut, a stall or a
// range.
std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    // The division keeps the bytes from repeating every 256: i = 0 gives 0, but i = 256 gives 0 +
    // 256 / 251 = 1. A block that is lost or sent from the wrong offset therefore shows up in a
    // comparison.
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
    return s;
}

// The order of the fields matters: content fills tree, and server is started on the path of tree.
// In reverse order the server goes first, so the folder is still there while it shuts down.
class PhpServerTest : public ::testing::Test
{
protected:
    const std::string content = Pattern(300000);
    TempTree tree{{{"files.xml", "<files/>"}, {"data/big file.bin", content}}};
    PhpServer server{tree.Path()};
};

TEST_F(PhpServerTest, ServesFilesWithExactLengthAndAnHtmlNotFound)
{
    auto file = HttpGet(server.BaseUrl() + "data/big%20file.bin");
    ASSERT_EQ(file.curlCode, CURLE_OK) << file.error;
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, content);
    // The length is checked in the header as well as in the body, since a correct body could also
    // arrive without a stated length.
    EXPECT_NE(file.headers.find("Content-Length: 300000\r\n"), std::string::npos) << file.headers;

    auto missing = HttpGet(server.BaseUrl() + "data/none.bin");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body.rfind("<html>", 0), 0u) << missing.body;

    // The dots are percent-encoded because curl itself resolves a plain "../" before it sends the
    // request, and the server would not see it.
    auto outside = HttpGet(server.BaseUrl() + "data/%2E%2E/%2E%2E/etc/passwd");
    EXPECT_EQ(outside.status, 404);

    // Requests that end in 404 are counted too: one file found and two not make three.
    EXPECT_EQ(server.Count("GET"), 3u);
    // Paths are recorded decoded, with a space for %20. Count takes the path without its leading
    // slash, while the record itself has one.
    EXPECT_EQ(server.Count("GET", "data/big file.bin"), 1u);
    EXPECT_EQ(server.Requests().front().path, "/data/big file.bin");
}

// Ranges as a static server answers them, If-Range honoured, and the fault that ignores them;
// every answer is recorded with the bytes it promised.
TEST_F(PhpServerTest, AnswersRangesAsAStaticServerDoes)
{
    const std::string url = server.BaseUrl() + "data/big%20file.bin";
    const auto whole = HttpGet(url);
    // Cuts out the text between "name: " and the next carriage return, or gives an empty string if
    // the header is absent. For "ETag" the value starts 4 + 2 characters after the match. The
    // search minds upper and lower case.
    const auto Header = [&whole](const std::string& name) {
        const size_t at = whole.headers.find(name + ": ");
        return at == std::string::npos
                   ? std::string()
                   : whole.headers.substr(at + name.size() + 2, whole.headers.find('\r', at) - at - name.size() - 2);
    };
    const std::string etag = Header("ETag");
    const std::string date = Header("Last-Modified");
    ASSERT_FALSE(etag.empty()) << whole.headers;
    ASSERT_FALSE(date.empty()) << whole.headers;

    struct
    {
        // The Range header comes first in each case, as ask[0] names the case in failure messages.
        std::vector<std::string> ask;
        long status;
        std::string body;
        // Null means that the reply must have no Content-Range at all, as in the case whose
        // If-Range does not match and which gets the whole file.
        const char* contentRange;
    } cases[] = {
        {{"Range: bytes=1000-"}, 206, content.substr(1000), "bytes 1000-299999/300000"},
        {{"Range: bytes=10-19"}, 206, content.substr(10, 10), "bytes 10-19/300000"},
        {{"Range: bytes=1000-", "If-Range: " + etag}, 206, content.substr(1000), "bytes 1000-299999/300000"},
        {{"Range: bytes=1000-", "If-Range: " + date}, 206, content.substr(1000), "bytes 1000-299999/300000"},
        {{"Range: bytes=1000-", "If-Range: \"other\""}, 200, content, nullptr},
        {{"Range: bytes=300000-"}, 416, "", "bytes */300000"},
    };
    // Both ends of a range are included, so 10-19 is ten bytes. The last byte of the file is
    // 299999, so a range starting at 300000 lies just past the end and is answered with 416.
    for (const auto& c : cases) {
        const auto reply = HttpGet(url, std::chrono::seconds(30), c.ask);
        EXPECT_EQ(reply.status, c.status) << c.ask[0];
        EXPECT_EQ(reply.body, c.body) << c.ask[0];
        if (c.contentRange)
            EXPECT_NE(reply.headers.find(std::string("Content-Range: ") + c.contentRange + "\r\n"), std::string::npos)
                << reply.headers;
        else
            EXPECT_FALSE(reply.HasHeader("Content-Range")) << reply.headers;
    }

    // Empties the record, so that the two requests below are the only ones in Replies().
    server.ClearRequests();
    server.AddFault("data/big file.bin", {.times = 1, .ignoreRanges = true});
    // The If-Range matches and would earn a 206, so the 200 can come from the fault alone.
    const auto ignored = HttpGet(url, std::chrono::seconds(30), {"Range: bytes=1000-", "If-Range: " + etag});
    EXPECT_EQ(ignored.status, 200);
    EXPECT_EQ(ignored.body, content);
    // The fault was good for one request; the same range now works again.
    EXPECT_EQ(HttpGet(url, std::chrono::seconds(30), {"Range: bytes=1000-"}).status, 206);
    const auto replies = server.Replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].path, "/data/big file.bin");
    EXPECT_EQ(replies[0].status, 200);
    EXPECT_EQ(replies[0].bodyBytes, 300000);
    EXPECT_EQ(replies[0].range, "bytes=1000-");
    EXPECT_EQ(replies[0].ifRange, etag);
    EXPECT_EQ(replies[1].status, 206);
    // 300000 - 1000: the length of the part that was sent, not of the file.
    EXPECT_EQ(replies[1].bodyBytes, 299000);
}

TEST_F(PhpServerTest, RecordsTheDecodedListOfABatchAndRunsTheRealScript)
{
    // Just the first of the two names asked for exists, so one reply shows both an object and the
    // script's note about a missing file.
    tree.Write("a.bz2", Bzip2Compress("alpha"));
    auto reply = HttpPost(server.BaseUrl() + "download.php", BatchRequestBody({"a.bz2", "dir\\b c.bz2"}));
    ASSERT_EQ(reply.curlCode, CURLE_OK) << reply.error;
    auto objects = SplitBzip2Objects(reply.body);
    ASSERT_EQ(objects.objects.size(), 1u);
    EXPECT_EQ(objects.objects[0], "alpha");
    // The note follows the last bzip2 stream as plain text, and SplitBzip2Objects hands back what
    // is not a stream in rest. The name keeps the backslash it was asked with.
    EXPECT_EQ(objects.rest, "Missing dir\\b c.bz2");

    // A body without a file list: the request is recorded, but its files stay unset, which is
    // different from an empty list.
    HttpPost(server.BaseUrl() + "download.php", "nothing=1");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/download.php");
    EXPECT_GT(requests[0].bodySize, 6);
    ASSERT_TRUE(requests[0].files.has_value());
    EXPECT_EQ(*requests[0].files, (std::vector<std::string>{"a.bz2", "dir\\b c.bz2"}));
    EXPECT_FALSE(requests[1].files.has_value());
    EXPECT_EQ(server.Count("POST", "/download.php"), 2u);

    server.ClearRequests();
    EXPECT_TRUE(server.Requests().empty());
}

struct FaultCase
{
    const char* name;
    PhpServer::Fault fault;
    int curlCode;
    long status;
    size_t bodyPrefix; // the body equals this much of the file (npos: the whole file)
    // When set, this takes precedence and bodyPrefix is ignored.
    const char* body;  // or exactly this text
    const char* headerPresent;
    const char* headerAbsent;
};

// GoogleTest finds this function by the type of its argument and prints the case's name instead of
// the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class PhpServerFault : public PhpServerTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(PhpServerFault, MisbehavesAsToldOnThatPathOnly)
{
    const auto& c = GetParam();
    server.AddFault("data/big file.bin", c.fault);
    // A stalled answer ends by the client's deadline; the others have time to spare.
    auto timeout = c.fault.stallAfter >= 0 ? std::chrono::seconds(3) : std::chrono::seconds(30);
    auto reply = HttpGet(server.BaseUrl() + "data/big%20file.bin", timeout);
    EXPECT_EQ(reply.curlCode, c.curlCode) << reply.error;
    EXPECT_EQ(reply.status, c.status);
    // substr accepts npos as a length and then returns the whole content, which is how a case asks
    // for the full file.
    std::string expected = c.body ? std::string(c.body) : content.substr(0, c.bodyPrefix);
    EXPECT_EQ(reply.body, expected);
    if (c.headerPresent) {
        EXPECT_TRUE(reply.HasHeader(c.headerPresent)) << reply.headers;
    }
    // LowerCaseHeaders expects "content-length" to be present and "Content-Length" absent, so
    // HasHeader has to compare case exactly for that case to pass.
    if (c.headerAbsent) {
        EXPECT_FALSE(reply.HasHeader(c.headerAbsent)) << reply.headers;
    }

    // The fault was set for the big file, so another path must still be served normally, even
    // after a reply that was cut or stalled.
    auto other = HttpGet(server.BaseUrl() + "files.xml");
    EXPECT_EQ(other.body, "<files/>");
}

// The two cuts are noticed in different ways: CutMidBody falls short of its Content-Length,
// CutChunked lacks the closing chunk. curl reports both as a partial file. A stall keeps the
// connection open, so it ends in a timeout, with the bytes received so far still in the body.
const FaultCase kFaults[] = {
    {"ErrorPage",
     {.status = 404, .body = "<html>gone</html>"},
     CURLE_OK,
     404,
     0,
     "<html>gone</html>",
     nullptr,
     nullptr},
    {"Chunked", {.chunked = true}, CURLE_OK, 200, std::string::npos, nullptr, "Transfer-Encoding", "Content-Length"},
    {"LowerCaseHeaders",
     {.lowerCaseHeaders = true},
     CURLE_OK,
     200,
     std::string::npos,
     nullptr,
     "content-length",
     "Content-Length"},
    {"Delay", {.delayMs = 300}, CURLE_OK, 200, std::string::npos, nullptr, nullptr, nullptr},
    {"CutMidBody", {.cutAfter = 100000}, CURLE_PARTIAL_FILE, 200, 100000, nullptr, "Content-Length", nullptr},
    {"CutChunked", {.chunked = true, .cutAfter = 5000}, CURLE_PARTIAL_FILE, 200, 5000, nullptr, nullptr, nullptr},
    {"StallMidBody", {.stallAfter = 70000}, CURLE_OPERATION_TIMEDOUT, 200, 70000, nullptr, nullptr, nullptr},
};

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Faults, PhpServerFault, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhpServerTest, ReplacedBodyIsExact)
{
    // The explicit length 8 keeps the zero byte and what follows; without it the string would end
    // after "not". The path is given with a leading slash here and without one elsewhere, and both
    // forms work.
    server.AddFault("/files.xml", {.body = std::string("not\0bzip", 8)});
    EXPECT_EQ(HttpGet(server.BaseUrl() + "files.xml").body, std::string("not\0bzip", 8));
}

TEST_F(PhpServerTest, CountedFaultsApplyInTurnThenStop)
{
    // Faults on one path queue up in the order they were added: the first answers one request, the
    // second the next two, and the fourth request gets the real file.
    server.AddFault("files.xml", {.times = 1, .status = 500, .body = "first"});
    server.AddFault("files.xml", {.times = 2, .body = "second"});
    std::vector<std::string> bodies;
    for (int i = 0; i < 4; ++i)
        bodies.push_back(HttpGet(server.BaseUrl() + "files.xml").body);
    EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second", "second", "<files/>"}));

    // Without times the fault does not run out, and "*" covers all paths, so ClearFaults is needed
    // to get the real files back.
    server.AddFault("*", {.body = "everything"});
    EXPECT_EQ(HttpGet(server.BaseUrl() + "data/big%20file.bin").body, "everything");
    server.ClearFaults();
    EXPECT_EQ(HttpGet(server.BaseUrl() + "files.xml").body, "<files/>");
}

TEST_F(PhpServerTest, FaultsApplyToTheBatchScriptsAnswer)
{
    const std::string object = Bzip2Compress(Pattern(50000));
    tree.Write("a.bin.bz2", object);
    tree.Write("b.bin.bz2", object);
    // Cuts ten bytes into the second object, so the client gets one whole object and the start of
    // another.
    server.AddFault("download.php", {.times = 1, .cutAfter = static_cast<int64_t>(object.size() + 10)});
    auto cut = HttpPost(server.BaseUrl() + "download.php", BatchRequestBody({"a.bin.bz2", "b.bin.bz2"}));
    EXPECT_EQ(cut.curlCode, CURLE_PARTIAL_FILE);
    EXPECT_EQ(cut.body, object + object.substr(0, 10));

    // The cut was used up by the first request, so this fault acts alone and the batch arrives
    // complete.
    server.AddFault("download.php", {.times = 1, .lowerCaseHeaders = true});
    auto whole = HttpPost(server.BaseUrl() + "download.php", BatchRequestBody({"a.bin.bz2", "b.bin.bz2"}));
    EXPECT_EQ(whole.curlCode, CURLE_OK) << whole.error;
    EXPECT_EQ(whole.body, object + object);
    EXPECT_TRUE(whole.HasHeader("content-type")) << whole.headers;
    EXPECT_EQ(server.Count("POST", "download.php"), 2u);
}

TEST(PhpServerDeadAddress, RefusesConnections)
{
    // A refused connection is expected, not a timeout: the address must answer at once that
    // nothing listens there.
    auto reply = HttpGet(PhpServer::DeadAddress() + "files.xml", std::chrono::seconds(5));
    EXPECT_EQ(reply.curlCode, CURLE_COULDNT_CONNECT) << reply.error;
}

} // namespace

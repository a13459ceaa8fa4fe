#include "ResumedGet.h"

#include "Receiver.h"
#include "Reporter.h"
#include "ResumeFile.h"
#include "file_utils.h"

#include <cctype>
#include <cstdlib>

namespace {

// What the reply's header lines say about its body; a new status line (a redirect or an interim
// reply before it) starts afresh.
struct ReplyHeaders
{
    int status = 0;
    std::string etag, lastModified;
    int64_t rangeStart = -1, rangeTotal = -1;

    void Take(const char* data, size_t size)
    {
        std::string line(data, size);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0) {
            *this = {};
            const size_t space = line.find(' ');
            status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
            return;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        const std::string value = start == std::string::npos ? std::string() : line.substr(start);
        if (name == "etag")
            etag = value;
        else if (name == "last-modified")
            lastModified = value;
        else if (name == "content-range")
            ParseRange(value);
    }

    // "bytes FIRST-LAST/TOTAL", TOTAL possibly "*".
    void ParseRange(const std::string& value)
    {
        if (value.compare(0, 6, "bytes ") != 0)
            return;
        char* end = nullptr;
        const long long first = std::strtoll(value.c_str() + 6, &end, 10);
        if (end == value.c_str() + 6 || *end != '-')
            return;
        rangeStart = first;
        const size_t slash = value.find('/');
        if (slash != std::string::npos && value.compare(slash + 1, 1, "*") != 0)
            rangeTotal = std::strtoll(value.c_str() + slash + 1, nullptr, 10);
    }

    // A weak entity tag may not validate a range: then the date, if any.
    std::string Validator() const { return !etag.empty() && etag.compare(0, 2, "W/") != 0 ? etag : lastModified; }
};

} // namespace

RequestResult ResumedGet(Request& request, FileReceiver& receiver, const File& entry, const std::string& address,
                         const Request::Receive& receive)
{
    ResumeFile kept(entry);
    int64_t from = kept.Load();
    for (;;) {
        ReplyHeaders reply;
        enum class Body
        {
            Undecided,
            Whole,    // the object from its first byte
            Rest,     // the rest of the kept bytes
            Unusable, // a range refused, or other bytes than asked for
            Other,    // no object (an error page): the receiver answers for it, and the kept bytes stay
        } body = Body::Undecided;
        bool refused = false;
        const auto take = [&](const char* data, size_t size) -> size_t {
            if (body == Body::Undecided) {
                const bool continues = reply.status == 206 && reply.rangeStart == from &&
                                       (reply.rangeTotal < 0 || reply.rangeTotal == entry.size);
                if (from > 0 && continues) {
                    body = Body::Rest;
                    if (!kept.Replay(receive)) {
                        refused = true;
                        return 0;
                    }
                    // The speed counts what comes from the network, not the kept bytes.
                    receiver.Report().StartSampling(receiver.Received());
                } else if (from > 0 && (reply.status == 206 || reply.status == 416)) {
                    body = Body::Unusable;
                } else if (reply.status == 200) {
                    body = Body::Whole;
                    kept.Restart(reply.Validator());
                } else {
                    body = Body::Other;
                }
            }
            if (body == Body::Unusable)
                return size; // not the object's bytes: the whole object is asked for next
            if (body != Body::Other)
                kept.Append(data, size);
            const size_t took = receive(data, size);
            refused = refused || took != size;
            return took;
        };
        const auto headers = [&reply](const char* data, size_t size) {
            reply.Take(data, size);
            return size;
        };
        std::vector<std::string> ask;
        if (from > 0)
            ask = {"Range: bytes=" + std::to_string(from) + "-", "If-Range: " + kept.Validator()};
        const RequestResult result = request.Get(address, take, headers, ask);
        if (from > 0 && (body == Body::Unusable || (body == Body::Undecided && reply.status == 416))) {
            kept.Remove();
            from = 0;
            continue;
        }
        // Only a transfer cut short leaves bytes worth continuing from.
        if (body != Body::Other && (result.ok || refused))
            kept.Remove();
        return result;
    }
}

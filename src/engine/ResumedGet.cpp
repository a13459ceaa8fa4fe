#include "ResumedGet.h"

#include "Receiver.h"
#include "Reporter.h"
#include "ResumeFile.h"
#include "file_utils.h"

#include <algorithm>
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

RequestResult ResumedGet(Request& request, FileReceiver& receiver, File& entry, const std::string& address,
                         const Request::Receive& receive)
{
    ResumeFile kept(entry);
    const int64_t from = kept.Load();
    const int64_t before = receiver.Received();
    // The kept bytes go to the receiver before the request: replayed while a reply waits, a long
    // replay would have the server give up on a connection that does not move.
    if (from > 0) {
        if (!kept.Replay(receive)) {
            kept.Remove();
            return {false, "the kept part of the object was refused"};
        }
        // The speed counts what comes from the network, not the kept bytes.
        receiver.Report().StartSampling(receiver.Received());
    }
    // Another object than the kept bytes began: the receiver starts it afresh.
    const auto restart = [&] {
        receiver.CloseOutput();
        receiver.SetReceived(before);
        const bool open = before == 0 || receiver.ResumeAt(&entry, false, u"");
        receiver.StartRequest(FileReceiver::Body::OneObject);
        return open;
    };
    bool askRange = from > 0;
    for (;;) {
        ReplyHeaders reply;
        enum class Body
        {
            Undecided,
            Whole,    // the object from its first byte, as the receiver has none of it
            Rest,     // what follows the kept bytes (skip: the reply's bytes before them)
            Unusable, // a range refused, or other bytes than asked for
            Other,    // no object (an error page): the receiver answers for it, and the kept bytes stay
        } body = Body::Undecided;
        int64_t skip = 0;
        bool refused = false;
        const auto take = [&](const char* data, size_t size) -> size_t {
            if (body == Body::Undecided) {
                const std::string validator = reply.Validator();
                const bool continues = reply.status == 206 && reply.rangeStart == from &&
                                       (reply.rangeTotal < 0 || reply.rangeTotal == entry.size);
                if (askRange && continues) {
                    body = Body::Rest;
                } else if (askRange && (reply.status == 206 || reply.status == 416)) {
                    body = Body::Unusable;
                } else if (reply.status == 200 && from > 0 && validator == kept.Validator()) {
                    // The same object, whole (a server without ranges): the kept part is skipped.
                    body = Body::Rest;
                    skip = from;
                } else if (reply.status == 200) {
                    body = Body::Whole;
                    if (from > 0 && !restart()) {
                        refused = true;
                        return 0;
                    }
                    kept.Restart(validator);
                } else {
                    body = Body::Other;
                }
            }
            if (body == Body::Unusable)
                return size; // not the object's bytes: the whole object is asked for next
            const size_t skipped = static_cast<size_t>(std::min<int64_t>(skip, static_cast<int64_t>(size)));
            skip -= static_cast<int64_t>(skipped);
            if (skipped == size)
                return size;
            if (body != Body::Other)
                kept.Append(data + skipped, size - skipped);
            const size_t took = receive(data + skipped, size - skipped);
            refused = refused || took != size - skipped;
            return took == size - skipped ? size : 0;
        };
        const auto headers = [&reply](const char* data, size_t size) {
            reply.Take(data, size);
            return size;
        };
        std::vector<std::string> ask;
        if (askRange)
            ask = {"Range: bytes=" + std::to_string(from) + "-", "If-Range: " + kept.Validator()};
        const RequestResult result = request.Get(address, take, headers, ask);
        if (askRange && (body == Body::Unusable || (body == Body::Undecided && reply.status == 416))) {
            askRange = false;
            continue;
        }
        // Only a transfer cut short leaves bytes worth continuing from.
        if (body != Body::Other && (result.ok || refused))
            kept.Remove();
        return result;
    }
}

#pragma once
// One transfer handle of the transfer library, and every request made on it: the options are set
// in one place, every request carries the stall limit, and an exception raised by a receiver is
// kept and rethrown by the request's caller, since none may cross the library. Update thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A request fails once fewer than one byte a second has arrived for this many seconds, so that a
// server that stops answering ends the run through its failure path instead of holding it for
// ever. A slow transfer that keeps moving is never cut. Tests shorten it.
constexpr long kDefaultStallSeconds = 60;
void SetStallSeconds(long seconds);

// The library's process-wide set-up, for the life of the object.
class TransferLibrary
{
public:
    TransferLibrary();
    ~TransferLibrary();
    TransferLibrary(const TransferLibrary&) = delete;
    TransferLibrary& operator=(const TransferLibrary&) = delete;
};

struct RequestResult
{
    bool ok = false;
    std::string error; // the library's text when !ok
};

class Request
{
public:
    // Takes a chunk of the reply; returns how much it took (less aborts the request).
    using Receive = std::function<size_t(const char* data, size_t size)>;

    Request();
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // False when the library could not make a handle; no request can be made then.
    bool Valid() const;

    // address is 8-bit text as the library takes it. headers, when given, gets each header line of
    // the reply; ask holds header lines to send ("Range: bytes=10-").
    RequestResult Get(const std::string& address, const Receive& body, const Receive& headers = nullptr,
                      const std::vector<std::string>& ask = {});
    // POST of form data (kept by the caller for the length of the call).
    RequestResult Post(const std::string& address, std::string_view form, const Receive& body);
    // Called now and then during the requests on this handle, also while no data comes; false
    // aborts the request.
    void WhileWaiting(std::function<bool()> idle) { whileWaiting = std::move(idle); }
    // The address of the last request made; empty before the first.
    const std::string& LastAddress() const { return lastAddress; }

private:
    RequestResult Perform(const std::string& address, const Receive& body, const Receive& headers);

    struct Handle;
    std::unique_ptr<Handle> handle;
    std::string lastAddress;
    std::function<bool()> whileWaiting;
};

// Percent-encoding of bytes as the library does it: everything but letters, digits and "-._~".
std::string PercentEncode(std::string_view bytes);

/*
 * Runs HTTP requests on one reusable libcurl handle. Get and Post each reset the handle, set what
 * is particular to them and pass on to Perform, which installs the shared options, blocks until
 * the transfer ends and turns the outcome into a result or a rethrown exception. The receivers are
 * reached through small context structs on Perform's stack, so they are valid only while it runs.
 */
#include "Request.h"

#include "Assert.h"

#include <curl/curl.h>

#include <atomic>
#include <exception>

namespace {

// Read once at the start of each transfer: a new value counts from the next request, not for one
// already running.
std::atomic<long> stallSeconds{kDefaultStallSeconds};

struct Callback
{
    const Request::Receive* receive = nullptr;
    std::exception_ptr error;
};

// The library takes any count other than size * count as a failed write: a receiver that takes 100
// bytes of a 400-byte chunk ends the transfer.
size_t Forward(char* data, size_t size, size_t count, void* context)
{
    auto* callback = static_cast<Callback*>(context);
    // No exception may cross the transfer library: keep it for the caller of the request.
    try {
        return (*callback->receive)(data, size * count);
    } catch (...) {
        callback->error = std::current_exception();
        return 0;
    }
}

struct IdleCallback
{
    const std::function<bool()>* idle = nullptr;
    std::exception_ptr error;
};

// The library goes on at 0 and aborts at anything else, so the caller's true has to become 0.
int Idle(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* callback = static_cast<IdleCallback*>(context);
    try {
        return (*callback->idle)() ? 0 : 1;
    } catch (...) {
        callback->error = std::current_exception();
        return 1;
    }
}

} // namespace

void SetStallSeconds(long seconds)
{
    stallSeconds = seconds;
}

TransferLibrary::TransferLibrary()
{
    UNIT_ASSERT(curl_global_init(CURL_GLOBAL_DEFAULT) == 0, "Units\\DownloaderThread", 373);
}

// Every Request must be gone by now, since its handle may not outlive the library's set-up.
TransferLibrary::~TransferLibrary()
{
    curl_global_cleanup();
}

struct Request::Handle
{
    CURL* curl = curl_easy_init();
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

Request::Request() : handle(std::make_unique<Handle>()) {}

// Defined here because the unique_ptr can delete a Handle only where that type is complete.
Request::~Request() = default;

bool Request::Valid() const
{
    return handle->curl != nullptr;
}

RequestResult Request::Get(const std::string& address, const Receive& body, const Receive& headers,
                           const std::vector<std::string>& ask)
{
    if (!Valid())
        return {false, curl_easy_strerror(CURLE_FAILED_INIT)};
    // Drops the options of the previous request, such as a Post's body, but keeps open connections
    // for reuse.
    curl_easy_reset(handle->curl);
    // The lines stay set on the handle only for this request.
    struct Lines
    {
        CURL* curl;
        curl_slist* list = nullptr;
        ~Lines()
        {
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
            curl_slist_free_all(list);
        }
    } lines{handle->curl};
    for (const std::string& line : ask) {
        // A failed append returns null and leaves the old list intact; the separate variable lets
        // Lines still free it.
        curl_slist* more = curl_slist_append(lines.list, line.c_str());
        if (more == nullptr)
            return {false, curl_easy_strerror(CURLE_OUT_OF_MEMORY)};
        lines.list = more;
    }
    curl_easy_setopt(handle->curl, CURLOPT_HTTPHEADER, lines.list);
    return Perform(address, body, headers);
}

RequestResult Request::Post(const std::string& address, std::string_view form, const Receive& body)
{
    if (!Valid())
        return {false, curl_easy_strerror(CURLE_FAILED_INIT)};
    curl_easy_reset(handle->curl);
    curl_easy_setopt(handle->curl, CURLOPT_POST, 1L);
    // With the size given, the form needs no terminator and may hold zero bytes.
    curl_easy_setopt(handle->curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
    curl_easy_setopt(handle->curl, CURLOPT_POSTFIELDS, form.data());
    return Perform(address, body, nullptr);
}

RequestResult Request::Perform(const std::string& address, const Receive& body, const Receive& headers)
{
    // Set before the transfer, so it also names an address that failed; a request that ends before
    // Perform leaves it unchanged.
    lastAddress = address;
    CURL* curl = handle->curl;
    Callback bodyCallback{&body, nullptr};
    Callback headerCallback{&headers, nullptr};
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Forward);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bodyCallback);
    if (headers) {
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Forward);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headerCallback);
    }
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stallSeconds.load());
    IdleCallback idleCallback{&whileWaiting, nullptr};
    if (whileWaiting) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Idle);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &idleCallback);
        // The library skips the progress callback unless this is switched off.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode code = curl_easy_perform(curl);
    // The callbacks point into this frame: nothing may call them after it.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    // A kept exception goes before the result code, which would only tell of the abort it caused.
    if (idleCallback.error)
        std::rethrow_exception(idleCallback.error);
    if (bodyCallback.error)
        std::rethrow_exception(bodyCallback.error);
    if (headerCallback.error)
        std::rethrow_exception(headerCallback.error);
    RequestResult result;
    result.ok = code == CURLE_OK;
    if (!result.ok)
        result.error = curl_easy_strerror(code);
    return result;
}

std::string PercentEncode(std::string_view bytes)
{
    // The library allocates this text, hence the copy and curl_free, which accepts null. "a b"
    // gives "a%20b"; a failed escape gives an empty string.
    char* escaped = curl_easy_escape(nullptr, bytes.data(), static_cast<int>(bytes.size()));
    std::string text = escaped ? escaped : "";
    curl_free(escaped);
    return text;
}

/*
 * Sends GET and POST requests through one helper that collects headers, body, status and curl's
 * error in an HttpResponse. Failures are returned in it, not thrown. The batch functions build a
 * POST body in steps: join the names, compress, percent-encode.
 */
#include "Http.h"

#include "Bzip2Util.h"

#include <curl/curl.h>

#include <memory>

namespace {

// curl takes any count other than the one offered as a write error and ends the transfer, so the
// full count is returned.
size_t Append(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

HttpResponse Perform(const std::string& url, const std::string* postBody, std::chrono::milliseconds timeout,
                     const std::vector<std::string>& lines = {})
{
    // A static local, so the global set-up runs once, at the first request, even with several
    // threads.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    HttpResponse response;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response.headers);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    // "*" matches every host, so proxy settings in the environment do not divert test requests.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
    if (postBody) {
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
        // curl does not copy this data; the caller's string must last until the transfer is over.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, postBody->data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    // The append returns the head of the same list, so ownership is released first; otherwise
    // reset would free the list it is being given.
    for (const std::string& line : lines)
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    response.curlCode = curl_easy_perform(curl.get());
    // A 404 still leaves curlCode at 0, since only transfer errors count there. status stays 0
    // when no reply came.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    response.error = error;
    return response;
}

} // namespace

bool HttpResponse::HasHeader(const std::string& exactName) const
{
    std::string needle = "\n" + exactName + ":";
    // The newline put in front lets the first line match too. With the one in needle it ties the
    // name to a line start, so "Length" does not match "Content-Length:".
    return ("\n" + headers).find(needle) != std::string::npos;
}

HttpResponse HttpGet(const std::string& url, std::chrono::milliseconds timeout, const std::vector<std::string>& headers)
{
    return Perform(url, nullptr, timeout, headers);
}

HttpResponse HttpPost(const std::string& url, const std::string& body, std::chrono::milliseconds timeout)
{
    return Perform(url, &body, timeout);
}

std::string PercentEncode(const std::string& bytes)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (unsigned char c : bytes) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // c is unsigned, so both indexes stay within 0..15: "*" is 0x2A and gives "%2A".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string BatchRequestBodyFromText(const std::string& listText)
{
    return "files=" + PercentEncode(Bzip2Compress(listText));
}

std::string BatchRequestBody(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? "*" : "") + names[i];
    return BatchRequestBodyFromText(text);
}

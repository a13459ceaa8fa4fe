#pragma once
// Plain libcurl requests for tests of the server side. Every request has a deadline.
#include <chrono>
#include <string>
#include <vector>

struct HttpResponse
{
    int curlCode = 0; // CURLcode; 0 when the transfer completed
    long status = 0;
    std::string headers; // the raw header block
    std::string body;
    std::string error; // curl's message when curlCode is not 0

    // True when a header of this name came, its name spelt exactly so (case included).
    bool HasHeader(const std::string& exactName) const;
};

// headers: lines to send ("Range: bytes=10-").
HttpResponse HttpGet(const std::string& url, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                     const std::vector<std::string>& headers = {});
// A form POST with the given (already encoded) body.
HttpResponse HttpPost(const std::string& url, const std::string& body,
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

// The body of a batch request: "files=" + the percent-encoded bzip2 of the names joined by "*".
std::string BatchRequestBody(const std::vector<std::string>& names);
// The same for an already joined (or deliberately odd) list text.
std::string BatchRequestBodyFromText(const std::string& listText);
// Percent-encodes every byte but ASCII letters, digits, "-", ".", "_" and "~".
std::string PercentEncode(const std::string& bytes);

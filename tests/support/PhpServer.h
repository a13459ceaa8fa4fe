#pragma once
// PHP's built-in web server on a free loopback port, serving a folder through tests/support/router.php:
// static files with Content-Length, and the folder's download.php (the real script; copied in from
// server/ when the folder has none). The test tells it per request path how to misbehave (Fault) and
// reads back every request it received (Requests). Started by the constructor, which waits until the
// server answers; stopped by the destructor. When the test has failed, the server's log is kept and
// its place and tail are printed. Owned and used by the test's thread.
#include "support/os/PhpProcess.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class PhpServer
{
public:
    struct Fault
    {
        int times = -1;                    // requests it applies to, then it is spent; -1: every one
        int status = 0;                    // replaces the status (0: keep)
        std::optional<std::string> body{}; // replaces the body (any bytes)
        bool chunked = false;              // no Content-Length: chunked transfer encoding
        bool lowerCaseHeaders = false;     // "content-length:" and the like
        int delayMs = 0;                   // pause after the headers, before the body
        int64_t cutAfter = -1;             // body bytes sent before the connection is cut
        int64_t stallAfter = -1;           // body bytes sent before the server stalls for stallMs
        int stallMs = 600000;
        bool endless = false;      // chunked, the body (or file) sent again and again until the client goes
        bool ignoreRanges = false; // Range and If-Range are ignored: the whole file comes with 200
    };

    struct Request
    {
        std::string method;
        std::string path;                              // decoded, with the leading "/"
        int64_t bodySize = 0;                          // Content-Length of the request
        std::optional<std::vector<std::string>> files; // the decoded list of a batch POST
    };

    // Serves docroot (which must exist), with extra php.ini settings ("memory_limit=32M").
    // Throws std::runtime_error when the server cannot start.
    explicit PhpServer(const std::filesystem::path& docroot, std::vector<std::string> phpSettings = {});
    ~PhpServer();
    PhpServer(const PhpServer&) = delete;
    PhpServer& operator=(const PhpServer&) = delete;

    // "http://127.0.0.1:PORT/"
    std::string BaseUrl() const;
    uint16_t Port() const { return port; }
    const std::filesystem::path& Docroot() const { return docroot; }
    std::filesystem::path LogPath() const;
    std::string Log() const;

    // Adds a fault for a request path ("/files.xml", "data/a.bin.bz2", "/download.php"; "*" for
    // all). Faults for one path apply in the order added, each for its number of times. Change
    // faults while no request is in flight.
    void AddFault(const std::string& path, const Fault& fault);
    void ClearFaults();

    // An answer as its headers went out.
    struct Reply
    {
        std::string path; // decoded, with the leading "/"
        int status = 0;
        int64_t bodyBytes = 0; // promised by Content-Length; -1 when chunked
        std::string range;     // the request's Range header, if any
        std::string ifRange;   // and its If-Range header
    };

    std::vector<Request> Requests() const;
    std::vector<Reply> Replies() const;
    // Static files are served with ranges as a static server serves them, with ETag and
    // Last-Modified (from the file's time and size) as validators.
    // Requests with this method, and this path when one is given.
    size_t Count(const std::string& method, const std::string& path = {}) const;
    void ClearRequests();

    // An address on 127.0.0.1 where nothing listens: requests to it fail to connect.
    static std::string DeadAddress();

private:
    void Start();

    std::filesystem::path docroot;
    std::filesystem::path controlDir;
    std::vector<std::string> phpSettings;
    uint16_t port = 0;
    os::PhpProcess process;
};

/*
 * Runs PHP's built-in server as a child process and exchanges data with its router script through
 * plain files in a temporary control folder. Start picks a port, launches PHP and polls until a
 * connection succeeds. AddFault appends one query-string line to the faults file; Requests and
 * Replies parse tab-separated logs afresh on each call, and Count filters what Requests returns.
 * Writes from this side go to a second file that is renamed into place, so a reader does not meet
 * half a file.
 */
#include "PhpServer.h"

#include "Http.h"
#include "support/os/Net.h"
#include "support/os/TempFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr auto kStartDeadline = std::chrono::seconds(15);
constexpr int kStartAttempts = 3; // another process may take the free port before PHP binds it

// Undoes percent encoding. A '%' without two hex digits after it is kept: "%2Fa" gives "/a", while
// "100%" stays "100%". A '+' is not turned into a space.
std::string Decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Keeps empty fields, so that a line's field count can be checked: "a\t\tb" gives three parts, and
// an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        // Without a further separator end is npos, and npos - start still exceeds what is left, so
        // substr takes the whole rest.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// A file that does not exist reads as an empty string, so a log the server has not written yet
// means no entries.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAtomically(const fs::path& path, const std::string& content)
{
    fs::path temp = path;
    // Beside the target, so that the rename stays within one file system.
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out)
            throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, path);
}

// Lets callers leave out the leading slash: "data/a.bin" becomes "/data/a.bin". An empty path and
// the wildcard "*" pass unchanged.
std::string NormalPath(const std::string& path)
{
    return path.empty() || path[0] == '/' || path == "*" ? path : "/" + path;
}

// Steps back one newline per requested line and returns the text from the newline it reaches. The
// newline that ends the text counts too: two lines of "a\nb\nc\n" give "\nc\n". With fewer
// newlines than asked for, the whole text comes back. The pos > 0 test keeps pos - 1 from wrapping
// around.
std::string Tail(const std::string& text, size_t lines)
{
    size_t pos = text.size();
    while (lines-- > 0 && pos > 0) {
        pos = text.rfind('\n', pos - 1);
        if (pos == std::string::npos)
            return text;
    }
    return text.substr(pos);
}

} // namespace

// The root is made absolute, so a later change of the current folder does not move it. If Start
// throws, the destructor does not run, and the control folder with the log named in the message
// stays on disk.
PhpServer::PhpServer(const fs::path& root, std::vector<std::string> settings)
    : docroot(fs::absolute(root)), phpSettings(std::move(settings))
{
    if (!fs::is_directory(docroot))
        throw std::runtime_error("PhpServer: no such folder " + docroot.string());
    controlDir = os::MakeTempFolder("php-server");
    // The script serves the folder it sits in, so it must sit in the served folder.
    if (!fs::exists(docroot / "download.php"))
        fs::copy_file(fs::path(LAUNCHER_SOURCE_DIR) / "server" / "download.php", docroot / "download.php");
    Start();
}

// Each attempt takes a new port. A process that cannot be launched throws at once; one that exits
// early or accepts no connection by the deadline is killed and leads to the next attempt.
void PhpServer::Start()
{
    std::string error;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        port = os::FreeLoopbackPort();
        if (port == 0)
            throw std::runtime_error("PhpServer: no free loopback port");
        // Several workers, so that a stalled answer does not hold up the next request.
        const std::vector<std::pair<std::string, std::string>> environment = {
            {"PHP_CLI_SERVER_WORKERS", "4"}, {"LAUNCHER_FIXTURE_DIR", os::HostPath(controlDir)}};
        // Warnings go to the log, never into an answer.
        std::vector<std::string> argv = {"php", "-d", "display_errors=stderr", "-d", "error_reporting=-1"};
        for (const auto& setting : phpSettings)
            argv.insert(argv.end(), {"-d", setting});
        argv.insert(argv.end(), {"-S", "127.0.0.1:" + std::to_string(port), "-t", os::HostPath(docroot),
                                 os::HostPath(fs::path(LAUNCHER_SOURCE_DIR) / "tests" / "support" / "router.php")});
        if (!process.Start(argv, os::HostPath(docroot), os::HostPath(LogPath()), environment, error))
            throw std::runtime_error("PhpServer: " + error);
        auto deadline = std::chrono::steady_clock::now() + kStartDeadline;
        // Running() ends the wait early when PHP has exited, for example because its port was
        // taken, instead of using up the full 15 seconds.
        while (std::chrono::steady_clock::now() < deadline && process.Running()) {
            if (os::CanConnectLoopback(port))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        process.Kill();
    }
    throw std::runtime_error("PhpServer: the server did not start; log " + LogPath().string() + ":\n" +
                             Tail(Log(), 20));
}

PhpServer::~PhpServer()
{
    // Stopped first, because the server writes to the log that is read next and to the folder that
    // is removed last.
    process.Kill();
    if (::testing::Test::HasFailure()) {
        std::cerr << "PhpServer: the test failed; server log kept at " << LogPath() << ", requests at "
                  << (controlDir / "requests.log") << "\n--- last lines of the server log ---\n"
                  << Tail(Log(), 30) << "\n---\n";
        return;
    }
    std::error_code ec;
    // The overload with an error code is used because a destructor must not throw.
    fs::remove_all(controlDir, ec);
}

std::string PhpServer::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

fs::path PhpServer::LogPath() const
{
    return controlDir / "server.log";
}

std::string PhpServer::Log() const
{
    return ReadAll(LogPath());
}

// Writes times in every line and the other fields only where they differ from "off", so status 503
// for two requests ends in "&times=2&status=503".
void PhpServer::AddFault(const std::string& path, const Fault& fault)
{
    std::string line = "path=" + PercentEncode(NormalPath(path)) + "&times=" + std::to_string(fault.times);
    if (fault.status)
        line += "&status=" + std::to_string(fault.status);
    // Tests whether a body was given, not whether it has content: an empty one still replaces the
    // answer's body.
    if (fault.body)
        line += "&body=" + PercentEncode(*fault.body);
    if (fault.chunked)
        line += "&chunked=1";
    if (fault.lowerCaseHeaders)
        line += "&lower=1";
    if (fault.delayMs)
        line += "&delay=" + std::to_string(fault.delayMs);
    if (fault.endless)
        line += "&endless=1";
    // Zero is a real value here, a cut before the first body byte, so -1 stands for "no cut".
    if (fault.cutAfter >= 0)
        line += "&cut=" + std::to_string(fault.cutAfter);
    if (fault.ignoreRanges)
        line += "&norange=1";
    if (fault.stallAfter >= 0)
        line += "&stall=" + std::to_string(fault.stallAfter) + "&stallms=" + std::to_string(fault.stallMs);
    // Read back first: the router counts the faults down in the same file.
    std::string current = ReadAll(controlDir / "faults");
    // Without the newline the new fault would run into the last line.
    if (!current.empty() && current.back() != '\n')
        current += '\n';
    WriteAtomically(controlDir / "faults", current + line + "\n");
}

void PhpServer::ClearFaults()
{
    WriteAtomically(controlDir / "faults", "");
}

std::vector<PhpServer::Request> PhpServer::Requests() const
{
    std::vector<Request> requests;
    std::istringstream in(ReadAll(controlDir / "requests.log"));
    std::string line;
    while (std::getline(in, line)) {
        auto fields = Split(line, '\t');
        // Skips a line without exactly four fields, such as one still being written.
        if (fields.size() != 4)
            continue;
        Request r;
        r.method = fields[0];
        r.path = Decode(fields[1]);
        r.bodySize = std::atoll(fields[2].c_str());
        // "!" means the request had no list, so files stays unset; an empty field means a list
        // without names. Split would turn the latter into one empty name, hence the check below.
        // Names are decoded after splitting, so an encoded "%2A" does not divide one.
        if (fields[3] != "!") {
            r.files.emplace();
            if (!fields[3].empty())
                for (const auto& name : Split(fields[3], '*'))
                    r.files->push_back(Decode(name));
        }
        requests.push_back(std::move(r));
    }
    return requests;
}

std::vector<PhpServer::Reply> PhpServer::Replies() const
{
    std::vector<Reply> replies;
    std::istringstream in(ReadAll(controlDir / "replies.log"));
    std::string line;
    while (std::getline(in, line)) {
        auto fields = Split(line, '\t');
        if (fields.size() != 5)
            continue;
        replies.push_back({Decode(fields[0]), std::atoi(fields[1].c_str()), std::atoll(fields[2].c_str()),
                           Decode(fields[3]), Decode(fields[4])});
    }
    return replies;
}

// Adds each comparison as 0 or 1. The path must match exactly after NormalPath; "*" is no wildcard
// here.
size_t PhpServer::Count(const std::string& method, const std::string& path) const
{
    size_t count = 0;
    for (const auto& r : Requests())
        count += r.method == method && (path.empty() || r.path == NormalPath(path));
    return count;
}

void PhpServer::ClearRequests()
{
    WriteAtomically(controlDir / "requests.log", "");
    WriteAtomically(controlDir / "replies.log", "");
}

std::string PhpServer::DeadAddress()
{
    return "http://127.0.0.1:" + std::to_string(os::FreeLoopbackPort()) + "/";
}

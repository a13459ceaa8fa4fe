/*
 * Controls a PHP server on the Linux side by exchanging files in a spool folder. Start writes a
 * .start request and waits for .pid, Running looks for .exited, and Kill writes .stop and waits
 * for .stopped. The files of one server share an id, so State keeps it until Kill is done. Paths
 * cross over through two Wine functions looked up at run time.
 */
#include "support/os/PhpProcess.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace os {
namespace {

constexpr auto kDeadline = 20s;

// Wine's own conversions between its drive letters and the Linux file system.
template <typename Fn>
Fn WineFunction(const char* name)
{
    // Looked up by name because only Wine's kernel32 has these functions; elsewhere the result is
    // null, which callers test for.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

// The spool folder the fixture serves (LAUNCHER_PHP_SPOOL, a Linux path), as a Windows path.
fs::path Spool()
{
    const char* unixPath = std::getenv("LAUNCHER_PHP_SPOOL");
    if (!unixPath)
        throw std::runtime_error("LAUNCHER_PHP_SPOOL is not set: the PHP spool fixture did not start this test");
    using ToDos = wchar_t* (*)(const char*);
    const auto toDos = WineFunction<ToDos>("wine_get_dos_file_name");
    if (!toDos)
        throw std::runtime_error("PHP tests need Wine on the Linux side");
    // The string comes from the process heap; fs::path copies it before HeapFree releases it.
    wchar_t* dos = toDos(unixPath);
    fs::path path = dos ? fs::path(dos) : fs::path();
    HeapFree(GetProcessHeap(), 0, dos);
    return path;
}

bool WaitFor(const fs::path& file, std::chrono::steady_clock::duration deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

void WriteRequest(const fs::path& file, const std::string& content)
{
    // Written under a temporary name and then renamed, so the request appears under its final name
    // complete. The inner block closes the stream before the rename.
    fs::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
    }
    fs::rename(temp, file);
}

} // namespace

std::string HostPath(const fs::path& path)
{
    using ToUnix = char* (*)(const wchar_t*);
    const auto toUnix = WineFunction<ToUnix>("wine_get_unix_file_name");
    if (!toUnix)
        return path.string();
    char* name = toUnix(fs::absolute(path).wstring().c_str());
    std::string result = name ? name : path.string();
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

struct PhpProcess::State
{
    fs::path spool;
    std::string id;
    bool running = false;
    fs::path File(const char* suffix) const { return spool / (id + suffix); }
};

PhpProcess::PhpProcess() : state(std::make_unique<State>()) {}

PhpProcess::~PhpProcess()
{
    Kill();
}

bool PhpProcess::Start(const std::vector<std::string>& argv, const std::string& workingDirectory,
                       const std::string& outputFile, const std::vector<std::pair<std::string, std::string>>& environment,
                       std::string& error)
{
    // Ends the previous server while state still holds its id, which is replaced below.
    Kill();
    try {
        state->spool = Spool();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    static int counter = 0;
    // The process id keeps test programs apart, the counter the servers of one program: process
    // 120 uses "120-1", then "120-2".
    state->id = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    // Fields end with a NUL: folder, output file, the number of variables, the variables, the arguments.
    std::string request;
    // The count tells the reader where the variables end: with one variable A=1, field three is
    // "1", field four "A=1", and the arguments begin at field five.
    for (const auto& field : {workingDirectory, outputFile, std::to_string(environment.size())})
        request += field + '\0';
    for (const auto& [name, value] : environment)
        request += name + "=" + value + '\0';
    for (const auto& argument : argv)
        request += argument + '\0';
    WriteRequest(state->File(".start"), request);
    if (!WaitFor(state->File(".pid"), kDeadline)) {
        error = "the PHP spool did not start the server (see " + (state->spool / "spool.log").string() + ")";
        return false;
    }
    state->running = true;
    return true;
}

bool PhpProcess::Running()
{
    return state->running && !fs::exists(state->File(".exited"));
}

void PhpProcess::Kill()
{
    // False before a successful Start and after an earlier Kill, so the calls from Start and the
    // destructor then send no request.
    if (!state->running)
        return;
    state->running = false;
    WriteRequest(state->File(".stop"), "");
    WaitFor(state->File(".stopped"), kDeadline);
}

} // namespace os

/*
 * Starts programs on Windows, either as owned children or detached. Both ways go through Launch,
 * which prepares the command line, environment and standard handles and fills a Started.
 * ChildProcess keeps that in its State and ends a program still running when it is destroyed,
 * restarted or assigned over; StartDetached just lets the handles close. The exit status is
 * recorded by State::Ended, so ExitStatus gives -1 until Running, Wait or Kill has noticed the
 * end.
 */
#include "../ChildProcess.h"

#include "../ErrorText.h"
#include "CommandLine.h"
#include "Wide.h"

#include <algorithm>
#include <windows.h>

namespace platform {
namespace {

// Sole owner of a kernel handle, with null for none. A move empties the source, so the handle is
// closed once.
class Handle
{
public:
    explicit Handle(HANDLE h = nullptr) : h(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : h(std::exchange(other.h, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        // The source is emptied before Reset looks at h, so assigning an object to itself keeps
        // its handle open.
        Reset(std::exchange(other.h, nullptr));
        return *this;
    }
    HANDLE Get() const { return h; }
    void Reset(HANDLE other = nullptr)
    {
        if (h)
            ::CloseHandle(h);
        h = other;
    }

private:
    HANDLE h;
};

std::string Message(DWORD error)
{
    return ToUtf8(ErrorText(static_cast<int>(error)));
}

// The current environment with the options' variables put in place of those of the same name
// (names compare without case, as Windows does), as the block CreateProcessW takes.
std::wstring EnvironmentBlock(const ChildOptions& options)
{
    std::wstring block;
    wchar_t* strings = ::GetEnvironmentStringsW();
    // The block is a run of zero-terminated strings closed by an empty one, which ends the loop.
    for (const wchar_t* e = strings; e && *e; e += wcslen(e) + 1) {
        const std::wstring entry = e;
        // The search starts at 1 because Windows keeps entries whose name itself begins with "=":
        // "=C:=C:\dir" has the name "=C:".
        const std::wstring name = entry.substr(0, entry.find(L'=', 1));
        const bool replaced = std::any_of(options.environment.begin(), options.environment.end(), [&](const auto& v) {
            const std::wstring key = win32::WideFromUtf8(v.first);
            return ::CompareStringOrdinal(key.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
        });
        if (!replaced)
            block += entry + L'\0';
    }
    ::FreeEnvironmentStringsW(strings);
    for (const auto& [key, value] : options.environment)
        block += win32::WideFromUtf8(key) + L'=' + win32::WideFromUtf8(value) + L'\0';
    return block + L'\0';
}

// What Launch hands back. The job stays empty for a detached program and when the child could not
// be put into one.
struct Started
{
    Handle process;
    Handle job;
    DWORD id = 0;
};

// Starts the program; a child (not detached) goes into a job of its own that ends everything it
// started when the job is closed or terminated.
bool Launch(const std::vector<std::string>& args, const ChildOptions& options, bool detached, Started& started,
            std::string& error)
{
    if (args.empty() || args[0].empty()) {
        error = "no program given";
        return false;
    }
    std::vector<std::wstring> wide;
    for (const auto& a : args)
        wide.push_back(win32::WideFromUtf8(a));
    // Not const: CreateProcessW may write into the command line it is given.
    std::wstring commandLine = win32::CommandLine(wide);
    std::wstring environment = EnvironmentBlock(options);
    const std::wstring folder = win32::WideFromUtf8(options.workingDirectory);
    // Looked at before the start so that a bad working folder gets a message of its own. An empty
    // one leaves the program in our current folder.
    if (!folder.empty()) {
        const DWORD a = ::GetFileAttributesW(folder.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
            error = "cannot start " + args[0] + ": could not enter the working folder (" + Message(::GetLastError()) + ")";
            return false;
        }
    }

    // The standard handles reach the new process only if they are inheritable, besides the TRUE
    // passed to CreateProcessW.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Reading from NUL gives end of file at once, so the program does not wait for or take our
    // input.
    Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr));
    Handle output;
    if (!options.outputFile.empty()) {
        output.Reset(::CreateFileW(win32::WideFromUtf8(options.outputFile).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!output.Get()) {
            error = "cannot create " + options.outputFile + ": " + Message(::GetLastError());
            return false;
        }
    } else if (detached) {
        output.Reset(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                   0, nullptr));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    // With an output handle both streams go to it; otherwise a child writes to our own standard
    // output and error.
    startup.hStdOutput = output.Get() ? output.Get() : ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = output.Get() ? output.Get() : ::GetStdHandle(STD_ERROR_HANDLE);

    DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
    // A child starts suspended so that it is in its job before it runs; anything it started
    // earlier would be outside. A detached program leaves our job, whose end could otherwise take
    // it along.
    flags |= detached ? (DETACHED_PROCESS | CREATE_BREAKAWAY_FROM_JOB) : CREATE_SUSPENDED;
    PROCESS_INFORMATION info{};
    BOOL ok = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, environment.data(),
                               folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    // A job we run in may forbid leaving it; then the program stays in it.
    if (!ok && detached && ::GetLastError() == ERROR_ACCESS_DENIED)
        ok = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags & ~CREATE_BREAKAWAY_FROM_JOB,
                              environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &info);
    if (!ok) {
        const DWORD code = ::GetLastError();
        error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                    ? "program not found: " + args[0]
                    : "cannot start " + args[0] + ": could not run it (" + Message(code) + ")";
        return false;
    }
    // Owned only so that it is closed on return; the process handle is what later waits need.
    Handle thread(info.hThread);
    started.process.Reset(info.hProcess);
    started.id = info.dwProcessId;
    if (!detached) {
        started.job.Reset(::CreateJobObjectW(nullptr, nullptr));
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (started.job.Get())
            ::SetInformationJobObject(started.job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
        // Without a job the child still runs, but Kill then reaches only the program itself, not
        // what it started.
        if (started.job.Get() && !::AssignProcessToJobObject(started.job.Get(), info.hProcess))
            started.job.Reset();
        ::ResumeThread(info.hThread);
    }
    return true;
}

} // namespace

struct ChildProcess::State
{
    Started child;
    bool ended = false;
    int exitStatus = -1;

    // Waits at most the given time; 0 merely polls. The first wait that sees the end stores the
    // exit code, and later calls answer from that.
    bool Ended(DWORD milliseconds)
    {
        if (ended)
            return true;
        if (::WaitForSingleObject(child.process.Get(), milliseconds) != WAIT_OBJECT_0)
            return false;
        DWORD code = 0;
        ::GetExitCodeProcess(child.process.Get(), &code);
        // Codes above the int range turn negative: 0xC0000005, an access violation, reads as
        // -1073741819.
        exitStatus = static_cast<int>(code);
        ended = true;
        return true;
    }
};

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess()
{
    Kill();
}

// The source is left as if never started: IsStarted is false, and ExitStatus and Id give -1.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept : state(std::move(other.state)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // Ends the old program and waits for it before its handles are replaced.
        Kill();
        state = std::move(other.state);
    }
    return *this;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error)
{
    Kill();
    state.reset();
    // Becomes the object's state only after a successful launch. On failure the object counts as
    // not started, the previous program being ended already.
    auto started = std::make_unique<State>();
    if (!Launch(argv, options, false, started->child, error))
        return false;
    state = std::move(started);
    return true;
}

bool ChildProcess::IsStarted() const
{
    return state != nullptr;
}

bool ChildProcess::Running()
{
    return state && !state->Ended(0);
}

bool ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    // With nothing started there is nothing to wait for, which counts as ended.
    if (!state)
        return true;
    // INFINITE is the largest DWORD, so the cap keeps a huge timeout from meaning "forever"; it is
    // about 49.7 days. Negative timeouts become a poll.
    const auto ms = std::clamp<long long>(timeout.count(), 0, INFINITE - 1);
    return state->Ended(static_cast<DWORD>(ms));
}

void ChildProcess::Kill()
{
    // Once the program is known to have ended, whatever it left running in the job is ended when
    // the state is dropped and the job handle closes.
    if (!state || state->ended)
        return;
    if (state->child.job.Get())
        ::TerminateJobObject(state->child.job.Get(), 137);
    else
        ::TerminateProcess(state->child.process.Get(), 137);
    // Termination is only requested above; this waits until it is complete and records the exit
    // status.
    state->Ended(INFINITE);
}

int ChildProcess::ExitStatus() const
{
    return state ? state->exitStatus : -1;
}

int64_t ChildProcess::Id() const
{
    return state ? static_cast<int64_t>(state->child.id) : -1;
}

bool StartDetached(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error, int64_t* pid)
{
    // There is no job here, so closing the handles on return leaves the program running.
    Started started;
    if (!Launch(argv, options, true, started, error))
        return false;
    if (pid)
        *pid = started.id;
    return true;
}

} // namespace platform

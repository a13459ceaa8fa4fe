/*
 * Starts programs with fork and execve and turns a failed start into a readable message. Prepared
 * gathers program, arguments, environment and descriptors before the fork; ExecChild puts them in
 * place in the child. A close-on-exec pipe joins the two sides: a Report on it carries a failed
 * stage or a pid, and the pipe closing without a failure means success. ChildProcess keeps its
 * child in a State, in a process group of its own, and reaps it; StartDetached forks twice and
 * keeps no hold on the program.
 */
#include "../ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// What a child reports through the pipe before exec; exec closes the pipe, so EOF means success.
struct Report
{
    int32_t stage = 0; // a Stage, or kPid
    int32_t error = 0;
    int64_t pid = 0;
};

// kPid is a message rather than a failure, so StageText has no text of its own for it.
enum Stage : int32_t
{
    kPid = 1,
    kFork,
    kSession,
    kDirectory,
    kRedirect,
    kExec,
};

const char* StageText(int32_t stage)
{
    switch (stage) {
    case kFork:
        return "could not create a process";
    case kSession:
        return "could not start a new session";
    case kDirectory:
        return "could not enter the working folder";
    case kRedirect:
        return "could not redirect its output";
    default:
        return "could not run it";
    }
}

// Owns one descriptor and closes it; -1 means none. Copying is forbidden because two owners would
// close the same number twice, and by then it could belong to another file.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd; }
    void Reset(int other = -1)
    {
        if (fd >= 0)
            close(fd);
        fd = other;
    }

private:
    int fd;
};

// A name with a slash is returned untested, and execve reports what is wrong with it. Otherwise
// the first executable regular file on PATH wins; empty means not found.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The comparison includes the end so that a trailing colon counts: "/bin:" yields "/bin" and
    // then an empty entry, which means the current folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st
        {
        };
        // The regular-file test matters because directories carry the execute bit too.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Everything the child needs, prepared before fork: after it only async-signal-safe calls are allowed.
struct Prepared
{
    std::string program;
    std::vector<std::string> argStore;
    std::vector<std::string> envStore;
    std::vector<char*> argv;
    std::vector<char*> envp;
    Fd devNull;
    Fd output;
    std::string error;

    bool Prepare(const std::vector<std::string>& args, const ChildOptions& options, bool detached)
    {
        if (args.empty() || args[0].empty()) {
            error = "no program given";
            return false;
        }
        program = FindProgram(args[0]);
        if (program.empty()) {
            error = "program not found: " + args[0];
            return false;
        }
        argStore = args;
        // argv points into argStore, which must not change from here until exec.
        for (auto& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        // Inherited variables that the options set again are dropped, so that each such name
        // reaches the program with the new value only.
        for (char** e = environ; e && *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& [key, value] : options.environment)
                replaced = replaced || key == name;
            if (!replaced)
                envStore.push_back(entry);
        }
        for (const auto& [key, value] : options.environment)
            envStore.push_back(key + "=" + value);
        // The pointers are taken only once envStore is complete; an earlier one would dangle when
        // the vector grows and moves its strings.
        for (auto& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        devNull.Reset(open("/dev/null", O_RDWR | O_CLOEXEC));
        if (devNull.Get() < 0) {
            error = std::string("cannot open /dev/null: ") + std::strerror(errno);
            return false;
        }
        if (!options.outputFile.empty()) {
            // Opened before the fork, so a relative path is resolved in our current folder, not in
            // the child's working folder, and a failure can be reported with its text.
            output.Reset(open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            if (output.Get() < 0) {
                error = "cannot create " + options.outputFile + ": " + std::strerror(errno);
                return false;
            }
        } else if (detached) {
            // Only a detached program is silenced; an attached one without an output file keeps
            // our standard output and error.
            output.Reset(dup(devNull.Get()));
        }
        return true;
    }
};

void WriteReport(int fd, const Report& report)
{
    // A Report is far smaller than the pipe's atomic write limit, so reports from two processes
    // never mix. A failed write is dropped, as there is no other way to tell the parent.
    ssize_t ignored = write(fd, &report, sizeof report);
    (void)ignored;
}

[[noreturn]] void FailChild(int fd, int32_t stage)
{
    Report report;
    report.stage = stage;
    // errno is saved before the write can change it. _exit then skips the exit handlers and stream
    // buffers copied from the parent.
    report.error = errno;
    WriteReport(fd, report);
    _exit(127);
}

// Runs in the forked child; never returns.
[[noreturn]] void ExecChild(const Prepared& p, const ChildOptions& options, int reportFd)
{
    // A blocked signal mask and an ignored SIGPIPE both survive exec, so the program would
    // otherwise inherit ours.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
        FailChild(reportFd, kDirectory);
    if (dup2(p.devNull.Get(), 0) < 0)
        FailChild(reportFd, kRedirect);
    if (p.output.Get() >= 0 && (dup2(p.output.Get(), 1) < 0 || dup2(p.output.Get(), 2) < 0))
        FailChild(reportFd, kRedirect);
    // Descriptors the parent opened without close-on-exec must not leak into the program.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // Returns only on failure. The report descriptor was marked close-on-exec rather than closed,
    // so the failure can still be sent.
    execve(p.program.c_str(), p.argv.data(), p.envp.data());
    FailChild(reportFd, kExec);
}

// Reads the reports until the pipe closes. Returns false with the message of a failure.
bool ReadReports(int fd, const std::string& program, int64_t* pid, std::string& error)
{
    Report report;
    size_t have = 0;
    for (;;) {
        ssize_t n = read(fd, reinterpret_cast<char*>(&report) + have, sizeof report - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        // A read may deliver part of a Report; have counts the bytes until one is whole.
        have += static_cast<size_t>(n);
        if (have < sizeof report)
            continue;
        have = 0;
        // The pid comes from the middle process and a failure may come from the grandchild, in
        // either order, so reading goes on after a pid.
        if (report.stage == kPid) {
            if (pid)
                *pid = report.pid;
            continue;
        }
        error = "cannot start " + program + ": " + StageText(report.stage) + " (" + std::strerror(report.error) + ")";
        return false;
    }
}

// Follows the shell's convention: a program ended by SIGKILL, signal 9, gives 137.
int StatusOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

pid_t WaitPid(pid_t pid, int* status, int flags)
{
    pid_t r;
    do
        r = waitpid(pid, status, flags);
    while (r < 0 && errno == EINTR);
    return r;
}

} // namespace

struct ChildProcess::State
{
    // Once ended is set the pid is no longer used for waiting or signalling, since the system may
    // give the number to another process.
    pid_t pid = -1;
    bool ended = false;
    int exitStatus = -1;

    // True once the child has ended; an ended child is reaped.
    bool Reap(bool block)
    {
        if (ended)
            return true;
        int status = 0;
        // Without blocking, a child still running gives 0, which matches neither branch and leaves
        // ended false.
        const pid_t r = WaitPid(pid, &status, block ? 0 : WNOHANG);
        if (r == pid) {
            ended = true;
            exitStatus = StatusOf(status);
        } else if (r < 0) {
            ended = true; // not our child any more
        }
        return ended;
    }
};

ChildProcess::ChildProcess() = default;

// A child still running is killed with the object; a program meant to outlive it goes through
// StartDetached.
ChildProcess::~ChildProcess()
{
    Kill();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : state(std::move(other.state)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    // Without this test a self-assignment would kill its own child.
    if (this != &other) {
        Kill();
        state = std::move(other.state);
    }
    return *this;
}

// Ends any earlier child first, then blocks until the new program has been executed or has failed.
// state is set only on success, so a failed start leaves IsStarted false.
bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error)
{
    Kill();
    state.reset();

    Prepared p;
    if (!p.Prepare(argv, options, false)) {
        error = p.error;
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
        return false;
    }
    Fd readEnd(fds[0]), writeEnd(fds[1]);

    pid_t child = fork();
    if (child < 0) {
        error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        // A group of its own, so that Kill also reaches what the program starts.
        setpgid(0, 0);
        ExecChild(p, options, writeEnd.Get());
    }
    setpgid(child, child); // also from here, so the group exists before anyone signals it
    // Our copy of the write end must go before reading, or the pipe would never report its end.
    writeEnd.Reset();
    auto started = std::make_unique<State>();
    started->pid = child;
    if (!ReadReports(readEnd.Get(), argv[0], nullptr, error)) {
        // The child that reported the failure is exiting; waiting for it here keeps it from
        // staying a zombie.
        started->Reap(true);
        return false;
    }
    state = std::move(started);
    return true;
}

bool ChildProcess::IsStarted() const
{
    return state != nullptr;
}

bool ChildProcess::Running()
{
    return state && !state->Reap(false);
}

bool ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    if (!state)
        return true;
    // Polls with growing pauses of 1, 2, 4, 8, 16 and then 20 ms, each cut to the time left. A
    // zero timeout still checks once.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto step = std::chrono::milliseconds(1);
    while (!state->Reap(false)) {
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, deadline - now));
        step = std::min(step * 2, std::chrono::milliseconds(20));
    }
    return true;
}

void ChildProcess::Kill()
{
    if (!state || state->ended)
        return;
    const pid_t pid = state->pid;
    // The negative pid addresses the whole group. The second signal reaches the child itself
    // should the group not exist, so the blocking Reap below does not wait for a program left
    // running.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    state->Reap(true);
    // Members of the group may outlive their leader for a moment; the group signal covers them too.
    kill(-pid, SIGKILL);
}

int ChildProcess::ExitStatus() const
{
    return state ? state->exitStatus : -1;
}

int64_t ChildProcess::Id() const
{
    return state ? state->pid : -1;
}

bool StartDetached(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error, int64_t* pid)
{
    Prepared p;
    if (!p.Prepare(argv, options, true)) {
        error = p.error;
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
        return false;
    }
    Fd readEnd(fds[0]), writeEnd(fds[1]);

    pid_t middle = fork();
    if (middle < 0) {
        error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
        return false;
    }
    if (middle == 0) {
        // The middle process leaves at once, so the program is adopted by init and never
        // becomes a zombie of ours.
        if (setsid() < 0)
            FailChild(writeEnd.Get(), kSession);
        // The grandchild is in the new session but does not lead it, so it does not gain a
        // controlling terminal by opening one.
        pid_t grandchild = fork();
        if (grandchild < 0)
            FailChild(writeEnd.Get(), kFork);
        if (grandchild == 0)
            ExecChild(p, options, writeEnd.Get());
        Report report;
        report.stage = kPid;
        report.pid = grandchild;
        WriteReport(writeEnd.Get(), report);
        _exit(0);
    }
    writeEnd.Reset();
    int64_t started = -1;
    // The middle process and the grandchild both hold the write end, so this returns successfully
    // only after one has exited and the other has executed the program.
    bool ok = ReadReports(readEnd.Get(), argv[0], &started, error);
    int status = 0;
    // Only the middle process is our child, and it is reaped whether or not the start succeeded.
    WaitPid(middle, &status, 0);
    if (ok && pid)
        *pid = started;
    return ok;
}

} // namespace platform

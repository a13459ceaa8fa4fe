#pragma once
// Starting other programs: from an argument vector, never through a shell. A ChildProcess is
// owned by one thread at a time; a child still running when the object goes is killed together
// with everything it started in its process group, and reaped. StartDetached starts a program
// that outlives us (the replacement script, the game) and is never waited for.
// Paths and arguments are native strings (UTF-8 here; platform::NativePath makes them).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct ChildOptions
{
    std::string workingDirectory; // empty: the current one
    // Standard output and error both go to this file (created or truncated); empty: inherited.
    std::string outputFile;
    // Added to the current environment, replacing variables of the same name.
    std::vector<std::pair<std::string, std::string>> environment;
};

class ChildProcess
{
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program: a path, or a bare name looked up in PATH. False with a message
    // naming the program when it could not be started (not found, not executable, bad folder).
    bool Start(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error);

    bool IsStarted() const;
    // True while the child has not ended (an ended child is reaped here).
    bool Running();
    // Waits until the child ends or the timeout passes; true when it has ended.
    bool Wait(std::chrono::milliseconds timeout);
    // Kills the child and its process group, then reaps it. Nothing happens when it has ended.
    void Kill();
    // The exit status once ended: the program's status, or 128 + the signal that ended it.
    int ExitStatus() const;
    // The system's process id; -1 before a successful Start.
    int64_t Id() const;

private:
    // What the system needs to follow the child; each OS defines its own.
    struct State;
    std::unique_ptr<State> state;
};

// Starts a program in a session of its own, not a child of ours: it is never waited for and
// survives our exit. pid receives its process id when given.
bool StartDetached(const std::vector<std::string>& argv, const ChildOptions& options, std::string& error,
                   int64_t* pid = nullptr);

} // namespace platform

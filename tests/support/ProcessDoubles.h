#pragma once
// Stand-ins for what ends or outlives the process, installed for their lifetime: the
// application's terminate request (the window handles it later) and the detached start of the
// replacement script (a real start would end the test process).
#include <mutex>
#include <string>
#include <vector>

class TerminateRecorder
{
public:
    TerminateRecorder();
    ~TerminateRecorder();
    int Count() const;

private:
    mutable std::mutex mutex;
    int count = 0;
};

class ScriptStartRecorder
{
public:
    struct Start
    {
        std::u16string scriptPath;
        std::u16string workingDirectory;
    };
    // fail: every start reports this error instead of succeeding.
    explicit ScriptStartRecorder(std::u16string fail = {});
    ~ScriptStartRecorder();
    std::vector<Start> Starts() const;

private:
    mutable std::mutex mutex;
    std::vector<Start> starts;
};

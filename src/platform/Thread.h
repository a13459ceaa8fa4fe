#pragma once
// The platform's worker thread: created suspended or running, started once, asked to stop,
// waited for. A derived class must call TerminateAndWait() first thing in its destructor, since
// Execute uses the derived object. Execute must not let an exception escape.
#include <atomic>
#include <thread>

namespace platform {

class TThread
{
public:
    explicit TThread(bool createSuspended);
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    void Start();
    void Terminate() { terminated = true; }
    bool Terminated() const { return terminated; }
    void WaitFor();
    // Asks the thread to stop and waits for Execute to return; harmless when never started.
    void TerminateAndWait();
    bool Finished() const { return finished; }

protected:
    virtual void Execute() = 0;
    // Called from the constructor of a derived class created running, once it is complete.
    void StartIfRunning();

private:
    bool createSuspended;
    std::atomic<bool> terminated{false};
    std::atomic<bool> finished{false};
    std::thread worker;
};

} // namespace platform

#pragma once
// Hands work from worker threads to the GUI thread, as the platform's thread class does.
// Synchronize runs fn on the GUI thread and returns when it has run (an exception thrown by fn
// is rethrown in the caller); Queue returns at once. Both go through one pending list, in order,
// which the GUI thread empties in CheckSynchronize. A GUI thread that waits for a worker
// (TThread::WaitFor) keeps emptying it, so a worker blocked in Synchronize cannot deadlock a
// window that is destroying it, and nothing queued by the worker runs after the wait.
// Called from the GUI thread itself, Synchronize runs fn in place.
#include <functional>
#include <utility>

namespace platform {

// What a GUI toolkit (or a test) provides: which thread is the GUI thread, and a way to run
// something there later.
class IDispatcher
{
public:
    virtual ~IDispatcher() = default;
    virtual bool IsGuiThread() const = 0;
    virtual void Post(std::function<void()> fn) = 0;
    // Runs fn on the GUI thread after about the given milliseconds, outside the pending list. A
    // toolkit without timers may run it at once.
    virtual void PostAfter(int milliseconds, std::function<void()> fn)
    {
        (void)milliseconds;
        Post(std::move(fn));
    }
};

// The process's dispatcher; nullptr uninstalls it. Without one, both calls run fn in place.
void SetDispatcher(IDispatcher* dispatcher);
bool IsGuiThread();
void Synchronize(const std::function<void()>& fn);
void Queue(std::function<void()> fn);
// Runs fn on the GUI thread after about the given milliseconds; it may overtake or follow anything
// queued meanwhile. Without a dispatcher, fn runs in place at once.
void QueueAfter(int milliseconds, std::function<void()> fn);
// GUI thread: runs everything pending. Returns whether anything ran.
bool CheckSynchronize();
// Wakes a GUI thread that waits in WaitFor (called when a worker ends).
void WakeMainThread();
// GUI thread: waits up to the given milliseconds for work or a wake-up.
void WaitForSynchronize(int milliseconds);

} // namespace platform

/*
 * Carries jobs from worker threads to the GUI thread through one first-in, first-out list.
 * Synchronize and Queue append a job and post a CheckSynchronize, which takes jobs off the front
 * and runs them one by one. The mutex guards the list, the wake flag and the outcome of a
 * Synchronize. One condition variable serves both workers waiting for their job and a GUI thread
 * in WaitForSynchronize.
 */
#include "Dispatcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace platform {
namespace {

struct Pending
{
    std::function<void()> fn;
    // Set for a Synchronize call; the caller waits for done.
    bool* done = nullptr;
    // Like done, points into the stack frame of the waiting Synchronize, which stays until done is
    // set.
    std::exception_ptr* error = nullptr;
};

std::atomic<IDispatcher*> current{nullptr};
std::mutex mutex;
std::condition_variable changed; // a job was added, a job finished, or a worker ended
std::deque<Pending> pending;
bool woken = false;

void Enqueue(Pending job)
{
    {
        std::lock_guard lock(mutex);
        pending.push_back(std::move(job));
    }
    // Waiters with different conditions share this variable, so waking just one could pick the
    // wrong one.
    changed.notify_all();
}

} // namespace

void SetDispatcher(IDispatcher* dispatcher)
{
    current.store(dispatcher);
}

bool IsGuiThread()
{
    IDispatcher* d = current.load();
    return !d || d->IsGuiThread();
}

void Synchronize(const std::function<void()>& fn)
{
    IDispatcher* d = current.load();
    if (!d || d->IsGuiThread()) {
        fn();
        return;
    }
    bool done = false;
    std::exception_ptr error;
    Enqueue({fn, &done, &error});
    // If an earlier CheckSynchronize has already run the job, this one finds the list empty and
    // returns.
    d->Post([] { CheckSynchronize(); });
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
}

void Queue(std::function<void()> fn)
{
    IDispatcher* d = current.load();
    if (!d) {
        fn();
        return;
    }
    Enqueue({std::move(fn)});
    d->Post([] { CheckSynchronize(); });
}

void QueueAfter(int milliseconds, std::function<void()> fn)
{
    IDispatcher* d = current.load();
    if (!d) {
        fn();
        return;
    }
    d->PostAfter(milliseconds, std::move(fn));
}

bool CheckSynchronize()
{
    bool ran = false;
    for (;;) {
        Pending job;
        {
            std::lock_guard lock(mutex);
            if (pending.empty())
                return ran;
            job = std::move(pending.front());
            pending.pop_front();
        }
        ran = true;
        std::exception_ptr error;
        try {
            // Runs without the mutex, so fn may itself call Queue.
            job.fn();
        } catch (...) {
            error = std::current_exception();
        }
        if (job.done) {
            {
                // Once done is set and the mutex released, the caller may return, so neither
                // pointer is used after this block.
                std::lock_guard lock(mutex);
                *job.error = error;
                *job.done = true;
            }
            changed.notify_all();
        }
    }
}

void WakeMainThread()
{
    {
        std::lock_guard lock(mutex);
        // The flag keeps a wake-up that comes before the GUI thread starts to wait.
        woken = true;
    }
    changed.notify_all();
}

void WaitForSynchronize(int milliseconds)
{
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [] { return woken || !pending.empty(); });
    woken = false;
}

} // namespace platform

/*
 * Runs posted jobs one by one, in order, on its own thread. Destruction uninstalls the dispatcher,
 * then lets the loop finish the jobs still queued before joining.
 */
#include "GuiThread.h"

#include <future>


GuiThread::GuiThread() : worker([this] { Loop(); })
{
    platform::SetDispatcher(this);
}

GuiThread::~GuiThread()
{
    platform::SetDispatcher(nullptr);
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

void GuiThread::Loop()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !jobs.empty(); });
            // Stopping counts only once the queue is empty.
            if (jobs.empty())
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // Run without the lock, so a job may itself call Post.
        job();
    }
}

void GuiThread::Post(std::function<void()> fn)
{
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(fn));
    }
    wake.notify_one();
}

void GuiThread::Drain()
{
    Synchronize([] {});
}

std::shared_ptr<void> GuiThread::Hold()
{
    auto release = std::make_shared<std::promise<void>>();
    Post([held = release->get_future().share()] { held.wait(); });
    // The pointer is null, but its deleter still runs when the last copy goes, which ends the
    // wait.
    return std::shared_ptr<void>(nullptr, [release](void*) { release->set_value(); });
}

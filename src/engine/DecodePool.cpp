#include "DecodePool.h"

DecodePool::DecodePool(unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        threads.emplace_back([this] { Work(); });
}

DecodePool::~DecodePool()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void DecodePool::Submit(Ticket& ticket, std::function<void()> work)
{
    {
        std::lock_guard lock(mutex);
        ticket.done = false;
        queue.emplace_back(&ticket, std::move(work));
    }
    wake.notify_one();
}

void DecodePool::Wait(Ticket& ticket)
{
    std::unique_lock lock(mutex);
    finished.wait(lock, [&] { return ticket.done; });
}

bool DecodePool::Done(Ticket& ticket)
{
    std::lock_guard lock(mutex);
    return ticket.done;
}

void DecodePool::Work()
{
    for (;;) {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty())
            return;
        auto [ticket, work] = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        work(); // catches what it throws
        lock.lock();
        ticket->done = true;
        lock.unlock();
        finished.notify_all();
    }
}

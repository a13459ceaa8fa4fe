#include "DecodePool.h"

#include <algorithm>
#include <chrono>

namespace {

// Every round of jobs begins with kTrial jobs on every thread and kTrial on one; the rest of the
// round runs as those found best. A pool that keeps to one thread tries again ever later.
constexpr size_t kTrial = 4;
constexpr size_t kRound = 256;
constexpr size_t kLongestRound = 4096;
// Every thread must give this much more than one alone, for the update thread needs its share too.
constexpr double kWorthwhile = 1.25;

} // namespace

DecodePool::DecodePool(unsigned count) : lanes(count), round(kRound)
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

void DecodePool::Submit(Ticket& ticket, std::function<size_t()> work)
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

unsigned DecodePool::Lanes()
{
    std::lock_guard lock(mutex);
    return lanes;
}

// Under the lock, as a job starts.
void DecodePool::Plan()
{
    const unsigned all = static_cast<unsigned>(threads.size());
    if (step == round)
        step = 0;
    if (step == 0)
        alone = together = Cost();
    if (step < kTrial) {
        lanes = all;
    } else if (step < 2 * kTrial) {
        lanes = 1;
    } else if (step == 2 * kTrial) {
        // Bytes per second on every thread against one alone; without jobs of both, every thread.
        const bool both = alone.bytes > 0 && together.bytes > 0;
        const double gain =
            both ? all * (alone.seconds / alone.bytes) / (together.seconds / together.bytes) : kWorthwhile;
        lanes = gain >= kWorthwhile ? all : 1;
        round = lanes == all ? kRound : std::min(2 * round, kLongestRound);
    }
    ++step;
}

void DecodePool::Work()
{
    for (;;) {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || (!queue.empty() && running < lanes); });
        if (queue.empty())
            return;
        auto [ticket, work] = std::move(queue.front());
        queue.pop_front();
        const unsigned before = lanes;
        Plan();
        if (lanes > before)
            wake.notify_all();
        bool beside = ++running > 1;
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        const size_t bytes = work(); // catches what it throws
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        lock.lock();
        beside = beside || running > 1;
        --running;
        Cost& cost = beside ? together : alone;
        cost.seconds += took.count();
        cost.bytes += static_cast<double>(bytes);
        ticket->done = true;
        lock.unlock();
        finished.notify_all();
        wake.notify_one();
    }
}

// The decoder threads keep to one thread when jobs running side by side are each so much slower
// that every thread together decodes no more than one alone, and use every thread otherwise.
#include "DecodePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Jobs of five steps of 1 ms; with shared, a step beside another job takes four times as long, as
// decoders fighting over one core do.
unsigned LanesAfter(bool shared)
{
    DecodePool pool(2);
    std::atomic<int> running = 0;
    std::deque<DecodePool::Ticket> tickets(24);
    for (DecodePool::Ticket& ticket : tickets)
        pool.Submit(ticket, [&running, shared]() -> size_t {
            ++running;
            for (int step = 0; step < 5; ++step)
                std::this_thread::sleep_for(shared && running > 1 ? 4ms : 1ms);
            --running;
            return 100000;
        });
    for (DecodePool::Ticket& ticket : tickets)
        pool.Wait(ticket);
    return pool.Lanes();
}

TEST(DecodePool, KeepsToOneThreadWhenASecondGivesNothing)
{
    EXPECT_EQ(LanesAfter(true), 1u);
}

TEST(DecodePool, UsesEveryThreadWhenEachGivesItsShare)
{
    EXPECT_EQ(LanesAfter(false), 2u);
}

} // namespace

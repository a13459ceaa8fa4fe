#pragma once
// The decoder threads of a run: one per logical processor unless told otherwise. The update
// thread hands jobs over with Submit and waits for one with Wait; jobs run in the order handed
// over, each on whichever thread is free. A job must stay alive until Wait returned for it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class DecodePool
{
public:
    explicit DecodePool(unsigned threads);
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    struct Ticket
    {
        bool done = false; // guarded by the pool
    };

    void Submit(Ticket& ticket, std::function<void()> work);
    void Wait(Ticket& ticket);
    bool Done(Ticket& ticket);
    unsigned Threads() const { return static_cast<unsigned>(threads.size()); }

private:
    void Work();

    std::mutex mutex;
    std::condition_variable wake, finished;
    std::deque<std::pair<Ticket*, std::function<void()>>> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

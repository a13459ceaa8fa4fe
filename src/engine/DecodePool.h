#pragma once
// The decoder threads of a run: one per logical processor unless told otherwise. The update
// thread hands jobs over with Submit and waits for one with Wait; jobs run in the order handed
// over, each on whichever thread is free. A job must stay alive until Wait returned for it.
//
// Decoders running at once may each be much slower than one alone (two libbz2 decoders on two
// hyperthreads of one core, or on a machine whose other cores are busy): the pool times its jobs
// per decoded byte, now on every thread, now on one, and keeps to one thread while the others add
// too little.
#include <condition_variable>
#include <cstddef>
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

    // work returns the bytes it decoded, by which its time is weighed.
    void Submit(Ticket& ticket, std::function<size_t()> work);
    void Wait(Ticket& ticket);
    bool Done(Ticket& ticket);
    // Jobs the pool lets run at once now.
    unsigned Lanes();

private:
    struct Cost
    {
        double seconds = 0, bytes = 0;
    };
    void Work();
    void Plan();

    std::mutex mutex;
    std::condition_variable wake, finished;
    std::deque<std::pair<Ticket*, std::function<size_t()>>> queue;
    bool stopping = false;
    unsigned lanes, running = 0;
    size_t step = 0, round = 0; // jobs started in this round, of how many
    Cost alone, together;       // of this round's jobs that ran alone, and beside another
    std::vector<std::thread> threads;
};

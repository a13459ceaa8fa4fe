#include "Thread.h"

#include "Dispatcher.h"

namespace platform {

TThread::TThread(bool createSuspended) : createSuspended(createSuspended)
{
}

TThread::~TThread()
{
    TerminateAndWait();
}

void TThread::Start()
{
    if (worker.joinable())
        return;
    worker = std::thread([this] {
        Execute();
        finished = true;
        WakeMainThread();
    });
}

void TThread::StartIfRunning()
{
    if (!createSuspended)
        Start();
}

void TThread::WaitFor()
{
    if (!worker.joinable() || worker.get_id() == std::this_thread::get_id())
        return;
    if (IsGuiThread()) {
        // The worker may be waiting in Synchronize for this very thread.
        while (!finished) {
            CheckSynchronize();
            WaitForSynchronize(50);
        }
    }
    worker.join();
    if (IsGuiThread())
        CheckSynchronize(); // what the worker queued last runs before the wait ends
}

void TThread::TerminateAndWait()
{
    Terminate();
    WaitFor();
}

} // namespace platform

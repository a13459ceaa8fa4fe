#include "Thread.h"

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
    });
}

void TThread::StartIfRunning()
{
    if (!createSuspended)
        Start();
}

void TThread::WaitFor()
{
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id())
        worker.join();
}

void TThread::TerminateAndWait()
{
    Terminate();
    WaitFor();
}

} // namespace platform

#include "Dispatcher.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<IDispatcher*> current{nullptr};
}

void SetDispatcher(IDispatcher* dispatcher)
{
    current.store(dispatcher);
}

void Synchronize(const std::function<void()>& fn)
{
    if (IDispatcher* d = current.load())
        d->Synchronize(fn);
    else
        fn();
}

void Queue(std::function<void()> fn)
{
    if (IDispatcher* d = current.load())
        d->Queue(std::move(fn));
    else
        fn();
}

} // namespace platform

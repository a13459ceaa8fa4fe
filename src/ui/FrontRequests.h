#pragma once
// While the launcher's windows stand, another start in the same folder brings them forward: the
// lock's thread hands the request to the GUI thread, where it finds the windows or, once they
// are going, nothing. Made and destroyed on the GUI thread, after the windows and before them.
#include "platform/Dispatcher.h"
#include "platform/InstanceLock.h"

#include <memory>

template <class Windows> class FrontRequests
{
public:
    FrontRequests(platform::InstanceLock& lock, Windows& windows)
        : lock(lock), target(std::make_shared<Windows*>(&windows))
    {
        lock.Answer([target = target] {
            platform::Queue([target] {
                if (*target)
                    (*target)->ComeForward();
            });
        });
    }
    ~FrontRequests()
    {
        lock.StopAnswering();
        *target = nullptr; // a request queued before this finds nothing
    }
    FrontRequests(const FrontRequests&) = delete;
    FrontRequests& operator=(const FrontRequests&) = delete;

private:
    platform::InstanceLock& lock;
    std::shared_ptr<Windows*> target;
};

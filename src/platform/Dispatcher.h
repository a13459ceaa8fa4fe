#pragma once
// Hands work to the GUI thread. Synchronize runs fn there and returns when it has run (an
// exception thrown by fn is rethrown in the caller); Queue returns at once. Called from the GUI
// thread itself, Synchronize runs fn directly, as the platform's thread class does.
// The application (Qt) or a test installs the dispatcher before any worker thread starts.
#include <functional>

namespace platform {

class IDispatcher
{
public:
    virtual ~IDispatcher() = default;
    virtual void Synchronize(const std::function<void()>& fn) = 0;
    virtual void Queue(std::function<void()> fn) = 0;
};

// The process's dispatcher; nullptr uninstalls it. Without one, both calls run fn in place.
void SetDispatcher(IDispatcher* dispatcher);
void Synchronize(const std::function<void()>& fn);
void Queue(std::function<void()> fn);

} // namespace platform

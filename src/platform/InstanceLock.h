#pragma once
// One launcher per installation folder. The first start takes a lock on the folder that the
// system lets go when the process ends, however it ends, so a killed launcher never blocks the
// next one. A later start in the same folder finds the lock held, asks the holder to bring its
// window to the front, and leaves. Made and released on the GUI thread; the holder's request
// handler runs on a thread of the lock's own.
#include <functional>
#include <memory>

namespace platform {

class InstanceLock
{
public:
    enum class State
    {
        Held,          // this process holds the folder
        HeldElsewhere, // another launcher runs in this folder
        Failed,        // the folder could not be locked; error says why
    };

    InstanceLock();
    // Releases the lock and stops answering requests.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Locks the current folder (the installation, see EnterExecutableFolder).
    State Acquire(int& error);
    // Once held: onRequest runs, on the lock's thread, each time another start asks the holder to
    // come to the front.
    void Answer(std::function<void()> onRequest);
    // Returns once onRequest no longer runs; before what it uses goes.
    void StopAnswering();
    // From a start that found the lock held elsewhere: asks the holder to come to the front, and
    // lets it take the foreground. False when no holder answered (it may still be starting).
    static bool AskHolderToComeForward();

    struct Native;

private:
    std::unique_ptr<Native> native;
};

} // namespace platform

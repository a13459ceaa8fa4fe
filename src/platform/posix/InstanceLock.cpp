/*
 * Keeps one process at a time in charge of the current folder and lets a second one call on it.
 * Acquire takes the lock and keeps the folder's descriptor; Answer needs that descriptor to work
 * out the socket name, then starts a thread that runs a callback for each connection.
 * AskHolderToComeForward opens "." itself, arrives at the same name and connects; the connection
 * is the whole message, no bytes follow. Both processes must therefore have the same current
 * folder when they make these calls.
 */
#include "../InstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {

// The lock is an flock on the folder itself: nothing is written into the installation, and the
// kernel drops it with the last descriptor. The holder answers on an abstract Unix socket named
// after the folder's device and inode, which likewise goes with the process.
struct InstanceLock::Native
{
    int folder = -1;
    int listener = -1;
    std::thread answering;
};

namespace {

// The kernel compares abstract names over the full given length, so length covers just the
// characters written; trailing zeros would make another name. Device 0x801 and inode 0x2a give 23
// characters after the leading zero byte.
bool FolderAddress(int folder, sockaddr_un& address, socklen_t& length)
{
    struct stat st;
    if (::fstat(folder, &st) != 0)
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: an abstract name, never a file.
    const int n = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "varnoth-launcher/%llx/%llx",
                                static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return true;
}

} // namespace

InstanceLock::InstanceLock() : native(std::make_unique<Native>()) {}

InstanceLock::~InstanceLock()
{
    // The thread ends before the folder is closed, so no callback is still running here when the
    // lock becomes free for another process.
    StopAnswering();
    if (native->folder >= 0)
        ::close(native->folder);
}

void InstanceLock::StopAnswering()
{
    if (native->listener < 0)
        return;
    // Wakes the accept of the answering thread.
    ::shutdown(native->listener, SHUT_RDWR);
    // The descriptor is closed only after the join, or its number could be reused while the thread
    // still accepts on it. The callback must not end up here, as the thread would then join
    // itself.
    if (native->answering.joinable())
        native->answering.join();
    ::close(native->listener);
    native->listener = -1;
}

InstanceLock::State InstanceLock::Acquire(int& error)
{
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        error = errno;
        return State::Failed;
    }
    if (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close, which may overwrite errno.
        error = errno;
        ::close(folder);
        // An flock belongs to the open descriptor, not to the process: a second Acquire while the
        // first one holds also ends as HeldElsewhere.
        return error == EWOULDBLOCK ? State::HeldElsewhere : State::Failed;
    }
    native->folder = folder;
    return State::Held;
}

void InstanceLock::Answer(std::function<void()> onRequest)
{
    sockaddr_un address;
    socklen_t length = 0;
    // Does nothing without the lock or when already answering. The failures below are silent too
    // and leave the lock held.
    if (native->folder < 0 || native->listener >= 0 || !FolderAddress(native->folder, address, length))
        return;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(listener, 4) != 0) {
        ::close(listener);
        return;
    }
    native->listener = listener;
    native->answering = std::thread([listener, onRequest = std::move(onRequest)] {
        for (;;) {
            const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                // These two concern a single call or connection; other errors, such as the one
                // after shutdown, end the thread.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return; // shut down
            }
            ::close(peer);
            // Runs on the answering thread; further callers wait in the listen queue until it
            // returns.
            onRequest();
        }
    });
}

bool InstanceLock::AskHolderToComeForward()
{
    const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    sockaddr_un address;
    socklen_t length = 0;
    const bool named = FolderAddress(folder, address, length);
    ::close(folder);
    const int s = named ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (s < 0)
        return false;
    // Succeeds once the connection is queued, so true means that a holder listens, not that its
    // callback has run.
    const bool asked = ::connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(s);
    return asked;
}

} // namespace platform

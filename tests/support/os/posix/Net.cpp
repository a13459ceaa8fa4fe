/*
 * Answers both questions with short-lived IPv4 sockets on the loopback address, closed by the
 * Socket destructor on each way out. A free port is found by binding to port 0 and reading back
 * the system's choice; a listener is found by a non-blocking connect with a bounded wait.
 */
#include "support/os/Net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace os {
namespace {

class Socket
{
public:
    Socket() : fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd >= 0)
            close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Get() const { return fd; }

private:
    int fd;
};

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

uint16_t FreeLoopbackPort()
{
    Socket s;
    if (s.Get() < 0)
        return 0;
    sockaddr_in address = Loopback(0);
    if (bind(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 0;
    socklen_t length = sizeof address;
    if (getsockname(s.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // Closing s on return gives the port up, so the caller's server can bind it.
    return ntohs(address.sin_port);
}

bool CanConnectLoopback(uint16_t port, std::chrono::milliseconds timeout)
{
    Socket s;
    if (s.Get() < 0)
        return false;
    fcntl(s.Get(), F_SETFL, fcntl(s.Get(), F_GETFL) | O_NONBLOCK);
    sockaddr_in address = Loopback(port);
    if (connect(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd p{s.Get(), POLLOUT, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) != 1)
        return false;
    // A refused connect also makes the socket ready, so a 1 from poll is not yet success; SO_ERROR
    // holds the outcome, 0 when connected.
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

} // namespace os

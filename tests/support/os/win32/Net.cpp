/*
 * Finds a free loopback port by binding to port 0, and tests for a listener with a non-blocking
 * connect that select waits for. Each call makes its own Socket, whose constructor starts Winsock
 * through Started and whose destructor closes the handle. If Winsock does not start, the socket
 * stays invalid and the calls return 0 or false.
 */
#include "support/os/Net.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace os {
namespace {

// Winsock for the life of the test program.
bool Started()
{
    // WSAStartup runs once, on first use; a failed result is kept as well.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

class Socket
{
public:
    Socket() : s(Started() ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET) {}
    ~Socket()
    {
        if (s != INVALID_SOCKET)
            closesocket(s);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    SOCKET Get() const { return s; }

private:
    SOCKET s;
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
    if (s.Get() == INVALID_SOCKET)
        return 0;
    sockaddr_in address = Loopback(0);
    if (bind(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 0;
    int length = sizeof address;
    if (getsockname(s.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

bool CanConnectLoopback(uint16_t port, std::chrono::milliseconds timeout)
{
    Socket s;
    if (s.Get() == INVALID_SOCKET)
        return false;
    u_long nonBlocking = 1;
    ioctlsocket(s.Get(), FIONBIO, &nonBlocking);
    sockaddr_in address = Loopback(port);
    if (connect(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (WSAGetLastError() != WSAEWOULDBLOCK)
        return false;
    // A refused connect is reported in the failed set and a made one in the writable set. Without
    // the failed set a refusal would wait for the whole timeout.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s.Get(), &writable);
    FD_SET(s.Get(), &failed);
    // 1500 ms becomes 1 s and 500000 microseconds.
    timeval wait{static_cast<long>(timeout.count() / 1000), static_cast<long>(timeout.count() % 1000 * 1000)};
    if (select(0, nullptr, &writable, &failed, &wait) != 1)
        return false;
    return FD_ISSET(s.Get(), &writable);
}

} // namespace os

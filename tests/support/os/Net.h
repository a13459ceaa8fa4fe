#pragma once
// Loopback helpers for local servers: a port that is free now, and whether something listens.
// Any thread.
#include <chrono>
#include <cstdint>

namespace os {

// A TCP port on 127.0.0.1 that nothing listens on at the moment of the call (the system picks it);
// 0 when none could be had. Another process may take it afterwards.
uint16_t FreeLoopbackPort();

// True when a TCP connection to 127.0.0.1:port is accepted within the timeout.
bool CanConnectLoopback(uint16_t port, std::chrono::milliseconds timeout = std::chrono::milliseconds(200));

} // namespace os

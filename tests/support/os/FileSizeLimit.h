#pragma once
// A cap on the size of any file this process writes, as a full disk would impose it: a write past
// the cap fails with the system's "file too large" error instead of ending the process. For fault
// tests, which call it in a child process before the run; any thread, once.
#include <cstdint>

namespace os {

// False when the system refused the limit.
bool LimitFileSize(uint64_t bytes);

// The error code a write past the limit fails with.
int FileTooLargeError();

} // namespace os

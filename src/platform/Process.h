#pragma once
// The running process: its executable, its id, ending it, and the application's terminate request.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Ends the process at once with the status: no destructors, no event loop (the system's
// ExitProcess). Standard streams are flushed first.
[[noreturn]] void ExitProcess(int status);

// Full path of the running executable, with the system's separators.
std::u16string ExecutablePath();
// Folder of the running executable, ending with a separator.
std::u16string ExecutableFolder();
// Tests run the engine inside a test binary; this makes it see another executable. Empty resets.
void OverrideExecutablePath(const std::u16string& path);

uint32_t CurrentProcessId();

// The application's orderly terminate request (quit the event loop once control returns to it).
// The window installs the handler; without one the request is only recorded.
void SetTerminateHandler(std::function<void()> handler);
void RequestTerminate();
bool TerminateRequested();

} // namespace platform

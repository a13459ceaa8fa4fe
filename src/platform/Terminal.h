#pragma once
// Whether a standard stream is an interactive terminal (progress bars are drawn only there).
// Any thread.

namespace platform {

bool StandardErrorIsTerminal();
bool StandardOutputIsTerminal();

} // namespace platform

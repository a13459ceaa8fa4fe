#pragma once
// A new folder of a unique name in the system's temporary folder, created for the caller alone.
// Any thread.
#include <filesystem>
#include <string>

namespace os {

// Throws std::runtime_error when none can be made.
std::filesystem::path MakeTempFolder(const std::string& prefix);

} // namespace os

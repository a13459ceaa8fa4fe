#pragma once
// A shared library carried inside the executable, made loadable without a file of its own on
// disk: its bytes go into an anonymous in-memory file that lives as long as the process, named by
// a path the dynamic loader accepts. A copy of the executable thus takes its modules along.
#include <cstddef>
#include <string>

namespace platform {

// The path to load, or empty when no such file can be made.
std::string MemoryModulePath(const unsigned char* bytes, size_t size, const char* name);

} // namespace platform

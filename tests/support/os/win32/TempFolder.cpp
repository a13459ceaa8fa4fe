/*
 * Creates a new directory under the system's temporary folder, drawing random names until
 * CreateDirectoryW makes one, so that creation itself proves a name unused.
 */
#include "support/os/TempFolder.h"

#include <windows.h>

#include <random>
#include <stdexcept>

namespace os {

std::filesystem::path MakeTempFolder(const std::string& prefix)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed() ^ GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + "-";
        // The minus one leaves out the terminating zero.
        for (int i = 0; i < 8; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        const auto path = std::filesystem::temp_directory_path() / name;
        if (CreateDirectoryW(path.wstring().c_str(), nullptr))
            return path;
        // Only a taken name justifies another draw.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

} // namespace os

/*
 * Puts the prefix and six X's under the temporary folder; mkdtemp replaces the X's in place while
 * creating the folder.
 */
#include "support/os/TempFolder.h"

#include <stdexcept>
#include <stdlib.h>

namespace os {

std::filesystem::path MakeTempFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace os

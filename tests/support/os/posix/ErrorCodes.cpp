/*
 * Gives the errno values for file and folder name clashes.
 */
#include "support/os/ErrorCodes.h"

#include <cerrno>

namespace os {

int IsAFolderError()
{
    return EISDIR;
}

int NotAFolderError()
{
    return ENOTDIR;
}

int AlreadyExistsError()
{
    return EEXIST;
}

} // namespace os

/*
 * Gives the Windows codes for these clashes; a folder in a file's place shows up as denied access.
 */
#include "support/os/ErrorCodes.h"

#include <windows.h>

namespace os {

int IsAFolderError()
{
    return ERROR_ACCESS_DENIED;
}

int NotAFolderError()
{
    return ERROR_PATH_NOT_FOUND;
}

int AlreadyExistsError()
{
    return ERROR_ALREADY_EXISTS;
}

} // namespace os

/*
 * Asks the file system how much room a folder has and how long an existing file is, and tells
 * which error codes mean a full disk.
 */
#include "../DiskSpace.h"

#include "../Files.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace platform {

bool FreeDiskSpace(const std::u16string& folder, DiskSpace& space, int& error)
{
    struct statvfs vfs
    {
    };
    if (::statvfs(NativePath(folder).c_str(), &vfs) != 0) {
        error = errno;
        return false;
    }
    // f_bavail, not f_bfree: the blocks kept for the superuser are not ours to fill.
    space.free = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    space.block = vfs.f_frsize > 0 ? vfs.f_frsize : 1;
    return true;
}

int64_t ExistingFileLength(const std::u16string& path)
{
    struct stat st
    {
    };
    // lstat does not follow a link, so a link gives -1, as a folder or a missing name does.
    if (::lstat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool IsDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace platform

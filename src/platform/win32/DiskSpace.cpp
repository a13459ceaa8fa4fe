/*
 * Answers questions about disk space: what is free on a folder's volume and in what unit it is
 * allocated, how long a file is, and whether an error code means a full disk.
 */
#include "../DiskSpace.h"

#include "Wide.h"

#include <windows.h>

namespace platform {

// On failure error holds the Windows code and space is left as it was.
bool FreeDiskSpace(const std::u16string& folder, DiskSpace& space, int& error)
{
    const std::wstring path = win32::WidePath(folder);
    ULARGE_INTEGER available{}, total{}, totalFree{};
    if (!::GetDiskFreeSpaceExW(path.c_str(), &available, &total, &totalFree)) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    // Free to this user (quotas count), as GetDiskFreeSpaceExW gives it.
    space.free = available.QuadPart;
    // Stays 1 if the cluster size cannot be had; the call still succeeds, as the free space is
    // known. With 8 sectors of 512 bytes it becomes 4096.
    space.block = 1;
    // The cluster is asked of the volume's root; a folder mounted elsewhere has its own root.
    wchar_t root[MAX_PATH];
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (::GetVolumePathNameW(path.c_str(), root, MAX_PATH) &&
        ::GetDiskFreeSpaceW(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters) &&
        sectorsPerCluster > 0 && bytesPerSector > 0)
        space.block = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
    return true;
}

// Gives -1 for a missing path, a folder or a reparse point such as a symbolic link, so 0 means an
// empty file.
int64_t ExistingFileLength(const std::u16string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win32::WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return -1;
    // Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 0
    // make 4294967296.
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

bool IsDiskFull(int error)
{
    // Windows has two codes for a full disk, and either may come back from a write.
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

} // namespace platform

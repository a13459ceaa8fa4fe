#pragma once
// Room on the disk: what the file system holding a folder has free, the size of the allocation
// unit files take there, and whether a failed write ran out of room. Any thread.
#include <cstdint>
#include <string>

namespace platform {

struct DiskSpace
{
    uint64_t free = 0;  // bytes this process may still write
    uint64_t block = 1; // a file takes a whole number of these
};

// The file system holding folder; false with the system's error code when it cannot be asked.
bool FreeDiskSpace(const std::u16string& folder, DiskSpace& space, int& error);

// The length of an existing regular file, or -1 (none, or not a regular file). Links are not
// followed: a link is never written through.
int64_t ExistingFileLength(const std::u16string& path);

// The error of a write is that the disk (or the user's quota on it) is full.
bool IsDiskFull(int error);

} // namespace platform

#include "../FileMapping.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool Map(int fd, uint64_t length, int protection, uint8_t*& data, size_t& size, int& error)
{
    if (length > std::numeric_limits<size_t>::max() / 2) {
        error = ENOMEM;
        return false;
    }
    size = static_cast<size_t>(length);
    if (size == 0)
        return true;
    void* view = ::mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        error = errno;
        size = 0;
        return false;
    }
    data = static_cast<uint8_t*>(view);
    return true;
}

} // namespace

bool FileMapping::MapRead(const FileHandle& file, int& error)
{
    Unmap();
    struct stat st;
    if (::fstat(static_cast<int>(file.native), &st) != 0) {
        error = errno;
        return false;
    }
    if (!Map(static_cast<int>(file.native), static_cast<uint64_t>(st.st_size), PROT_READ, data, size, error))
        return false;
    // Read front to back once: the kernel may read ahead.
    if (data != nullptr)
        ::madvise(data, size, MADV_SEQUENTIAL);
    return true;
}

bool FileMapping::MapWrite(StagedFile& file, uint64_t length, int& error)
{
    Unmap();
    const int fd = static_cast<int>(file.file.native);
    if (length > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        error = EFBIG;
        return false;
    }
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        error = errno;
        return false;
    }
    // The blocks are taken now: a page written through the mapping on a disk that has filled
    // would end the process (SIGBUS) instead of failing here.
    if (length > 0) {
        const int taken = ::posix_fallocate(fd, 0, static_cast<off_t>(length));
        if (taken != 0) {
            error = taken;
            return false;
        }
    }
    return Map(fd, length, PROT_READ | PROT_WRITE, data, size, error);
}

void FileMapping::Unmap()
{
    if (data != nullptr)
        ::munmap(data, size);
    data = nullptr;
    size = 0;
}

} // namespace platform

#include "../Files.h"

#include "../Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

std::string NativePath(const std::u16string& path)
{
    std::u16string p = path;
    for (char16_t& c : p)
        if (c == u'\\')
            c = u'/';
    return ToUtf8(p);
}

std::u16string ExtractFilePath(const std::u16string& path)
{
    size_t pos = path.find_last_of(u"\\/:");
    return pos == std::u16string::npos ? std::u16string() : path.substr(0, pos + 1);
}

std::u16string ExtractFileName(const std::u16string& path)
{
    return path.substr(ExtractFilePath(path).size());
}

namespace {
bool StatPath(const std::u16string& path, struct stat& st)
{
    return ::stat(NativePath(path).c_str(), &st) == 0;
}
} // namespace

bool FileExists(const std::u16string& path)
{
    struct stat st;
    return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::u16string& path)
{
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

bool PathExists(const std::u16string& path)
{
    struct stat st;
    return StatPath(path, st);
}

bool CreateDirectory(const std::u16string& path, int& error)
{
    if (::mkdir(NativePath(path).c_str(), 0755) == 0)
        return true;
    error = errno;
    return false;
}

FileHandle::FileHandle(FileHandle&& other) noexcept : native(std::exchange(other.native, kClosed)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        native = std::exchange(other.native, kClosed);
    }
    return *this;
}

namespace {
bool Open(const std::u16string& path, int flags, intptr_t& native, int& error)
{
    const int fd = ::open(NativePath(path).c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return false;
    }
    native = fd;
    return true;
}
} // namespace

bool FileHandle::Create(const std::u16string& path, int& error)
{
    Close();
    return Open(path, O_WRONLY | O_CREAT | O_TRUNC, native, error);
}

bool FileHandle::OpenRead(const std::u16string& path, int& error)
{
    Close();
    return Open(path, O_RDONLY, native, error);
}

bool FileHandle::Write(const void* data, size_t size, size_t& written, int& error)
{
    written = 0;
    const char* p = static_cast<const char*>(data);
    while (written < size) {
        ssize_t n = ::write(static_cast<int>(native), p + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

long long FileHandle::Read(void* data, size_t size)
{
    for (;;) {
        ssize_t n = ::read(static_cast<int>(native), data, size);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

void FileHandle::Close()
{
    if (native != kClosed)
        ::close(static_cast<int>(std::exchange(native, kClosed)));
}

} // namespace platform

#pragma once
// Files and folders. Paths are UTF-16 as the engine keeps them, with "\" or "/" between folders;
// they become native paths only here. Relative paths are resolved against the current directory.
// Error codes are the system's (errno here).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// "\" to the native separator, UTF-16 to the file system's encoding.
std::string NativePath(const std::u16string& path);

// Everything up to and including the last "\", "/" or ":"; empty when there is none.
std::u16string ExtractFilePath(const std::u16string& path);
// The part after ExtractFilePath.
std::u16string ExtractFileName(const std::u16string& path);

bool FileExists(const std::u16string& path);      // a file that is not a folder; links followed
bool DirectoryExists(const std::u16string& path); // links followed
bool PathExists(const std::u16string& path);      // anything, links followed
// One level; false with the error code when it fails.
bool CreateDirectory(const std::u16string& path, int& error);

// An open file, closed when the object goes.
class FileHandle
{
public:
    FileHandle() = default;
    ~FileHandle() { Close(); }
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Create or truncate for writing. On failure the handle stays closed and error is set.
    bool Create(const std::u16string& path, int& error);
    // Open an existing file for reading.
    bool OpenRead(const std::u16string& path, int& error);
    bool IsOpen() const { return native != kClosed; }
    // Writes all of data; written tells how much went out. False (with error) on a failed or short write.
    bool Write(const void* data, size_t size, size_t& written, int& error);
    // Reads up to size bytes; returns the count, 0 at end of file, -1 on error.
    long long Read(void* data, size_t size);
    void Close();

private:
    // The system's handle (a descriptor here); no open file has -1 on either system.
    static constexpr intptr_t kClosed = -1;
    intptr_t native = kClosed;
};

} // namespace platform

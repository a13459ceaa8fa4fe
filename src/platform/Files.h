#pragma once
// Files and folders. Paths are UTF-16 as the engine keeps them, with "\" or "/" between folders;
// they become native paths only here. Relative paths are resolved against the current directory.
// Error codes are the system's (errno here), or kRefusedTarget.
//
// The "Installed" functions and StagedFile work below the installation folder: a relative path is
// taken from the current folder (the installation, see EnterExecutableFolder), an absolute one
// must lie below ExecutableFolder(). They never follow a link below that folder, never read or
// write anything but a regular file, and never wait on a FIFO or a device.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The error of a path refused because it or a folder on its way is a link, it is something
// other than a regular file, or it lies outside the installation folder.
constexpr int kRefusedTarget = -1;
// The system's text for the error, or a sentence for kRefusedTarget.
std::u16string FileErrorText(int error);
// True for the errors of a name, or a folder on its way, that does not exist.
bool IsNotFound(int error);

// Makes the executable's folder the current folder, whatever it was at start. Before anything of
// the installation is read or written.
bool EnterExecutableFolder(int& error);

// A regular file below the installation folder, reached without a link.
bool InstalledFileExists(const std::u16string& path);
// One level below the installation folder, without following a link on the way.
bool CreateInstalledDirectory(const std::u16string& path, int& error);
// Removes a file below the installation folder (a link there goes, not what it points to).
bool RemoveInstalledFile(const std::u16string& path);
// The hidden files (names beginning with ".") whose names end with suffix, anywhere below the
// installation folder, as paths relative to it with "/" between folders; links are not followed.
std::vector<std::u16string> FindHiddenInstalledFiles(const std::u16string& suffix);

// Why Windows cannot hold a name of the path as written: a device name (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$; with or without an extension), a name that ends
// in a dot or a space, or a character it forbids (< > : " | ? * and control characters). Empty
// when it can. "\" and "/" separate names.
std::u16string WindowsNameProblem(std::u16string_view path);

// The hidden name a file is written under beside its target, unique to this process:
// ".<name>.<pid>.launcher-part".
std::u16string TemporaryName(const std::u16string& name);
// A name of that form of any process, or the older ".<name>.launcher-part".
bool IsTemporaryName(std::u16string_view name);
// Removes the launcher's own leftovers below the installation (the current folder): regular
// files whose names pass IsTemporaryName. Links are neither followed nor removed, and nothing
// else is touched. Only while no file of this process is being written. Returns how many went.
size_t RemoveTemporaryFiles();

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
    // Open for reading a regular file below the installation folder (see the top of this file).
    bool OpenInstalled(const std::u16string& path, int& error);
    // Open for appending a regular file below the installation folder, made (hidden, owner only)
    // when missing.
    bool AppendInstalled(const std::u16string& path, int& error);
    bool IsOpen() const { return native != kClosed; }
    // Writes all of data; written tells how much went out. False (with error) on a failed or short write.
    bool Write(const void* data, size_t size, size_t& written, int& error);
    // Reads up to size bytes; returns the count, 0 at end of file, -1 on error.
    long long Read(void* data, size_t size);
    // The file's length in bytes, -1 on error.
    long long Size() const;
    void Close();

private:
    // The system's handle (a descriptor here); no open file has -1 on either system.
    static constexpr intptr_t kClosed = -1;
    intptr_t native = kClosed;
    friend class StagedFile;
    friend class FileMapping;
};

// A file written under a temporary name beside its target, which it replaces only on Commit: a
// failed or abandoned write leaves the target as it was and no temporary file. Replacing by
// rename keeps the content of the target's other names (hard links). Below the installation folder.
// The temporary file is open for reading too, so that it may be mapped (FileMapping.h).
class StagedFile
{
public:
    StagedFile() = default;
    ~StagedFile() { Discard(); }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Refuses a target that is a link, not a regular file, or reached through a link, and one
    // that exists but may not be written (with the error writing it in place would give).
    bool Create(const std::u16string& target, int& error);
    bool IsOpen() const { return file.IsOpen(); }
    bool Write(const void* data, size_t size, size_t& written, int& error)
    {
        return file.Write(data, size, written, error);
    }
    // Puts the written file in place of the target. On failure the target stays and error is set.
    bool Commit(int& error);
    // Removes the temporary file; the target stays.
    void Discard();

private:
    FileHandle file;
    FileHandle folder; // the target's folder, as opened without links
    std::string tempName, targetName;
    friend class FileMapping;
};

} // namespace platform

/*
 * Opens, checks, writes and removes files through the Windows API. Functions for installed files
 * first pass their path through ResolveInstalled, which walks it folder by folder, and the ones
 * that open a file then do so with OpenRegular. StagedFile writes to a hidden temporary beside the
 * target, and Commit moves it into place. Relative installed paths start at the current folder, so
 * EnterExecutableFolder has to come before them when that is not yet the installation. Failures
 * come back as a Windows error code or kRefusedTarget.
 */
#include "../Files.h"

#include "../Process.h"
#include "Wide.h"

#include <utility>
#include <vector>
#include <windows.h>

namespace platform {

using win32::WidePath;

std::string NativePath(const std::u16string& path)
{
    std::u16string p = path;
    for (char16_t& c : p)
        if (c == u'/')
            c = u'\\';
    return ToUtf8(p);
}

namespace {

DWORD Attributes(const std::u16string& path)
{
    return ::GetFileAttributesW(WidePath(path).c_str());
}

HANDLE Handle(intptr_t native)
{
    return reinterpret_cast<HANDLE>(native);
}

// Has to be read straight after the failing call, because a later system call may replace the
// code.
int LastError()
{
    return static_cast<int>(::GetLastError());
}

} // namespace

bool FileExists(const std::u16string& path)
{
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::u16string& path)
{
    const DWORD a = Attributes(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass for a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::u16string& path)
{
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

// Windows tells a missing last name from a missing folder on the way to it; both count as not
// found.
bool IsNotFound(int error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool CreateDirectory(const std::u16string& path, int& error)
{
    if (::CreateDirectoryW(WidePath(path).c_str(), nullptr))
        return true;
    error = LastError();
    return false;
}

bool EnterExecutableFolder(int& error)
{
    if (::SetCurrentDirectoryW(WidePath(ExecutableFolder()).c_str()))
        return true;
    error = LastError();
    return false;
}

namespace {

// The "\\?\" form of an absolute path: the name reaches the file system as written, so that no
// name reaches a device (CON, NUL, COM1) and none loses a trailing dot or space on the way.
std::wstring Extended(const std::wstring& absolute)
{
    // This test comes first because the extended prefix itself starts with two backslashes and
    // would be taken for a network path.
    if (absolute.rfind(L"\\\\?\\", 0) == 0)
        return absolute;
    if (absolute.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

// The current folder (the installation), ending with "\\".
bool CurrentFolder(std::wstring& folder, int& error)
{
    std::wstring current(MAX_PATH, L'\0');
    DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
    // On success the count leaves out the terminator; when the buffer is too small it is the size
    // needed, terminator included. A 259-character path fits in the 260 of MAX_PATH, while one of
    // 300 gives 301 and a second call.
    if (n >= current.size()) {
        current.resize(n);
        n = ::GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data());
    }
    if (n == 0) {
        error = LastError();
        return false;
    }
    current.resize(n);
    folder = current.back() == L'\\' ? current : current + L'\\';
    return true;
}

// The full path of an installed file, checked on its way: a relative path is taken from the
// current folder, an absolute one must lie below the executable's folder; no folder below that
// may be a link (a reparse point: symbolic link or junction), and ".." is refused. Gives the
// folder that holds the last name and the full path.
bool ResolveInstalled(const std::u16string& path, std::wstring& folder, std::wstring& full, int& error)
{
    std::wstring rest = WidePath(path);
    std::wstring base;
    // One leading backslash does not make a path absolute: \data\a.txt is walked from the current
    // folder, its empty first name being skipped.
    const bool absolute = rest.size() >= 2 && (rest[1] == L':' || (rest[0] == L'\\' && rest[1] == L'\\'));
    if (absolute) {
        base = WidePath(ExecutableFolder());
        // The length is tested first so that the comparison never reads past the end of the
        // shorter path. Case is ignored.
        if (base.empty() || rest.size() < base.size() ||
            ::CompareStringOrdinal(rest.data(), static_cast<int>(base.size()), base.data(),
                                   static_cast<int>(base.size()), TRUE) != CSTR_EQUAL) {
            error = kRefusedTarget;
            return false;
        }
        // From here an absolute path is walked like a relative one, so the folders below the base
        // get the same checks.
        rest.erase(0, base.size());
    } else if (!CurrentFolder(base, error)) {
        return false;
    }
    folder = Extended(base);
    size_t start = 0;
    // Each round takes one name. For data\maps\a.pak the folder grows by data\, then by maps\, and
    // the last round joins a.pak to it.
    for (;;) {
        const size_t end = rest.find(L'\\', start);
        const std::wstring name = rest.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (end == std::wstring::npos) {
            // An empty path, or one ending with a separator, names no file.
            if (name.empty()) {
                error = ERROR_ACCESS_DENIED;
                return false;
            }
            // A colon could name a drive or an alternate stream of a file, as in a.txt:more, so it
            // is refused here and in the folder names.
            if (name == L"." || name == L".." || name.find(L':') != std::wstring::npos) {
                error = kRefusedTarget;
                return false;
            }
            // Whether the last name exists, or is a link, is left to the caller; new files and
            // folders must be able to pass.
            full = folder + name;
            return true;
        }
        start = end + 1;
        // Doubled separators and "." add nothing to the path. They are dropped because the
        // extended form is not tidied by the system.
        if (name.empty() || name == L".")
            continue;
        if (name == L".." || name.find(L':') != std::wstring::npos) {
            error = kRefusedTarget;
            return false;
        }
        folder += name;
        // Asks about the entry itself without following it, so a link shows up as a reparse point.
        const DWORD a = ::GetFileAttributesW(folder.c_str());
        if (a == INVALID_FILE_ATTRIBUTES) {
            error = LastError();
            return false;
        }
        // An ordinary file in the middle of a path is reported as a path that was not found.
        if ((a & FILE_ATTRIBUTE_REPARSE_POINT) || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
            error = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? kRefusedTarget : ERROR_PATH_NOT_FOUND;
            return false;
        }
        folder += L'\\';
    }
}

// Opens the name itself, never what a link there points to, and keeps it only when it is a
// regular file on disk.
HANDLE OpenRegular(const std::wstring& full, DWORD access, DWORD disposition, int& error)
{
    const HANDLE h = ::CreateFileW(full.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = LastError();
        return h;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The checks ask the open handle and not the path, so they speak of the very file that will be
    // used even if the name is replaced meanwhile.
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        error = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ACCESS_DENIED : kRefusedTarget;
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

} // namespace

bool InstalledFileExists(const std::u16string& path)
{
    std::wstring folder, full;
    int error = 0;
    if (!ResolveInstalled(path, folder, full, error))
        return false;
    const DWORD a = ::GetFileAttributesW(full.c_str());
    // A link at the last name counts as no file, in line with OpenRegular, which refuses it.
    return a != INVALID_FILE_ATTRIBUTES && !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// Makes one folder only; those above it must exist. A folder that is already there gives false
// with the system's code for it.
bool CreateInstalledDirectory(const std::u16string& path, int& error)
{
    std::u16string trimmed = path;
    // ResolveInstalled refuses a path that ends with a separator, while one is natural for a
    // folder.
    while (!trimmed.empty() && (trimmed.back() == u'/' || trimmed.back() == u'\\'))
        trimmed.pop_back();
    std::wstring folder, full;
    if (!ResolveInstalled(trimmed, folder, full, error))
        return false;
    if (::CreateDirectoryW(full.c_str(), nullptr))
        return true;
    error = LastError();
    return false;
}

// The source is left closed, so that only one object closes the handle.
FileHandle::FileHandle(FileHandle&& other) noexcept : native(std::exchange(other.native, kClosed)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this test a move onto itself would close the handle it is meant to keep.
    if (this != &other) {
        Close();
        native = std::exchange(other.native, kClosed);
    }
    return *this;
}

// Whatever was open is closed first, so after a failure the object is closed and does not still
// hold the earlier file.
bool FileHandle::OpenInstalled(const std::u16string& path, int& error)
{
    Close();
    std::wstring folder, full;
    if (!ResolveInstalled(path, folder, full, error))
        return false;
    const HANDLE h = OpenRegular(full, GENERIC_READ, OPEN_EXISTING, error);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    native = reinterpret_cast<intptr_t>(h);
    return true;
}

bool FileHandle::AppendInstalled(const std::u16string& path, int& error)
{
    Close();
    std::wstring folder, full;
    if (!ResolveInstalled(path, folder, full, error))
        return false;
    const HANDLE h = OpenRegular(full, GENERIC_WRITE, OPEN_ALWAYS, error);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER end{};
    // The position is moved to the end once; later writes continue from there. An empty or new
    // file starts at 0.
    if (!::SetFilePointerEx(h, end, nullptr, FILE_END)) {
        error = LastError();
        ::CloseHandle(h);
        return false;
    }
    ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_HIDDEN);
    native = reinterpret_cast<intptr_t>(h);
    return true;
}

// Read-only files are removed too: their attributes are reset first, since DeleteFileW refuses
// them otherwise. False also covers a path that was refused or a file that was not there.
bool RemoveInstalledFile(const std::u16string& path)
{
    std::wstring folder, full;
    int error = 0;
    if (!ResolveInstalled(path, folder, full, error))
        return false;
    ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(full.c_str()) != 0;
}

// Walks the current folder with a list of folders still to visit, not by recursion. The results
// are relative paths with forward slashes, in no promised order. A folder that cannot be listed is
// passed over.
std::vector<std::u16string> FindHiddenInstalledFiles(const std::u16string& suffix)
{
    const std::wstring tail = win32::Wide(suffix);
    std::vector<std::u16string> found;
    std::vector<std::wstring> folders{L""}; // relative to the installation, each ending with "\\"
    while (!folders.empty()) {
        const std::wstring prefix = std::move(folders.back());
        folders.pop_back();
        WIN32_FIND_DATAW data{};
        const HANDLE find = ::FindFirstFileW((prefix + L"*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            const std::wstring name = data.cFileName;
            // Skipping links keeps the walk inside the installation and out of endless circles.
            if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                folders.push_back(prefix + name + L"\\");
            else if (name[0] == L'.' && name.size() > tail.size() &&
                     name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
                std::wstring path = prefix + name;
                for (wchar_t& c : path)
                    if (c == L'\\')
                        c = L'/';
                found.push_back(win32::FromWide(path));
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    return found;
}

// Opens a new temporary for the target, which stays unchanged until Commit. A temporary from an
// earlier Create on the same object is dropped first.
bool StagedFile::Create(const std::u16string& target, int& error)
{
    Discard();
    std::wstring folderPath, full;
    if (!ResolveInstalled(target, folderPath, full, error))
        return false;
    const DWORD a = ::GetFileAttributesW(full.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) {
        if (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
            error = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? kRefusedTarget : ERROR_ACCESS_DENIED;
            return false;
        }
        // Opened for writing without changing it: a read-only target, or a program that is
        // running, is refused as writing it in place would be.
        const HANDLE probe = OpenRegular(full, GENERIC_WRITE, OPEN_EXISTING, error);
        if (probe == INVALID_HANDLE_VALUE)
            return false;
        ::CloseHandle(probe);
    } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = LastError();
        return false;
    }
    // A hidden name of this process's own, so that two launchers never share one; a leftover of
    // an earlier process with the same id is removed, never written through.
    const std::wstring leaf = full.substr(folderPath.size());
    // Being in the target's own folder, the temporary can be put in place by a rename; MoveFileExW
    // as called in Commit does not copy between volumes.
    const std::wstring temp = folderPath + win32::Wide(TemporaryName(win32::FromWide(leaf)));
    ::DeleteFileW(temp.c_str());
    // CREATE_NEW fails when the name is still taken, so an existing file is never opened here.
    // Others may read or delete the file but not write to it.
    const HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = LastError();
        return false;
    }
    file.native = reinterpret_cast<intptr_t>(h);
    // The full extended paths are kept, so a later change of the current folder does not affect
    // Commit or Discard.
    tempName = ToUtf8(win32::FromWide(temp));
    targetName = ToUtf8(win32::FromWide(full));
    return true;
}

// Works once for each Create: afterwards the file is closed, and a second call fails with
// ERROR_INVALID_HANDLE.
bool StagedFile::Commit(int& error)
{
    if (!file.IsOpen()) {
        error = ERROR_INVALID_HANDLE;
        return false;
    }
    file.Close();
    const std::wstring temp = win32::WideFromUtf8(tempName);
    const std::wstring target = win32::WideFromUtf8(targetName);
    // The placed file is an ordinary one, whatever the hidden temporary was.
    ::SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The code is saved before Discard, whose own system calls could replace it.
        error = LastError();
        Discard();
        return false;
    }
    // With the name forgotten, a later Discard has nothing to delete.
    tempName.clear();
    return true;
}

void StagedFile::Discard()
{
    // The handle goes first, because a deleted file keeps its name until its last handle is
    // closed.
    file.Close();
    if (!tempName.empty())
        ::DeleteFileW(win32::WideFromUtf8(tempName).c_str());
    tempName.clear();
}

namespace {

// Folders deeper than this are not looked into: no installed path comes near it.
constexpr int kMaxFolderDepth = 256;

// folder ends with "\\".
size_t RemoveTemporaryFilesIn(const std::wstring& folder, int depth)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    size_t removed = 0;
    // Subfolders are gathered and visited after the search is closed, so a deep tree does not hold
    // one open search handle for each level.
    std::vector<std::wstring> folders;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue; // a link or a junction is neither followed nor removed
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(name);
        else if (IsTemporaryName(win32::FromWide(name)) && ::DeleteFileW((folder + name).c_str()))
            ++removed;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // At the limit the files of this folder have already been handled; only its subfolders are
    // left out.
    if (depth >= kMaxFolderDepth)
        return removed;
    for (const std::wstring& name : folders)
        removed += RemoveTemporaryFilesIn(folder + name + L"\\", depth + 1);
    return removed;
}

} // namespace

size_t RemoveTemporaryFiles()
{
    std::wstring folder;
    int error = 0;
    // The extended form carries through the whole walk, so long paths and unusual names are
    // reached as well.
    return CurrentFolder(folder, error) ? RemoveTemporaryFilesIn(Extended(folder), 0) : 0;
}

// Takes any path, not just one in the installation, so folders on the way may be links.
bool FileHandle::Create(const std::u16string& path, int& error)
{
    Close();
    // Truncated only once it shows to be a regular file, and never through a last-name link.
    const HANDLE h = OpenRegular(WidePath(path), GENERIC_WRITE, OPEN_ALWAYS, error);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // A freshly opened file stands at position 0, so this cuts it to nothing.
    if (!::SetEndOfFile(h)) {
        error = LastError();
        ::CloseHandle(h);
        return false;
    }
    native = reinterpret_cast<intptr_t>(h);
    return true;
}

// Unlike OpenInstalled, this follows links and does not ask whether the result is a regular file.
bool FileHandle::OpenRead(const std::u16string& path, int& error)
{
    Close();
    const HANDLE h = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = LastError();
        return false;
    }
    native = reinterpret_cast<intptr_t>(h);
    return true;
}

// Writes everything or fails; written tells how many bytes went out in either case. A size of 0
// succeeds without a system call.
bool FileHandle::Write(const void* data, size_t size, size_t& written, int& error)
{
    written = 0;
    const char* p = static_cast<const char*>(data);
    while (written < size) {
        // WriteFile counts in 32 bits, so large data goes out in parts of at most 1 GiB: 2.5 GiB
        // takes parts of 1, 1 and 0.5.
        const DWORD part = size - written > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size - written);
        DWORD n = 0;
        if (!::WriteFile(Handle(native), p + written, part, &n, nullptr)) {
            error = LastError();
            return false;
        }
        // Success with no progress would repeat forever, so it is treated as a full disk.
        if (n == 0) {
            error = ERROR_DISK_FULL;
            return false;
        }
        written += n;
    }
    return true;
}

// Makes a single read and may give fewer bytes than asked, at most 1 GiB. The caller repeats until
// 0, the end; -1 is a failure.
long long FileHandle::Read(void* data, size_t size)
{
    const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD n = 0;
    // A pipe whose writer has closed reports an error, which here is simply the end of the data.
    if (!::ReadFile(Handle(native), data, part, &n, nullptr))
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return n;
}

long long FileHandle::Size() const
{
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(Handle(native), &size) ? static_cast<long long>(size.QuadPart) : -1;
}

void FileHandle::Close()
{
    // The member is marked closed as the handle is taken from it, so calling this again does
    // nothing.
    if (native != kClosed)
        ::CloseHandle(Handle(std::exchange(native, kClosed)));
}

} // namespace platform

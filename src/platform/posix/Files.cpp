/*
 * Carries out the file work with POSIX calls, on UTF-16 paths that may use either slash. The
 * functions for installed files go through OpenParentFolder, which walks to the parent folder
 * without following links below the installation and gives an open descriptor and a last name for
 * the *at calls. Relative installed paths and the two tree searches start at the current folder,
 * so EnterExecutableFolder has to succeed before them. StagedFile fills a temporary beside its
 * target, and Commit renames it over the target.
 */
#include "../Files.h"

#include "../Process.h"
#include "../Text.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

std::string NativePath(const std::u16string& path)
{
    // Both slashes are accepted: "data\maps\a.bin" and "data/maps/a.bin" give the same native
    // path. A name that itself holds a backslash cannot be reached this way.
    std::u16string p = path;
    for (char16_t& c : p)
        if (c == u'\\')
            c = u'/';
    return ToUtf8(p);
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
    // stat follows links, so a link to a file counts and a dangling one does not. Whatever is not
    // a folder passes, a device or a FIFO included.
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

bool IsNotFound(int error)
{
    // ENOTDIR counts too: in "a.txt/b" a file stands where a folder is needed, so nothing can
    // exist below it.
    return error == ENOENT || error == ENOTDIR;
}

bool CreateDirectory(const std::u16string& path, int& error)
{
    // Makes one level only. A missing parent gives ENOENT and a name already in use EEXIST, which
    // the caller must tell apart from real failures.
    if (::mkdir(NativePath(path).c_str(), 0755) == 0)
        return true;
    error = errno;
    return false;
}

// The source is left closed, so a descriptor has one owner and is closed once.
FileHandle::FileHandle(FileHandle&& other) noexcept : native(std::exchange(other.native, kClosed)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this check, moving a handle onto itself would close its own file.
    if (this != &other) {
        Close();
        native = std::exchange(other.native, kClosed);
    }
    return *this;
}

namespace {
bool Open(const std::u16string& path, int flags, intptr_t& native, int& error)
{
    // O_CLOEXEC keeps the descriptor from passing to programs started later. On failure native is
    // not touched, so a closed handle stays closed.
    const int fd = ::open(NativePath(path).c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno;
        return false;
    }
    native = fd;
    return true;
}
} // namespace

bool EnterExecutableFolder(int& error)
{
    if (::chdir(NativePath(ExecutableFolder()).c_str()) == 0)
        return true;
    error = errno;
    return false;
}

namespace {

// Why openat failed on a name: a link there is refused, anything else keeps its own error.
int OpenError(int folder, const char* name, int error)
{
    struct stat st;
    // With O_DIRECTORY and O_NOFOLLOW together a link can be reported as ENOTDIR instead of ELOOP,
    // so the name itself is looked at again.
    if (error == ELOOP || (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)))
        return kRefusedTarget;
    return error;
}

// Opens the folder that holds the path's last name, walking each folder below the installation
// without following a link, and gives that last name. Paths above the installation are the
// system's business: links there are followed.
bool OpenParentFolder(const std::u16string& path, intptr_t& folder, std::string& leaf, int& error)
{
    std::string native = NativePath(path);
    std::string root = ".";
    if (!native.empty() && native[0] == '/') {
        // An absolute path has to start with the executable's folder, which is then cut off. With
        // "/opt/game" as base, "/opt/game/data/a.bin" leaves "/data/a.bin"; the empty name before
        // its first slash is skipped in the loop.
        const std::string base = NativePath(ExecutableFolder());
        if (base.empty() || native.compare(0, base.size(), base) != 0) {
            error = kRefusedTarget;
            return false;
        }
        root = base;
        native.erase(0, base.size());
    }
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    size_t start = 0;
    for (;;) {
        // Each round opens one folder relative to the last and then closes that last one. For
        // "data/maps/a.bin" it opens "data", then "maps", and returns with "a.bin" as leaf.
        const size_t end = native.find('/', start);
        const std::string name = native.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) {
            // The last name must be an entry inside the folder. A path that is empty or ends in a
            // slash has none and gives EISDIR.
            if (name.empty() || name == "." || name == "..") {
                ::close(fd);
                error = name.empty() ? EISDIR : kRefusedTarget;
                return false;
            }
            // The caller now owns the descriptor and must close it; on failure nothing stays open
            // and folder keeps its value.
            folder = fd;
            leaf = name;
            return true;
        }
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        // ".." is refused rather than opened, since it could climb out of the installation.
        const int next =
            name == ".." ? -1 : ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            error = name == ".." ? kRefusedTarget : OpenError(fd, name.c_str(), errno);
            ::close(fd);
            return false;
        }
        ::close(fd);
        fd = next;
    }
}

// The regular file's descriptor, or -1 with the error; never blocks on a FIFO or a device.
int OpenInstalledFile(int folder, const std::string& name, int flags, int& error)
{
    // The mode 0600 matters only when O_CREAT makes the file; an existing file keeps its own.
    const int fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = OpenError(folder, name.c_str(), errno);
        return -1;
    }
    // Zeroed, so that after a failed fstat the type is neither regular nor folder and the error
    // becomes kRefusedTarget.
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : kRefusedTarget;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool InstalledFileExists(const std::u16string& path)
{
    std::string leaf;
    int error = 0;
    intptr_t fd = -1;
    if (!OpenParentFolder(path, fd, leaf, error))
        return false;
    struct stat st;
    const bool regular =
        ::fstatat(static_cast<int>(fd), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    ::close(static_cast<int>(fd));
    return regular;
}

bool CreateInstalledDirectory(const std::u16string& path, int& error)
{
    // Closing slashes would leave an empty last name, which OpenParentFolder turns down:
    // "data\maps\" becomes "data\maps".
    std::u16string trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == u'/' || trimmed.back() == u'\\'))
        trimmed.pop_back();
    intptr_t fd = -1;
    std::string leaf;
    if (!OpenParentFolder(trimmed, fd, leaf, error))
        return false;
    const bool made = ::mkdirat(static_cast<int>(fd), leaf.c_str(), 0755) == 0;
    // Taken before the close below, which may change errno.
    if (!made)
        error = errno;
    ::close(static_cast<int>(fd));
    return made;
}

bool FileHandle::OpenInstalled(const std::u16string& path, int& error)
{
    // The former file is closed first, so after a failure the handle is closed and not still on
    // the old file.
    Close();
    intptr_t folder = -1;
    std::string leaf;
    if (!OpenParentFolder(path, folder, leaf, error))
        return false;
    const int fd = OpenInstalledFile(static_cast<int>(folder), leaf, O_RDONLY, error);
    ::close(static_cast<int>(folder));
    if (fd < 0)
        return false;
    native = fd;
    return true;
}

bool FileHandle::AppendInstalled(const std::u16string& path, int& error)
{
    Close();
    intptr_t folder = -1;
    std::string leaf;
    if (!OpenParentFolder(path, folder, leaf, error))
        return false;
    // O_APPEND puts each write at the current end of the file, even when another process has added
    // to it meanwhile.
    const int fd = OpenInstalledFile(static_cast<int>(folder), leaf, O_WRONLY | O_CREAT | O_APPEND, error);
    ::close(static_cast<int>(folder));
    if (fd < 0)
        return false;
    native = fd;
    return true;
}

bool RemoveInstalledFile(const std::u16string& path)
{
    intptr_t folder = -1;
    std::string leaf;
    int error = 0;
    if (!OpenParentFolder(path, folder, leaf, error))
        return false;
    // Without AT_REMOVEDIR this does not remove folders, and a link is removed itself, not the
    // file it names.
    const bool removed = ::unlinkat(static_cast<int>(folder), leaf.c_str(), 0) == 0;
    ::close(static_cast<int>(folder));
    return removed;
}

namespace {

// Walks the open folder fd (closed here) and its subfolders, one open folder per level.
void FindHidden(int fd, const std::string& prefix, const std::string& tail, std::vector<std::u16string>& found)
{
    // On success the stream takes fd over and closedir closes it; only when this fails is fd
    // closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Most file systems give the type with the name: no stat for each file of a big game.
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            folder = S_ISDIR(st.st_mode);
        }
        if (folder) {
            // O_NOFOLLOW again, because the entry may have become a link since it was listed. A
            // folder that cannot be opened is passed over.
            const int sub = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                FindHidden(sub, prefix + name + "/", tail, found);
        } else if (name[0] == '.' && name.size() > tail.size() &&
                   name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
            // With the tail ".tmp", ".a.tmp" is found but a bare ".tmp" is not, as the name must
            // be longer than the tail. The result is relative to the starting folder, like
            // "data/maps/.a.tmp".
            found.push_back(FromUtf8(prefix + name));
        }
    }
    ::closedir(dir);
}

} // namespace

std::vector<std::u16string> FindHiddenInstalledFiles(const std::u16string& suffix)
{
    std::vector<std::u16string> found;
    const int root = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root >= 0)
        FindHidden(root, std::string(), ToUtf8(suffix), found);
    return found;
}

bool StagedFile::Create(const std::u16string& target, int& error)
{
    // Removes the temporary of an earlier Create that was not committed, before its names are
    // overwritten.
    Discard();
    folder.Close();
    if (!OpenParentFolder(target, folder.native, targetName, error))
        return false;
    const int dir = static_cast<int>(folder.native);
    // Used for a new target; an existing one passes its own mode on to the file that replaces it.
    mode_t mode = 0644;
    struct stat st;
    if (::fstatat(dir, targetName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = S_ISDIR(st.st_mode) ? EISDIR : kRefusedTarget;
            return false;
        }
        // Opened for writing without changing it: a target the player protected, or a program
        // that is running, is refused as writing it in place would be.
        const int probe = OpenInstalledFile(dir, targetName, O_WRONLY, error);
        if (probe < 0)
            return false;
        ::close(probe);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        error = errno;
        return false;
    }
    // A hidden name of this process's own, so that two launchers never share one; a leftover of
    // an earlier process with the same id (or a link someone placed there) is removed, never
    // written through.
    tempName = ToUtf8(TemporaryName(FromUtf8(targetName)));
    ::unlinkat(dir, tempName.c_str(), 0);
    // O_EXCL fails if the name has reappeared since the unlink. Reading is asked for as well
    // because FileMapping::MapWrite maps this descriptor shared for both reading and writing.
    const int fd = ::openat(dir, tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        // With no name kept, a later Discard cannot delete a file that this object did not make.
        tempName.clear();
        return false;
    }
    ::fchmod(fd, mode);
    file.native = fd;
    return true;
}

bool StagedFile::Commit(int& error)
{
    if (!file.IsOpen()) {
        error = EBADF;
        return false;
    }
    // The handle is marked closed before close is called, so that Discard, on the error path, does
    // not close the same number again.
    const int fd = static_cast<int>(std::exchange(file.native, FileHandle::kClosed));
    if (::close(fd) != 0 && errno != EINTR) {
        error = errno;
        Discard();
        return false;
    }
    const int dir = static_cast<int>(folder.native);
    // Both names are in one folder, so the rename replaces the target in one step: whoever opens
    // it gets the old file or the whole new one.
    if (::renameat(dir, tempName.c_str(), dir, targetName.c_str()) != 0) {
        error = errno;
        Discard();
        return false;
    }
    tempName.clear();
    folder.Close();
    return true;
}

void StagedFile::Discard()
{
    file.Close();
    // Done before folder closes, since the temporary's name is relative to it. After a Commit the
    // name is empty, so nothing is removed.
    if (!tempName.empty() && folder.IsOpen())
        ::unlinkat(static_cast<int>(folder.native), tempName.c_str(), 0);
    tempName.clear();
    folder.Close();
}

namespace {

// Folders deeper than this are not looked into: no installed path comes near it.
constexpr int kMaxFolderDepth = 256;

size_t RemoveTemporaryFilesIn(int folder, int depth)
{
    // closedir closes the descriptor it reads from, so the listing gets a duplicate; folder is
    // still needed for the subfolders and belongs to the caller.
    const int listed = ::dup(folder);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return 0;
    }
    size_t removed = 0;
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Only folders and names of our form are looked at closer: an installation may hold
        // hundreds of thousands of files.
        const bool ours = IsTemporaryName(FromUtf8(name));
        if (!ours && entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat st;
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Subfolders are noted and entered after closedir, so a deep tree holds one descriptor per
        // level and no open listing.
        if (S_ISDIR(st.st_mode))
            folders.push_back(name);
        else if (S_ISREG(st.st_mode) && ours && ::unlinkat(folder, name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    // The root is depth 0, so files at depth 256 are still removed, but folders there are not
    // entered.
    if (depth >= kMaxFolderDepth)
        return removed;
    for (const std::string& name : folders) {
        const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        removed += RemoveTemporaryFilesIn(sub, depth + 1);
        ::close(sub);
    }
    return removed;
}

} // namespace

size_t RemoveTemporaryFiles()
{
    const int root = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return 0;
    const size_t removed = RemoveTemporaryFilesIn(root, 0);
    ::close(root);
    return removed;
}

bool FileHandle::Create(const std::u16string& path, int& error)
{
    Close();
    // Truncated only once it shows to be a regular file, and never through a last-name link.
    if (!Open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, native, error)) {
        if (error == ELOOP)
            error = kRefusedTarget;
        return false;
    }
    struct stat st = {};
    if (::fstat(static_cast<int>(native), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::ftruncate(static_cast<int>(native), 0) != 0) {
        // st starts zeroed, so a failed fstat counts as not regular; errno is reported only when
        // ftruncate was what failed.
        error = S_ISREG(st.st_mode) ? errno : kRefusedTarget;
        Close();
        return false;
    }
    return true;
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
        // A write may take only part of the data, so the loop goes on from written. Zero sets no
        // errno and is reported as a full disk instead of being tried forever.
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
        // One read may give fewer bytes than asked: callers go on until 0, the end of the file, or
        // -1, an error.
        ssize_t n = ::read(static_cast<int>(native), data, size);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

long long FileHandle::Size() const
{
    struct stat st;
    return ::fstat(static_cast<int>(native), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

void FileHandle::Close()
{
    // native is reset before the close, so a second Close does nothing.
    if (native != kClosed)
        ::close(static_cast<int>(std::exchange(native, kClosed)));
}

} // namespace platform

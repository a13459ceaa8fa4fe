/*
 * Shows a whole file as memory, either for reading or for filling a staged file of a known length.
 * Both entry points drop the previous view, settle the length and hand over to Map. The view, its
 * size and the section handle change together, and Unmap brings them back to null, 0 and -1.
 */
#include "../FileMapping.h"

#include <limits>
#include <windows.h>

namespace platform {
namespace {

// The section and data are set only when both system calls succeed. On failure the size is 0 and
// nothing stays open.
bool Map(HANDLE file, uint64_t length, bool write, uint8_t*& data, size_t& size, intptr_t& section, int& error)
{
    if (length > std::numeric_limits<size_t>::max() / 2) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    size = static_cast<size_t>(length);
    // A mapping of no bytes cannot be made; an empty file is an empty view.
    if (size == 0)
        return true;
    // The length is passed in two halves: 5 GiB, 0x140000000, becomes 1 and 0x40000000.
    const HANDLE mapping = ::CreateFileMappingW(file, nullptr, write ? PAGE_READWRITE : PAGE_READONLY,
                                                static_cast<DWORD>(length >> 32), static_cast<DWORD>(length), nullptr);
    if (mapping == nullptr) {
        error = static_cast<int>(::GetLastError());
        size = 0;
        return false;
    }
    void* view = ::MapViewOfFile(mapping, write ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, size);
    if (view == nullptr) {
        error = static_cast<int>(::GetLastError());
        ::CloseHandle(mapping);
        size = 0;
        return false;
    }
    section = reinterpret_cast<intptr_t>(mapping);
    data = static_cast<uint8_t*>(view);
    return true;
}

} // namespace

bool FileMapping::MapRead(const FileHandle& file, int& error)
{
    Unmap();
    const HANDLE h = reinterpret_cast<HANDLE>(file.native);
    LARGE_INTEGER length;
    if (!::GetFileSizeEx(h, &length)) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    return Map(h, static_cast<uint64_t>(length.QuadPart), false, data, size, section, error);
}

bool FileMapping::MapWrite(StagedFile& file, uint64_t length, int& error)
{
    // Must come before the resize: Windows does not let a file be cut while a view of it is
    // mapped.
    Unmap();
    const HANDLE h = reinterpret_cast<HANDLE>(file.file.native);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(length);
    if (length > static_cast<uint64_t>(std::numeric_limits<LONGLONG>::max()) ||
        !::SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
        error = static_cast<int>(::GetLastError());
        return false;
    }
    // A writable section needs a handle with both read and write access, which is how
    // StagedFile::Create opens its file.
    return Map(h, length, true, data, size, section, error);
}

void FileMapping::Unmap()
{
    if (data != nullptr)
        ::UnmapViewOfFile(data);
    // An empty file has no section, so -1 marks that there is nothing to close. A repeated call
    // does nothing.
    if (section != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(section));
    data = nullptr;
    size = 0;
    section = -1;
}

} // namespace platform

#pragma once
// An open file's bytes in the address space. A mapping is backed by the file itself (the page
// cache), not by the process's private memory, so a file of any size that fits the address space
// costs a few pages of private memory to read or write through it. One thread at a time.
#include "Files.h"

#include <cstddef>
#include <cstdint>

namespace platform {

class FileMapping
{
public:
    FileMapping() = default;
    ~FileMapping() { Unmap(); }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // The whole file, read-only. An empty file gives an empty view. False with error when it
    // cannot be mapped, or is larger than the address space takes.
    bool MapRead(const FileHandle& file, int& error);
    // Sets the staged file's length to size and maps it for writing: what is written through
    // Data() reaches the file. Unmap before the staged file is committed.
    bool MapWrite(StagedFile& file, uint64_t size, int& error);
    void Unmap();

    const uint8_t* Data() const { return data; }
    uint8_t* WritableData() { return data; }
    size_t Size() const { return size; }

private:
    uint8_t* data = nullptr;
    size_t size = 0;
    intptr_t section = -1; // Windows: the mapping object; unused elsewhere
};

} // namespace platform

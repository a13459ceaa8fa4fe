/*
 * Tracks how much of the current entry's object has passed. Start picks the entry, Take counts its
 * bytes, and Next moves on after Complete; bytes beyond taken stay with the caller for the next
 * object.
 */
#include "ObjectCutter.h"

#include "file_utils.h"

#include <algorithm>

namespace {

// What the decoder takes for a stream header: "BZh" and a block size digit.
bool HeaderByteFits(int64_t position, char c)
{
    static constexpr char kMagic[] = "BZh";
    if (position < 3)
        return c == kMagic[position];
    return c >= '1' && c <= '9';
}

} // namespace

void ObjectCutter::Start(File* first)
{
    entry = first;
    cut = 0;
}

bool ObjectCutter::Cuttable() const
{
    return !entry->path.empty() && entry->size > 0;
}

ObjectCutter::Event ObjectCutter::Take(const char* data, size_t size, size_t& taken)
{
    const size_t wanted = static_cast<size_t>(entry->size - cut);
    taken = std::min(size, wanted);
    // Positions count from the object's start, so a header split between chunks is still checked:
    // with cut at 2, data[0] must be "h".
    for (size_t i = 0; cut + static_cast<int64_t>(i) < 4 && i < taken; ++i) {
        if (!HeaderByteFits(cut + static_cast<int64_t>(i), data[i])) {
            taken = 0;
            return Event::NotBzip2;
        }
    }
    cut += static_cast<int64_t>(taken);
    return cut == entry->size ? Event::Complete : Event::Taken;
}

void ObjectCutter::Next()
{
    cut = 0;
    // Entries of size 0 are skipped; the empty path ends the list.
    do
        ++entry;
    while (entry->size == 0 && !entry->path.empty());
}

/*
 * Keeps a list of strings behind one mutex, which each method holds until it returns; none calls
 * another, so the lock is never taken twice.
 */
#include "StringList.h"

#include "Exception.h"

namespace platform {

void TStringList::Assign(std::vector<std::u16string> strings)
{
    std::lock_guard lock(mutex);
    items = std::move(strings);
}

void TStringList::Clear()
{
    std::lock_guard lock(mutex);
    items.clear();
}

void TStringList::Add(std::u16string s)
{
    std::lock_guard lock(mutex);
    items.push_back(std::move(s));
}

int TStringList::Count() const
{
    std::lock_guard lock(mutex);
    return static_cast<int>(items.size());
}

std::u16string TStringList::Get(int n) const
{
    std::lock_guard lock(mutex);
    // Tested under the same lock as the read, so the list cannot shrink in between; a Count taken
    // earlier gives no such assurance.
    if (n < 0 || static_cast<size_t>(n) >= items.size())
        throw Exception("List index out of bounds (" + std::to_string(n) + ")");
    return items[static_cast<size_t>(n)];
}

std::u16string TStringList::Find(int n) const
{
    std::lock_guard lock(mutex);
    if (n < 0 || static_cast<size_t>(n) >= items.size())
        return {};
    return items[static_cast<size_t>(n)];
}

} // namespace platform

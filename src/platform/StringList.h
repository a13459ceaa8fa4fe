#pragma once
// The window's list of interface strings of the active language. The GUI thread replaces it
// whole on a language switch while the update thread reads entries, so every access takes the
// list's lock and a read returns a copy: a reader sees either the old or the new language,
// never a list half rebuilt.
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class TStringList
{
public:
    // Replaces the whole content at once.
    void Assign(std::vector<std::u16string> strings);
    void Clear();
    void Add(std::u16string s);
    int Count() const;
    // Entry n; throws platform::Exception "List index out of bounds (n)" outside 0..Count-1.
    std::u16string Get(int n) const;
    // Entry n, or empty outside 0..Count-1.
    std::u16string Find(int n) const;

private:
    mutable std::mutex mutex;
    std::vector<std::u16string> items;
};

} // namespace platform

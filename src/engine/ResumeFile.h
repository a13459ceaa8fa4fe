#pragma once
// What one run keeps of a big object's compressed bytes for the next run, beside the object's
// target under the hidden name ".<name>.launcher-resume": a header naming the object (its listed
// size, MD5 and codec) and the server's validator of the reply, then the bytes in the order they
// came. It never holds the whole object: the last byte is always asked for again, so a resumed
// request always has a range to ask for. Update thread.
#include "file_utils.h"
#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr char16_t kResumeSuffix[] = u".launcher-resume";

class ResumeFile
{
public:
    // Takes a chunk of kept bytes; returns how much it took (less stops the replay).
    using Receive = std::function<size_t(const char* data, size_t size)>;

    explicit ResumeFile(const File& entry);

    // The bytes an earlier run kept for this very object; 0 when there are none, and anything kept
    // that does not match the entry (or cannot be read) is removed.
    int64_t Load();
    int64_t Kept() const { return kept; }
    const std::string& Validator() const { return validator; }

    // Gives the loaded bytes to receive, then keeps the reply that continues them. False when
    // they could not all be read or receive refused some.
    bool Replay(const Receive& receive);
    // Drops what was kept and keeps a reply from its first byte, under this validator; with no
    // validator nothing is kept (the next run could not ask whether its object is still the same).
    void Restart(const std::string& validator);
    // Keeps a chunk of the reply, short of the object's last byte.
    void Append(const char* data, size_t size);
    // Removes the file; nothing more is kept.
    void Remove();

    // The resume file of a listed path.
    static std::u16string PathOf(const std::u16string& target);

private:
    std::string Header(const std::string& validatorText) const;

    const File& entry;
    const std::u16string path;
    platform::FileHandle file;
    std::string loaded; // bytes read past the header by Load
    std::string validator;
    int64_t kept = 0;
    bool keeping = false;
};

// Removes the resume files below the installation whose objects are not in list (the files this
// run fetches): an object no longer listed, or already in place, needs none.
void RemoveResumeFilesNotIn(const std::vector<File>& list);

#pragma once
// Cuts a reply body that carries listed objects back to back at the compressed sizes the list
// gives, as the body arrives, and looks at each object's first bytes the way the decoder would:
// a reply that is not bzip2 there is the server's text. Update thread.
#include <cstddef>
#include <cstdint>

struct File;

class ObjectCutter
{
public:
    enum class Event
    {
        Taken,    // all of the offered bytes belong to the current object
        Complete, // the current object ends within the offered bytes
        NotBzip2, // the current object does not begin like bzip2 data
    };

    // The next object is that of entry.
    void Start(File* entry);
    File* Entry() const { return entry; } // the end marker once the list is done
    bool Cuttable() const;                // a listed entry with a known size
    int64_t Cut() const { return cut; }   // bytes of the current object taken so far

    // How many of the bytes of data belong to the current object (from the first on).
    Event Take(const char* data, size_t size, size_t& taken);
    // After Complete: on to the next entry with a size.
    void Next();

private:
    File* entry = nullptr;
    int64_t cut = 0;
};

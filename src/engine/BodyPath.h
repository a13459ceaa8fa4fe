#pragma once
// A receive path other than the single pass, fed a reply body chunk by chunk by the transfer: the
// batch cutter (BatchCutter.h) and the block splitter (BlockSplitter.h). Each judges its files
// through the single pass and may hand the rest of the body back to it. Update thread, inside a
// request, in this order: Take for each chunk (Idle while none comes), then Finish.
#include <cstddef>

struct File;

class BodyPath
{
public:
    virtual ~BodyPath() = default;

    // A chunk of the body: size when it was handled, 0 to abort the request.
    virtual size_t Take(const char* data, size_t size) = 0;
    // While the reply pauses; false aborts the request (a message box said why).
    virtual bool Idle() { return true; }
    // After the body's last chunk, or after an aborted one: false when a box stopped the run.
    virtual bool Finish() = 0;
    // After Finish: the body ended exactly at the end of the object before expected.
    virtual bool EndedAt(const File* expected) const = 0;
    // The single pass has the rest of the body, and answers for it.
    virtual bool HandedBack() const = 0;
};

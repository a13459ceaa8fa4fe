#pragma once
// A batch reply, its listed objects back to back, cut at the listed sizes as it arrives: each
// complete object decodes, hashes and writes on a decoder thread (ObjectJob), and the update
// thread judges the objects in list order through the single pass, so the files, the message
// boxes and their order are the single pass's. Anything unclean in an object (its bytes, its
// output, its write) hands the body back to the single pass from that object's first byte, with
// the bytes of the objects after it: the single pass finds what it always found and says so. So
// does a body that ends inside an object, or goes on past the list's end. Update thread.
#include "BodyPath.h"
#include "ObjectJob.h"

#include <cstdint>
#include <deque>
#include <memory>

class DecodePool;
class SinglePass;

class BatchCutter : public BodyPath
{
public:
    // window: compressed bytes cut and not judged yet (the object being cut and those handed to
    // decoder threads); the update thread waits for the oldest object before it starts one that
    // would pass it. An object larger than the window alone is still taken whole.
    BatchCutter(SinglePass& single, DecodePool& pool, int64_t window);
    ~BatchCutter() override;

    size_t Take(const char* data, size_t size) override;
    bool Finish() override;
    bool EndedAt(const File* expected) const override;
    bool HandedBack() const override { return handedBack; }

private:
    enum class Settled
    {
        Next, // judged; on to the next object
        Stop, // the request stops: a message box said why
        Redo, // the single pass takes over from this object
    };

    bool StartJob(bool first);
    Settled SettleHead(std::unique_ptr<ObjectJob>& redo);
    Settled Settle(ObjectJob& done);
    bool SettleAll(std::unique_ptr<ObjectJob>& redo);
    size_t Resolve(Settled settled, std::unique_ptr<ObjectJob> redo, const char* data, size_t size, size_t pos);
    bool HandBack(std::unique_ptr<ObjectJob> from, const char* data, size_t size, size_t pos);
    int64_t HeadIn() const;
    void Drop();

    SinglePass& single;
    DecodePool& pool;
    const int64_t window;
    File* next;                                     // the entry whose object is cut next
    std::unique_ptr<ObjectJob> job;                 // the object being cut
    std::deque<std::unique_ptr<ObjectJob>> pending; // handed over, in list order
    int64_t inFlight = 0;                           // compressed bytes of job and pending
    int64_t lastSize = 0;                           // of the object judged last
    bool stopped = false;
    bool handedBack = false;
};

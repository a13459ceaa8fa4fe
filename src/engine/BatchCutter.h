#pragma once
// A batch reply, its listed objects back to back, cut at the listed sizes as it arrives: each
// complete object decodes, hashes and writes on a decoder thread, and the update thread judges the
// objects in list order through the single pass (its boxes, its commit). Anything unclean in an
// object (its bytes, its output, its write), and a body that ends inside an object or goes on past
// the list's end, hands the body back to the single pass from that object's first byte: it finds
// what it always found and says so. Update thread.
#include "BodyPath.h"

#include <cstdint>
#include <deque>
#include <memory>

class DecodePool;
class SinglePass;

class BatchCutter : public BodyPath
{
public:
    // window: compressed bytes cut and not judged yet; the update thread waits for the oldest object
    // before it starts one that would pass it. An object larger than the window is taken whole.
    BatchCutter(SinglePass& single, DecodePool& pool, int64_t window);
    ~BatchCutter() override;

    size_t Take(const char* data, size_t size) override;
    bool Finish() override;
    bool EndedAt(const File* expected) const override;
    bool HandedBack() const override { return handedBack; }

private:
    struct Job;
    enum class Judged
    {
        Next, // on to the next object
        Stop, // the request stops: a message box said why
        Redo, // the single pass takes over from the object at the head
    };

    Judged JudgeHead();
    Judged JudgeAll();
    size_t Unclean(Judged judged, const char* data, size_t size, size_t pos);
    bool HandBack(const char* data, size_t size, size_t pos);
    int64_t HeadIn() const;
    void Drop();

    SinglePass& single;
    DecodePool& pool;
    const int64_t window;
    File* next;                            // the entry whose object is cut next
    std::deque<std::unique_ptr<Job>> jobs; // not judged yet, in list order; the last may be filling
    int64_t inFlight = 0;                  // their compressed bytes
    int64_t lastSize = 0;                  // of the object judged last
    bool stopped = false;
    bool handedBack = false;
};

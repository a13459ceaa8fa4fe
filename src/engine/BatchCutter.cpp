#include "BatchCutter.h"

#include "DecodePool.h"
#include "Reporter.h"
#include "SinglePass.h"
#include "StatusTexts.h"

#include <algorithm>
#include <vector>

namespace {

// The next entry after entry whose object comes in a body: one with a size, or the end marker.
File* After(File* entry)
{
    do
        ++entry;
    while (entry->size == 0 && !entry->path.empty());
    return entry;
}

} // namespace

BatchCutter::BatchCutter(SinglePass& single, DecodePool& pool, int64_t window)
    : single(single), pool(pool), window(window), next(single.currentFile)
{
    // A repeated batch: the object the text reply came at makes its own output now.
    single.DiscardOutput();
}

BatchCutter::~BatchCutter()
{
    Drop();
}

void BatchCutter::Drop()
{
    for (const auto& handed : pending) // a job may still be running on a decoder thread
        pool.Wait(handed->ticket);
    pending.clear();
    job.reset();
    inFlight = 0;
}

size_t BatchCutter::Take(const char* data, size_t n)
{
    // The first object of a list opens its file at once, as the single pass does.
    const bool firstChunk = single.Received() == 0;
    size_t pos = 0;
    while (pos < n) {
        if (!job) {
            if (next->path.empty() || next->size <= 0) // data past the list's end
                return Resolve(Settled::Redo, nullptr, data, n, pos);
            while (!pending.empty() && inFlight + next->size > window) {
                std::unique_ptr<ObjectJob> redo;
                const Settled settled = SettleHead(redo);
                if (settled != Settled::Next)
                    return Resolve(settled, std::move(redo), data, n, pos);
            }
            if (!StartJob(firstChunk && pos == 0)) {
                stopped = true;
                return 0;
            }
            job->at = single.Received() + static_cast<int64_t>(pos);
        }
        const size_t taken = std::min(n - pos, static_cast<size_t>(job->entry->size) - job->bytes.size());
        job->bytes.append(data + pos, taken);
        pos += taken;
        if (job->bytes.size() == static_cast<size_t>(job->entry->size)) {
            ObjectJob* handed = job.get();
            pool.Submit(handed->ticket, [handed] { handed->Run(); });
            pending.push_back(std::move(job));
            next = After(next);
        }
    }
    // What has been decoded is judged now, so that boxes come as early as they can.
    while (!pending.empty() && pool.Done(pending.front()->ticket)) {
        std::unique_ptr<ObjectJob> redo;
        const Settled settled = SettleHead(redo);
        if (settled != Settled::Next)
            return Resolve(settled, std::move(redo), data, n, n);
    }
    single.Progress(n, HeadIn());
    return n;
}

bool BatchCutter::StartJob(bool first)
{
    std::unique_ptr<platform::StagedFile> target;
    std::u16string output = next->path;
    if (first) {
        target = std::make_unique<platform::StagedFile>();
        if (!single.OpenFirst(*target, output))
            return false;
    }
    job = std::make_unique<ObjectJob>(next, std::move(target), output);
    job->bytes.reserve(static_cast<size_t>(next->size));
    inFlight += next->size;
    return true;
}

// Judges the oldest object handed over, once decoded; a redo gives it back in redo.
BatchCutter::Settled BatchCutter::SettleHead(std::unique_ptr<ObjectJob>& redo)
{
    pool.Wait(pending.front()->ticket);
    std::unique_ptr<ObjectJob> done = std::move(pending.front());
    pending.pop_front();
    inFlight -= done->entry->size;
    const Settled settled = Settle(*done);
    if (settled == Settled::Redo)
        redo = std::move(done);
    if (settled != Settled::Next)
        return settled;
    lastSize = done->entry->size;
    // The next file's status comes once this one is done, after any box it brought.
    const File& head = *single.currentFile;
    if (!head.path.empty())
        single.Report()
            .Pending()
            .SetStatusText(StatusText(single.Report().LangString(4), head.path))
            .SetFilePosition(0)
            .SetFileMax(head.size);
    return settled;
}

// A decoded object, in list order: what the single pass would have shown at its end.
BatchCutter::Settled BatchCutter::Settle(ObjectJob& done)
{
    single.currentFile = done.entry;
    switch (done.outcome) {
    case ObjectJob::Outcome::Unsafe:
        SinglePass::RefuseUnsafePath(done.entry->path);
        return Settled::Stop;
    case ObjectJob::Outcome::CreateFailed:
        single.ShowCreateError(done.output, done.first ? single.Report().LangString(11) : u"", done.error);
        return Settled::Stop;
    case ObjectJob::Outcome::Redo:
        return Settled::Redo;
    case ObjectJob::Outcome::Decoded:
        break;
    }
    return single.PutInPlace(*done.file, done.digest) ? Settled::Next : Settled::Stop;
}

// Judges every object handed over; false on a stop. A redo gives its object back in redo.
bool BatchCutter::SettleAll(std::unique_ptr<ObjectJob>& redo)
{
    while (!pending.empty()) {
        const Settled settled = SettleHead(redo);
        if (settled == Settled::Stop)
            return false;
        if (settled == Settled::Redo)
            return true;
    }
    return true;
}

// A stop ends the request; a redo hands the body back to the single pass from the object in redo,
// or, without one (data past the list's end), once every object before is judged. Returns what
// Take returns.
size_t BatchCutter::Resolve(Settled settled, std::unique_ptr<ObjectJob> redo, const char* data, size_t n, size_t pos)
{
    if (settled == Settled::Redo && !redo && !SettleAll(redo))
        settled = Settled::Stop;
    if (settled == Settled::Stop) {
        Drop();
        stopped = true;
        return 0;
    }
    if (!HandBack(std::move(redo), data, n, pos))
        return 0;
    single.Progress(n, single.FileIn());
    return n;
}

// The single pass takes over where the object from (or, without one, the next to be cut) begins:
// the bytes of that object and of every one after it go through it, then the chunk from pos.
bool BatchCutter::HandBack(std::unique_ptr<ObjectJob> from, const char* data, size_t n, size_t pos)
{
    handedBack = true;
    std::vector<std::unique_ptr<ObjectJob>> again;
    if (from)
        again.push_back(std::move(from));
    for (auto& handed : pending) {
        pool.Wait(handed->ticket);
        again.push_back(std::move(handed));
    }
    pending.clear();
    if (job)
        again.push_back(std::move(job));
    inFlight = 0;
    for (auto& object : again)
        object->file.reset(); // their temporary files go before the single pass makes its own

    // One piece, so that a text reply or a decoder box shows the body from that object on.
    const int64_t chunkStart = single.Received();
    std::string rest;
    for (const auto& object : again)
        rest += object->bytes;
    if (data != nullptr)
        rest.append(data + pos, n - pos);
    bool ok = again.empty() ? single.ResumeAt(next, false, next->path)
                            : single.ResumeAt(again.front()->entry, again.front()->first, again.front()->output);
    single.SetReceived(again.empty() ? chunkStart + static_cast<int64_t>(pos) : again.front()->at);
    ok = ok && single.Decode(rest.data(), rest.size(), 0);
    if (ok)
        single.SetReceived(chunkStart);
    else if (!single.TextReply())
        stopped = true;
    return ok;
}

// Compressed bytes received of the file the status names.
int64_t BatchCutter::HeadIn() const
{
    const File* head = single.currentFile;
    if (head->path.empty())
        return lastSize;
    if (!pending.empty())
        return pending.front()->entry == head ? head->size : 0;
    return job && job->entry == head ? static_cast<int64_t>(job->bytes.size()) : 0;
}

bool BatchCutter::Finish()
{
    if (stopped)
        return false; // a box has told why; nothing more of this request is judged
    if (handedBack)
        return true;
    std::unique_ptr<ObjectJob> redo;
    if (!SettleAll(redo)) {
        Drop();
        return false;
    }
    if (!redo && job && !job->bytes.empty())
        redo = std::move(job); // the body ended inside an object: the single pass tells what it is
    if (redo && !HandBack(std::move(redo), nullptr, 0, 0))
        return false;
    single.Report().Pending().SetFilePosition(handedBack ? single.FileIn() : HeadIn());
    single.Report().Apply();
    return true;
}

bool BatchCutter::EndedAt(const File* expected) const
{
    if (handedBack)
        return single.EndedAt(expected);
    return single.currentFile == expected && !job && pending.empty();
}

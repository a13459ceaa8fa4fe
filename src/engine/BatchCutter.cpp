#include "BatchCutter.h"

#include "DecodePool.h"
#include "Manifest.h"
#include "Reporter.h"
#include "SinglePass.h"
#include "StatusTexts.h"

#include <algorithm>
#include <vector>

// One listed file's object: cut on the update thread, decoded, hashed and written to a temporary
// file on a decoder thread, which touches neither the window nor the list.
struct BatchCutter::Job
{
    enum class Outcome
    {
        Decoded,      // the stream ended exactly at the end of the bytes; digest holds its MD5
        Redo,         // anything else in decoding or writing
        Unsafe,       // the path leaves the installation: nothing was created
        CreateFailed, // error holds the code
    };

    Job(File* entry, bool first) : entry(entry), first(first), output(entry->path) {}

    File* const entry;
    const bool first; // the list's first: the single pass made its output, and showed its status
    std::u16string output;
    std::string bytes;
    int64_t at = 0; // body bytes received before its first one
    bool submitted = false;
    Outcome outcome = Outcome::Redo;
    Md5Value digest{};
    int error = 0;
    platform::StagedFile file;
    DecodePool::Ticket ticket;

    size_t Run(); // the bytes decoded
    bool Decode(int64_t& produced);
};

size_t BatchCutter::Job::Run()
{
    int64_t produced = 0;
    try {
        if (!first && !IsSafeRelativePath(entry->path))
            outcome = Outcome::Unsafe;
        else if (!first && !file.Create(output, error))
            outcome = Outcome::CreateFailed;
        else
            outcome = Decode(produced) ? Outcome::Decoded : Outcome::Redo;
    } catch (...) {
        outcome = Outcome::Redo; // the single pass meets the same trouble and says so
    }
    return static_cast<size_t>(produced);
}

bool BatchCutter::Job::Decode(int64_t& produced)
{
    const std::unique_ptr<Decoder> decoder = Describe(entry->codec).make();
    Md5Digest md5;
    if (!decoder->Start())
        return false;
    md5.Start();
    std::vector<char> buffer(kTransferBufferSize);
    decoder->Feed(bytes.data(), bytes.size());
    for (;;) {
        size_t k = 0, written = 0;
        const Decoder::Result result = decoder->Take(buffer.data(), buffer.size(), k);
        produced += static_cast<int64_t>(k);
        if ((result != Decoder::Result::Ok && result != Decoder::Result::StreamEnd) ||
            (entry->length >= 0 && produced > entry->length))
            return false;
        md5.Add(buffer.data(), k);
        if (!file.Write(buffer.data(), k, written, error))
            return false;
        // Bytes after the end mean the listed size is not this object's: the single pass decides
        // what they are.
        if (result == Decoder::Result::StreamEnd)
            return decoder->InputLeft() == 0 && md5.Finish(digest);
        if (decoder->InputLeft() == 0 && k == 0)
            return false; // the object stops short of its end
    }
}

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
    for (const auto& job : jobs) // a job may still be running on a decoder thread
        if (job->submitted)
            pool.Wait(job->ticket);
    jobs.clear();
    inFlight = 0;
}

size_t BatchCutter::Take(const char* data, size_t n)
{
    // The first object of a list opens its file at once, as the single pass does.
    const bool firstChunk = single.Received() == 0;
    for (size_t pos = 0; pos < n;) {
        if (jobs.empty() || jobs.back()->submitted) {
            if (next->path.empty() || next->size <= 0) { // data past the list's end
                const Judged judged = JudgeAll();
                return Unclean(judged == Judged::Stop ? judged : Judged::Redo, data, n, pos);
            }
            while (!jobs.empty() && inFlight + next->size > window)
                if (const Judged judged = JudgeHead(); judged != Judged::Next)
                    return Unclean(judged, data, n, pos);
            auto job = std::make_unique<Job>(next, firstChunk && pos == 0);
            if (job->first && !single.OpenFirst(job->file, job->output)) {
                stopped = true;
                return 0;
            }
            job->at = single.Received() + static_cast<int64_t>(pos);
            job->bytes.reserve(static_cast<size_t>(next->size));
            inFlight += next->size;
            jobs.push_back(std::move(job));
        }
        Job& job = *jobs.back();
        const size_t taken = std::min(n - pos, static_cast<size_t>(job.entry->size) - job.bytes.size());
        job.bytes.append(data + pos, taken);
        pos += taken;
        if (job.bytes.size() == static_cast<size_t>(job.entry->size)) {
            job.submitted = true;
            pool.Submit(job.ticket, [&job] { return job.Run(); });
            next = After(next);
        }
    }
    // What has been decoded is judged now, so that boxes come as early as they can.
    while (!jobs.empty() && jobs.front()->submitted && pool.Done(jobs.front()->ticket))
        if (const Judged judged = JudgeHead(); judged != Judged::Next)
            return Unclean(judged, data, n, n);
    single.Progress(n, HeadIn());
    return n;
}

// Judges the oldest object, once decoded: what the single pass would have shown at its end.
BatchCutter::Judged BatchCutter::JudgeHead()
{
    Job& done = *jobs.front();
    pool.Wait(done.ticket);
    single.currentFile = done.entry;
    switch (done.outcome) {
    case Job::Outcome::Unsafe:
        SinglePass::RefuseUnsafePath(done.entry->path);
        return Judged::Stop;
    case Job::Outcome::CreateFailed:
        single.ShowCreateError(done.output, done.first ? single.Report().LangString(11) : u"", done.error);
        return Judged::Stop;
    case Job::Outcome::Redo:
        return Judged::Redo;
    case Job::Outcome::Decoded:
        break;
    }
    if (!single.PutInPlace(done.file, done.digest))
        return Judged::Stop;
    inFlight -= done.entry->size;
    lastSize = done.entry->size;
    jobs.pop_front();
    // The next file's status comes once this one is done, after any box it brought.
    const File& head = *single.currentFile;
    if (!head.path.empty())
        single.Report()
            .Pending()
            .SetStatusText(StatusText(single.Report().LangString(4), head.path))
            .SetFilePosition(0)
            .SetFileMax(head.size);
    return Judged::Next;
}

// Judges every object cut whole, up to one that is not judged Next.
BatchCutter::Judged BatchCutter::JudgeAll()
{
    Judged judged = Judged::Next;
    while (judged == Judged::Next && !jobs.empty() && jobs.front()->submitted)
        judged = JudgeHead();
    return judged;
}

// After a head that was not judged Next: a stop ends the request, a redo hands the body back from
// the head (or, with no object left, from pos). Returns what Take returns.
size_t BatchCutter::Unclean(Judged judged, const char* data, size_t n, size_t pos)
{
    if (judged == Judged::Stop) {
        Drop();
        stopped = true;
        return 0;
    }
    if (!HandBack(data, n, pos))
        return 0;
    single.Progress(n, single.FileIn());
    return n;
}

// The single pass takes over where the head object begins (without one, where the next would): the
// bytes of every object cut go through it, then the chunk from pos, in one piece, so that a text
// reply or a decoder box shows the body from that object on.
bool BatchCutter::HandBack(const char* data, size_t n, size_t pos)
{
    handedBack = true;
    const int64_t chunkStart = single.Received();
    std::string rest;
    for (const auto& job : jobs) {
        if (job->submitted)
            pool.Wait(job->ticket);
        job->file.Discard(); // before the single pass makes its own
        rest += job->bytes;
    }
    if (data != nullptr)
        rest.append(data + pos, n - pos);
    const Job* head = jobs.empty() ? nullptr : jobs.front().get();
    bool ok = head ? single.ResumeAt(head->entry, head->first, head->output) : single.ResumeAt(next, false, next->path);
    single.SetReceived(head ? head->at : chunkStart + static_cast<int64_t>(pos));
    jobs.clear();
    inFlight = 0;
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
    if (jobs.empty() || jobs.front()->entry != head)
        return 0;
    return jobs.front()->submitted ? head->size : static_cast<int64_t>(jobs.front()->bytes.size());
}

bool BatchCutter::Finish()
{
    if (stopped)
        return false; // a box has told why; nothing more of this request is judged
    if (handedBack)
        return true;
    const Judged judged = JudgeAll();
    if (judged == Judged::Stop) {
        Drop();
        return false;
    }
    // A redo, or a body that ended inside an object: the single pass tells what it is.
    if (!jobs.empty() && !HandBack(nullptr, 0, 0))
        return false;
    single.Report().Pending().SetFilePosition(handedBack ? single.FileIn() : HeadIn());
    single.Report().Apply();
    return true;
}

bool BatchCutter::EndedAt(const File* expected) const
{
    if (handedBack)
        return single.EndedAt(expected);
    return single.currentFile == expected && jobs.empty();
}

// The cut path of FileReceiver: a body of objects back to back, cut at the listed sizes and decoded
// on decoder threads, judged on the update thread in list order.
#include "Receiver.h"

#include "BlockDecoder.h"
#include "DecodePool.h"
#include "ObjectJob.h"
#include "Reporter.h"
#include "StatusTexts.h"
#include "platform/Clock.h"
#include "platform/Text.h"

#include "platform/MessageBox.h"

#include <algorithm>
#include <vector>

void FileReceiver::SetDecoders(unsigned count, int64_t windowBytes)
{
    DropJobs();
    pool.reset();
    decoders = count == 0 ? platform::ProcessorCount() : count;
    window = windowBytes;
}

void FileReceiver::StartRequest(Body body)
{
    DropJobs();
    singlePass = false;
    const bool parallel = decoders > 1 && currentFile != nullptr && !currentFile->path.empty();
    cutting = parallel && body == Body::Objects;
    splitting = parallel && body == Body::OneObject && currentFile->size > 0;
    if (!cutting && !splitting)
        return;
    if (!pool)
        pool = std::make_unique<DecodePool>(decoders);
    cutter.Start(currentFile);
}

bool FileReceiver::FinishRequest()
{
    if (splitting && !singlePass && blocks)
        return FinishBlocks();
    if (!cutting || singlePass)
        return true;
    while (!pending.empty()) {
        const Settled settled = SettleHead();
        if (settled == Settled::Stop) {
            DropJobs();
            return false;
        }
        if (settled == Settled::Redo)
            return Redo(nullptr, 0, 0);
    }
    if (job && !job->bytes.empty()) {
        // The body ended inside an object: cut short, or the list gives more than the object's
        // size. The single pass tells which.
        redo = std::move(job);
        return Redo(nullptr, 0, 0);
    }
    return true;
}

// A body that ended before the listed size of its one object: complete when the stream ended
// with it, as the single pass would have found. Otherwise the object stays open for the caller.
bool FileReceiver::FinishBlocks()
{
    const auto out = [this](const char* decoded, size_t size) { return WriteOutput(decoded, size); };
    const BlockDecoder::State state = blocks->Finish(out);
    if (state == BlockDecoder::State::Stopped)
        return false;
    if (state == BlockDecoder::State::Damaged) {
        BlocksDamaged(u"");
        return false;
    }
    if (state == BlockDecoder::State::NoEnd)
        return true; // cut short: the caller finds the object unfinished
    blocks.reset();
    lastSize = blockIn;
    return FinishFile();
}

// A block that does not decode: the object is dropped with the single pass's box.
void FileReceiver::BlocksDamaged(const std::u16string& text)
{
    blocks.reset();
    file.Discard();
    platform::ShowMessage(text, u"BZ_Error: -4", platform::MsgIcon::None);
}

void FileReceiver::DropJobs()
{
    for (const auto& handed : pending) // a job may still be running on a decoder thread
        pool->Wait(handed->ticket);
    pending.clear();
    job.reset();
    redo.reset();
    inFlight = 0;
    blocks.reset();
}

size_t FileReceiver::CutFileData(const char* data, size_t n)
{
    // The first object of a list opens its file at once, as the single pass does.
    const bool firstChunk = received == 0;
    size_t pos = 0;
    while (pos < n) {
        if (!job) {
            if (!cutter.Cuttable())
                return LeaveCutting(data, n, pos, firstChunk && pos == 0);
            while (!pending.empty() && inFlight + cutter.Entry()->size > window) {
                const Settled settled = SettleHead();
                if (settled != Settled::Next)
                    return Resolve(settled, data, n, pos);
            }
            if (!NewJob(firstChunk && pos == 0))
                return 0;
        }
        size_t taken = 0;
        const ObjectCutter::Event event = cutter.Take(data + pos, n - pos, taken, job->bytes);
        pos += taken;
        if (event == ObjectCutter::Event::NotBzip2)
            return TextReply(data, n, pos);
        if (event == ObjectCutter::Event::Complete)
            HandOver();
    }
    // What has been decoded is judged now, so that boxes come as early as they can.
    while (!pending.empty() && pool->Done(pending.front()->ticket)) {
        const Settled settled = SettleHead();
        if (settled != Settled::Next)
            return Resolve(settled, data, n, n);
    }
    return Accept(n);
}

bool FileReceiver::NewJob(bool first)
{
    File* entry = cutter.Entry();
    std::unique_ptr<platform::StagedFile> target;
    std::u16string output = entry->path;
    if (first) {
        target = std::make_unique<platform::StagedFile>();
        if (!OpenFirst(*target, output))
            return false;
    }
    job = std::make_unique<ObjectJob>(entry, first, std::move(target), output);
    job->bytes.reserve(static_cast<size_t>(std::min<int64_t>(entry->size, 1 << 20))); // the list may claim more
    inFlight += entry->size;
    return true;
}

void FileReceiver::HandOver()
{
    lastSize = static_cast<int64_t>(job->bytes.size());
    ObjectJob* handed = job.get();
    pool->Submit(handed->ticket, [handed] { handed->Run(); });
    pending.push_back(std::move(job));
    cutter.Next();
    const File& next = *cutter.Entry();
    if (!next.path.empty())
        report.Pending().SetStatusText(StatusText(report.LangString(4), next.path)).SetFilePosition(0).SetFileMax(next.size);
}

FileReceiver::Settled FileReceiver::SettleHead()
{
    pool->Wait(pending.front()->ticket);
    std::unique_ptr<ObjectJob> done = std::move(pending.front());
    pending.pop_front();
    inFlight -= done->entry->size;
    const Settled settled = Settle(*done);
    if (settled == Settled::Redo)
        redo = std::move(done);
    return settled;
}

size_t FileReceiver::Resolve(Settled settled, const char* data, size_t n, size_t pos)
{
    if (settled == Settled::Stop) {
        DropJobs();
        return 0;
    }
    return Redo(data, n, pos) ? Accept(n) : 0;
}

// The single pass takes over from the object in redo: its bytes, those of every later object and
// the rest of the chunk go through it, and so does the rest of the request.
bool FileReceiver::Redo(const char* data, size_t n, size_t pos)
{
    singlePass = true;
    std::vector<std::unique_ptr<ObjectJob>> again;
    again.push_back(std::move(redo));
    for (auto& handed : pending) {
        pool->Wait(handed->ticket);
        again.push_back(std::move(handed));
    }
    pending.clear();
    if (job)
        again.push_back(std::move(job));
    inFlight = 0;
    for (auto& object : again)
        object->file.reset(); // their temporary files go before the single pass makes its own

    bool ok = OpenForSinglePass(again.front()->entry, again.front()->first);
    for (size_t i = 0; ok && i < again.size(); ++i) {
        ok = Decode(again[i]->bytes.data(), again[i]->bytes.size(), 0);
        again[i].reset();
    }
    return ok && (data == nullptr || Decode(data, n, pos));
}

// The state the single pass has at the start of entry's object.
bool FileReceiver::OpenForSinglePass(File* entry, bool first)
{
    currentFile = entry;
    file.Discard();
    if (entry->path.empty()) {
        stream.End(); // after the last object: anything more meets the ended stream
        return true;
    }
    if (first)
        return OpenFirstOutput();
    if (RefuseUnsafePath(entry->path) || !CreateOutput(file, entry->path, u""))
        return false;
    StartObject();
    return true;
}

// A chunk that goes on past the list's end, or an entry whose size the list does not give.
size_t FileReceiver::LeaveCutting(const char* data, size_t n, size_t pos, bool first)
{
    while (!pending.empty()) {
        const Settled settled = SettleHead();
        if (settled != Settled::Next)
            return Resolve(settled, data, n, pos);
    }
    singlePass = true;
    if (!OpenForSinglePass(cutter.Entry(), first) || !Decode(data, n, pos))
        return 0;
    return Accept(n);
}

// The server's text where an object should begin: every object before it is judged first, as the
// single pass would have done, and the text is kept for the caller.
size_t FileReceiver::TextReply(const char* data, size_t n, size_t pos)
{
    while (!pending.empty()) {
        const Settled settled = SettleHead();
        if (settled != Settled::Next)
            return Resolve(settled, data, n, pos);
    }
    currentFile = cutter.Entry();
    job.reset();
    inFlight = 0;
    lastBzResult = Bzip2Stream::Result::NotBzip2;
    serverMessage = platform::FromAnsi(std::string_view(data, n));
    received += static_cast<int64_t>(pos);
    return 0;
}

size_t FileReceiver::Accept(size_t n)
{
    received += static_cast<int64_t>(n);
    int64_t fileIn = stream.TotalIn();
    if (cutting && !singlePass)
        fileIn = cutter.Cut() == 0 && cutter.Entry()->path.empty() ? lastSize : cutter.Cut();
    else if (splitting && !singlePass)
        fileIn = blocks ? blockIn : currentFile->path.empty() ? lastSize : 0;
    report.TransferProgress(received, toFetch, fileIn);
    return n;
}

// One big object, split into its blocks as it arrives; its decoded bytes go through the single
// pass's output in order, so the checks on them and the boxes are the same.
size_t FileReceiver::SplitFileData(const char* data, size_t n)
{
    if (received == 0 && !OpenFirstOutput())
        return 0;
    if (!blocks) {
        size_t taken = 0;
        std::string header;
        ObjectCutter probe;
        probe.Start(currentFile);
        if (n < 4 || probe.Take(data, 4, taken, header) == ObjectCutter::Event::NotBzip2) {
            // Not a stream that can be split from here (the server's text, say): the single pass
            // has all of it.
            singlePass = true;
            return Decode(data, n, 0) ? Accept(n) : 0;
        }
        blocks = std::make_unique<BlockDecoder>(*pool, window);
        blockIn = 0;
    }
    const size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), currentFile->size - blockIn));
    const auto out = [this](const char* decoded, size_t size) { return WriteOutput(decoded, size); };
    BlockDecoder::State state = blocks->Add(data, take, out);
    blockIn += static_cast<int64_t>(take);
    if (state == BlockDecoder::State::Going && blockIn == currentFile->size)
        state = blocks->Finish(out);
    if (state == BlockDecoder::State::Stopped)
        return 0;
    if (state == BlockDecoder::State::NoEnd) {
        // The object goes on past its listed size: refused without a box, as the single pass does.
        blocks.reset();
        file.Discard();
        return 0;
    }
    if (state == BlockDecoder::State::Damaged) {
        BlocksDamaged(platform::FromAnsi(std::string_view(data, n)));
        return 0;
    }
    if (blockIn == currentFile->size) {
        blocks.reset();
        lastSize = blockIn;
        if (!FinishFile())
            return 0;
        // What follows the object belongs to the next one, as in the single pass.
        singlePass = take < n;
        if (singlePass && !Decode(data, n, take))
            return 0;
    }
    return Accept(n);
}

bool FileReceiver::WhileWaiting()
{
    if (!splitting || singlePass || !blocks)
        return true;
    const auto out = [this](const char* decoded, size_t size) { return WriteOutput(decoded, size); };
    const BlockDecoder::State state = blocks->Flush(out);
    if (state == BlockDecoder::State::Going)
        return true;
    if (state == BlockDecoder::State::Damaged) {
        BlocksDamaged(u"");
    }
    return false;
}

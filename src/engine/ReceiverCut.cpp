// The cut path of FileReceiver: a body of objects back to back, cut at the listed sizes and decoded
// on decoder threads, judged on the update thread in list order.
#include "Receiver.h"

#include "Assert.h"
#include "BlockDecoder.h"
#include "DecodePool.h"
#include "ObjectJob.h"
#include "Reporter.h"
#include "StatusTexts.h"
#include "platform/Clock.h"
#include "platform/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char kUnit[] = "Units\\DownloaderThread";

} // namespace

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
    stopped = false;
    const bool parallel = decoders > 1 && currentFile != nullptr && !currentFile->path.empty();
    cutting = parallel && body == Body::Objects;
    splitting = parallel && body == Body::OneObject && currentFile->size > 0;
    if (!cutting && !splitting)
        return;
    // A repeated batch: the object the text reply came at makes its own output now.
    if (cutting)
        file.Discard();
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
    if (stopped)
        return false; // a box has told why; nothing more of this request is judged
    while (!pending.empty()) {
        const Settled settled = SettleHead();
        if (settled == Settled::Stop) {
            DropJobs();
            return false;
        }
        if (settled == Settled::Redo)
            return Redo(nullptr, 0, 0);
    }
    if (job && !job->spans.empty()) {
        // The body ended inside an object: cut short, or the list gives more than the object's
        // size. The single pass tells which.
        redo = std::move(job);
        return Redo(nullptr, 0, 0);
    }
    if (!headOpen && !OpenAfterBatch())
        return false;
    report.Pending().SetFilePosition(HeadIn());
    report.Apply();
    return true;
}

// The body's last object was judged: the single pass has opened the output of the next file
// already, before the next request, and a file that cannot be created stops the run here.
bool FileReceiver::OpenAfterBatch()
{
    const File& next = *currentFile;
    if (!next.path.empty()) {
        if (RefuseUnsafePath(next.path) || !CreateOutput(file, next.path, u""))
            return false;
        StartObject();
    }
    ShowHead();
    return true;
}

// A body that ended before the listed size of its one object: complete when the stream ended
// with it, as the single pass would have found. Otherwise the object stays open for the caller.
bool FileReceiver::FinishBlocks()
{
    const BlockDecoder::Output out = BlockOutput();
    const BlockDecoder::State state = blocks->Finish(out);
    if (state != BlockDecoder::State::Going)
        return ReplayBlocks(state);
    DropBlocks();
    lastSize = blockIn;
    return FinishFile();
}

// Decoded bytes of the blocks, written in the pieces the single pass writes at most. Output that
// passes the listed length is left to the single pass, which refuses it in the chunk it always did.
BlockDecoder::Output FileReceiver::BlockOutput()
{
    return [this](const char* data, size_t size) {
        if (currentFile->length >= 0 && produced + static_cast<int64_t>(size) > currentFile->length) {
            replayBlocks = true;
            return false;
        }
        return WriteDecoded(data, size);
    };
}

bool FileReceiver::WriteDecoded(const char* data, size_t size)
{
    for (size_t at = 0; at < size; at += kTransferBufferSize)
        if (!WriteOutput(data + at, std::min(kTransferBufferSize, size - at)))
            return false;
    return true;
}

void FileReceiver::DropBlocks()
{
    blocks.reset();
    blockChunks.clear();
    replayBlocks = false;
}

// Drops the chunks that hold nothing of the blocks not written yet.
void FileReceiver::TrimBlockChunks()
{
    const int64_t firstByte = blockBase + blocks->Unwritten() / 8;
    while (!blockChunks.empty() &&
           blockChunks.front().start + static_cast<int64_t>(blockChunks.front().bytes.size()) <= firstByte)
        blockChunks.pop_front();
}

// Anything but a clean decode of the blocks (a damaged one, no end where the listed size ends,
// output past the listed length): the single pass takes the object over from its first block not
// written yet, on the chunks it came in, so that it finds what it always found, in the chunk it
// always found it in, and goes on with the rest of the request. A primer brings a new decoder to
// that block. False when the request stops (a box told why, unless the object went on past its
// listed size). A write that failed has shown its box already: the object is dropped.
bool FileReceiver::ReplayBlocks(BlockDecoder::State state)
{
    if (state == BlockDecoder::State::Stopped && !replayBlocks) {
        DropBlocks(); // the output refused, and a box said why
        return false;
    }
    produced -= blocks->HeadGiven();
    TrimBlockChunks();
    const int64_t bit = blocks->Unwritten();
    const std::deque<BodyChunk> chunks = std::move(blockChunks);
    // The chunk holding that bit is kept unless none came yet (the stream header ended a chunk).
    const char byte =
        chunks.empty() ? '\0' : chunks.front().bytes[static_cast<size_t>(blockBase + bit / 8 - chunks.front().start)];
    const std::string primer = Bzip2Primer(blocks->Level(), bit, byte, blocks->Combined());
    DropBlocks();
    singlePass = true;
    UNIT_ASSERT(stream.Start(), kUnit, __LINE__);
    std::string scratch(kTransferBufferSize, '\0');
    stream.SetInput(primer.data(), primer.size());
    size_t made = 0;
    do // the primer's own block decodes to bytes of no file
        UNIT_ASSERT(stream.Decode(scratch.data(), scratch.size(), made) == Bzip2Stream::Result::Ok, kUnit, __LINE__);
    while (made != 0 || stream.InputLeft() != 0);
    const int64_t from = bit / 8 + (bit % 8 != 0 ? 1 : 0);
    stream.CountFrom(from);

    for (const BodyChunk& c : chunks) {
        const int64_t skip = std::max<int64_t>(0, blockBase + from - c.start);
        if (Decode(c.bytes.data(), c.bytes.size(), static_cast<size_t>(skip)))
            continue;
        if (!NotBzip2())
            StopBefore(c.start, c.before);
        return false;
    }
    return true;
}

void FileReceiver::DropJobs()
{
    for (const auto& handed : pending) // a job may still be running on a decoder thread
        pool->Wait(handed->ticket);
    pending.clear();
    job.reset();
    redo.reset();
    chunk.reset();
    lastEnd.reset();
    inFlight = 0;
    DropBlocks();
}

size_t FileReceiver::CutFileData(const char* data, size_t n)
{
    // The first object of a list opens its file at once, as the single pass does.
    const bool firstChunk = received == 0;
    chunk.reset(); // copied once an object takes bytes of it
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
            if (!NewJob(firstChunk && pos == 0)) {
                stopped = true;
                return 0;
            }
            job->at = received + static_cast<int64_t>(pos);
        }
        size_t taken = 0;
        const ObjectCutter::Event event = cutter.Take(data + pos, n - pos, taken);
        if (event == ObjectCutter::Event::NotBzip2)
            return TextReply(data, n, pos);
        if (!chunk)
            chunk =
                std::make_shared<const BodyChunk>(BodyChunk{std::string(data, n), received, report.Pending().Bars()});
        job->spans.push_back({chunk, pos, taken});
        pos += taken;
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
    inFlight += entry->size;
    return true;
}

void FileReceiver::HandOver()
{
    ObjectJob* handed = job.get();
    pool->Submit(handed->ticket, [handed] { handed->Run(); });
    pending.push_back(std::move(job));
    cutter.Next();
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
    if (settled == Settled::Next) {
        // The next file's status comes once this one is done, after any box it brought.
        lastSize = done->entry->size;
        lastAt = done->at;
        lastEnd = done->spans.empty() ? nullptr : done->spans.back().chunk;
        headOpen = false;
        OpenHead();
    }
    return settled;
}

// The object of the file the status names (the oldest not judged yet), when it has begun.
const ObjectJob* FileReceiver::Head() const
{
    if (!pending.empty())
        return pending.front()->entry == currentFile ? pending.front().get() : nullptr;
    return job && job->entry == currentFile ? job.get() : nullptr;
}

// The single pass names a file in the status once it has opened its output, at the end of the
// object before, and says nothing of it when that fails but the box. Here the output is opened by
// the file's job, or here when its object is still arriving (a failure waits for its turn to be
// judged): until that is done, the status and the file bar stay with the file before.
void FileReceiver::OpenHead()
{
    if (headOpen)
        return;
    if (!currentFile->path.empty()) {
        if (job && job->entry == currentFile && pending.empty() && !job->openTried && !job->first)
            job->Open();
        const ObjectJob* head = Head();
        if (head == nullptr || !head->opened.load(std::memory_order_acquire))
            return;
    }
    ShowHead();
}

void FileReceiver::ShowHead()
{
    headOpen = true;
    const File& next = *currentFile;
    if (!next.path.empty())
        report.Pending()
            .SetStatusText(StatusText(report.LangString(4), next.path))
            .SetFilePosition(0)
            .SetFileMax(next.size);
}

// Compressed bytes received of the file the status names.
int64_t FileReceiver::HeadIn() const
{
    if (!headOpen || currentFile->path.empty())
        return lastSize;
    const ObjectJob* head = Head();
    if (head == nullptr)
        return 0;
    return head == job.get() ? cutter.Cut() : head->entry->size;
}

size_t FileReceiver::Resolve(Settled settled, const char* data, size_t n, size_t pos)
{
    if (settled == Settled::Stop) {
        DropJobs();
        stopped = true;
        return 0;
    }
    return Redo(data, n, pos) ? Accept(n) : 0;
}

// The single pass takes over from the object in redo: the chunks from the one that object began
// in go through it as they came, and so does the rest of the request.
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

    struct Replay
    {
        const char* data;
        size_t size, start;
        int64_t at;             // received before it
        const BodyChunk* chunk; // unless it is the chunk being received
    };
    std::vector<Replay> chunks;
    for (const auto& object : again)
        for (const ObjectSpan& span : object->spans)
            if (chunks.empty() || chunks.back().data != span.chunk->bytes.data())
                chunks.push_back({span.chunk->bytes.data(), span.chunk->bytes.size(), chunks.empty() ? span.offset : 0,
                                  span.chunk->start, span.chunk.get()});
    if (data != nullptr && (!chunk || chunks.empty() || chunks.back().data != chunk->bytes.data()))
        chunks.push_back({data, n, pos, received, nullptr});

    const ObjectJob& from = *again.front();
    bool ok = true;
    if (from.first) {
        // Its output was opened, and its status shown, when its first bytes came.
        currentFile = from.entry;
        file.Discard();
        ok = CreateOutput(file, from.output, report.LangString(11));
        if (ok)
            StartObject();
    } else {
        ok = OpenForSinglePass(from.entry, false);
    }
    if (!ok)
        StopInChunkOf(lastEnd.get(), lastAt); // where the object before ended
    const int64_t receivedNow = received;
    for (size_t i = 0; ok && i < chunks.size(); ++i) {
        const Replay& replay = chunks[i];
        received = replay.at; // a text reply counts the bytes before it within its chunk
        ok = Decode(replay.data, replay.size, replay.start);
        if (!ok && i == 0 && !NotBzip2())
            StopInChunkOf(replay.chunk, from.at); // later chunks set the bars below
        // The chunk being received shows its bars when it is accepted.
        if (ok && (data == nullptr || i + 1 < chunks.size()))
            report.TransferProgress(replay.at + static_cast<int64_t>(replay.size), toFetch, stream.TotalIn());
    }
    if (ok)
        received = receivedNow;
    return ok;
}

// The state the single pass has at the start of entry's object.
bool FileReceiver::OpenForSinglePass(File* entry, bool first)
{
    currentFile = entry;
    file.Discard();
    if (entry->path.empty()) {
        stream.End(); // after the last object: anything more meets the ended stream
        headOpen = true;
        return true;
    }
    if (first)
        return OpenFirstOutput();
    if (RefuseUnsafePath(entry->path) || !CreateOutput(file, entry->path, u""))
        return false;
    StartObject();
    if (!headOpen)
        ShowHead();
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
    // The single pass's file bar had followed the object judged last to its end.
    report.Pending().SetFilePosition(HeadIn());
    singlePass = true;
    if (!OpenForSinglePass(cutter.Entry(), first) || !Decode(data, n, pos))
        return 0;
    return Accept(n);
}

// The server's text where an object should begin: every object before it is judged first, then
// the single pass opens that object's output, as it would have at the end of the one before, and
// finds the text itself.
size_t FileReceiver::TextReply(const char* data, size_t n, size_t pos)
{
    while (!pending.empty()) {
        const Settled settled = SettleHead();
        if (settled != Settled::Next)
            return Resolve(settled, data, n, pos);
    }
    redo = std::move(job);
    return Redo(data, n, pos) ? Accept(n) : 0;
}

size_t FileReceiver::Accept(size_t n)
{
    received += static_cast<int64_t>(n);
    int64_t fileIn = stream.TotalIn();
    if (cutting && !singlePass) {
        OpenHead();
        fileIn = HeadIn();
    } else if (splitting && !singlePass) {
        fileIn = blocks ? blockIn : currentFile->path.empty() ? lastSize : 0;
    }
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
        ObjectCutter probe;
        probe.Start(currentFile);
        if (n < 4 || probe.Take(data, 4, taken) == ObjectCutter::Event::NotBzip2) {
            // Not a stream that can be split from here (the server's text, say): the single pass
            // has all of it.
            singlePass = true;
            return Decode(data, n, 0) ? Accept(n) : 0;
        }
        blocks = std::make_unique<BlockDecoder>(*pool, window);
        blockIn = 0;
        blockBase = received;
        blockChunks.clear();
    }
    blockChunks.push_back({std::string(data, n), received, report.Pending().Bars()});
    const size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), currentFile->size - blockIn));
    const BlockDecoder::Output out = BlockOutput();
    BlockDecoder::State state = blocks->Add(data, take, out);
    blockIn += static_cast<int64_t>(take);
    if (state == BlockDecoder::State::Going && blockIn == currentFile->size)
        state = blocks->Finish(out);
    if (state != BlockDecoder::State::Going)
        return ReplayBlocks(state) ? Accept(n) : 0;
    if (blockIn == currentFile->size) {
        DropBlocks();
        lastSize = blockIn;
        if (!FinishFile())
            return 0;
        // What follows the object belongs to the next one, as in the single pass.
        singlePass = take < n;
        if (singlePass && !Decode(data, n, take))
            return 0;
    } else {
        TrimBlockChunks();
    }
    return Accept(n);
}

bool FileReceiver::WhileWaiting()
{
    if (!splitting || singlePass || !blocks)
        return true;
    const BlockDecoder::Output out = BlockOutput();
    const BlockDecoder::State state = blocks->Flush(out);
    if (state == BlockDecoder::State::Going)
        return true;
    return ReplayBlocks(state);
}

// The single pass stopped inside a chunk: received, the bars and the transfer line stay where the
// chunk before left them.
void FileReceiver::StopBefore(int64_t receivedBefore, TransferBars bars)
{
    received = receivedBefore;
    report.Pending().SetBars(bars);
    report.Apply();
}

// A stop the single pass meets where an object ends, in the chunk it ends in: its file bar had
// counted the bytes of the object before that chunk, or none when the object began inside it.
void FileReceiver::StopInChunkOf(const BodyChunk* stopChunk, int64_t objectAt)
{
    if (!stopChunk)
        return;
    TransferBars bars = stopChunk->before;
    bars.filePosition = std::max<int64_t>(0, stopChunk->start - objectAt);
    StopBefore(stopChunk->start, bars);
}

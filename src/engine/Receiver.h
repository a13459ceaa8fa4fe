#pragma once
// Receiving file objects: one pass over each reply body that decodes the bzip2 objects, hashes
// and writes each file, and opens the next listed file at each end of a stream, so one body may
// carry many objects. The receiver keeps the position in the list (currentFile), the output file,
// the decoder and the digest. A file is written under a temporary name and put in place only when
// its object ended and its digest matched; anything else removes the temporary file. An object
// whose compressed bytes pass the listed size, or whose output passes the listed plain length,
// stops the request. Update thread, inside a request.
//
// With decoder threads, a body that carries many listed objects (a batch) is cut at the listed
// sizes instead, and each complete object decodes, hashes and writes on a decoder thread; the
// update thread judges the objects in list order, so the files, message boxes, statuses and their
// order are those of the single pass. The objects keep the chunks they came in: anything
// unexpected in an object (its bytes, its output, its write) sends the rest of the request back
// to the single pass, from the chunk that object began in, so its box shows what it always showed.
// A big object fetched alone is split into its blocks the same way, and keeps the chunks of the
// blocks not written yet: the single pass takes over from the first of them.
#include "BlockDecoder.h"
#include "Bzip2Stream.h"
#include "Md5.h"
#include "ObjectCutter.h"
#include "ObjectJob.h"
#include "PendingStatus.h"
#include "file_utils.h"
#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class DecodePool;
class RunReporter;

// Output buffer of one WriteFileData call.
constexpr size_t kTransferBufferSize = 65536;
// Compressed bytes cut from a body and not yet judged (the object being cut and those handed to
// decoder threads): the update thread waits for the oldest object before it starts one that would
// pass this. An object larger than this alone is still taken whole (batches carry at most 9 MiB).
constexpr int64_t kDecodeWindow = 16 << 20;

class FileReceiver
{
public:
    explicit FileReceiver(RunReporter& report);
    ~FileReceiver();

    // A list to receive, from its first entry; it ends with the end marker and outlives the
    // receiving. Counting starts again: the first data opens the first file.
    void Begin(File* first, int64_t toFetch);
    // Forgets the list and closes the output.
    void End();

    // The body of an object request. Returns size when the chunk was handled, 0 to abort the
    // request (a message box has told the user, or NotBzip2() and ServerMessage() hold the
    // server's text reply).
    size_t WriteFileData(const char* data, size_t size);

    // Decoder threads for bodies cut into objects: 0 for one per logical processor, 1 for none
    // (every object decodes on the update thread as it arrives); window as kDecodeWindow says.
    void SetDecoders(unsigned count, int64_t window = kDecodeWindow);
    // Around a request for listed objects: with decoder threads, a body of objects back to back is
    // cut into objects, and one big object into its blocks, that decode in parallel.
    // FinishRequest waits for them and judges each in list order; false when one of them stopped
    // the run (a message box told the user), as a refused chunk does.
    enum class Body
    {
        Objects,
        OneObject,
    };
    void StartRequest(Body body = Body::Objects);
    bool FinishRequest();
    // While a request waits for data: the blocks decoded meanwhile are written. False when the
    // request must stop (a message box said why).
    bool WhileWaiting();

    // After a request the transfer library reported as complete: the body ended exactly at the end
    // of the object before expected.
    bool EndedAt(const File* expected) const;
    // Drops the file being written; its target stays as it was.
    void CloseOutput();
    bool OutputOpen() const { return file.IsOpen(); }

    File* currentFile = nullptr; // into the list; unset outside a list
    int64_t Received() const { return received; }
    bool NotBzip2() const { return lastBzResult == Bzip2Stream::Result::NotBzip2; }
    void ClearBzResult() { lastBzResult = Bzip2Stream::Result::Ok; }
    const std::u16string& ServerMessage() const { return serverMessage; }
    bool HashMismatch() const { return hashMismatch; }

private:
    enum class Settled
    {
        Next, // judged; on to the next object
        Stop, // the request stops: a message box said why
        Redo, // the single pass takes over from this object (kept in redo)
    };

    static bool RefuseUnsafePath(const std::u16string& path);
    bool OpenFirst(platform::StagedFile& target, std::u16string& output);
    bool OpenFirstOutput();
    bool FinishFile();
    bool OpenNext();
    bool PutInPlace(platform::StagedFile& output, const Md5Value& digest);
    bool CreateOutput(platform::StagedFile& target, const std::u16string& output, const std::u16string& caption);
    bool WithinBounds();
    bool WriteOutput(const char* data, size_t size);
    bool WriteDecoded(const char* data, size_t size);
    void StartObject();
    // The single pass over data from offset start; false when the request must stop. data is the
    // chunk as the transfer library gave it (a text reply or a decoder error shows all of it).
    bool Decode(const char* data, size_t size, size_t start);

    // The cut path (ReceiverCut.cpp).
    size_t CutFileData(const char* data, size_t size);
    bool NewJob(bool first);
    void HandOver();
    Settled SettleHead();
    Settled Settle(ObjectJob& job);
    const ObjectJob* Head() const;
    void OpenHead();
    void ShowHead();
    int64_t HeadIn() const;
    bool OpenAfterBatch();
    size_t Resolve(Settled settled, const char* data, size_t size, size_t pos);
    bool Redo(const char* data, size_t size, size_t pos);
    bool OpenForSinglePass(File* entry, bool first);
    size_t TextReply(const char* data, size_t size, size_t pos);
    size_t LeaveCutting(const char* data, size_t size, size_t pos, bool first);
    size_t Accept(size_t size);
    void DropJobs();
    size_t SplitFileData(const char* data, size_t size);
    bool FinishBlocks();
    void DropBlocks();
    void TrimBlockChunks();
    bool ReplayBlocks(BlockDecoder::State state);
    void StopBefore(int64_t receivedBefore, TransferBars bars);
    void StopInChunkOf(const BodyChunk* stopChunk, int64_t objectAt);
    BlockDecoder::Output BlockOutput();

    RunReporter& report;
    platform::StagedFile file;
    Bzip2Stream stream;
    Md5Digest md5;
    Bzip2Stream::Result lastBzResult = Bzip2Stream::Result::Ok;
    std::u16string serverMessage;
    int64_t received = 0;
    int64_t toFetch = 0;
    int64_t produced = 0; // plain bytes of the current object
    bool hashMismatch = false;

    unsigned decoders = 1;
    bool cutting = false;    // this request's body is cut into objects
    bool splitting = false;  // this request's one object is split into its blocks
    bool singlePass = false; // the rest of this request goes through the single pass
    bool stopped = false;    // a box stopped this request
    ObjectCutter cutter;
    std::unique_ptr<DecodePool> pool;
    std::unique_ptr<ObjectJob> job;             // the object being cut
    std::deque<std::unique_ptr<ObjectJob>> pending; // handed over, in list order
    std::unique_ptr<ObjectJob> redo;
    std::shared_ptr<const BodyChunk> chunk; // the chunk being cut, once an object took bytes of it
    bool headOpen = true; // the file after the one judged last is named in the status
    int64_t window = kDecodeWindow;
    int64_t inFlight = 0; // compressed bytes of job and pending
    int64_t lastSize = 0; // of the object judged last, for the file bar after the list's end
    // Where the object judged last began, and the chunk it ended in: the single pass opens the
    // next file there.
    int64_t lastAt = 0;
    std::shared_ptr<const BodyChunk> lastEnd;
    std::unique_ptr<BlockDecoder> blocks; // the big object being split
    int64_t blockIn = 0;                  // its compressed bytes taken so far
    int64_t blockBase = 0;                // received before its first byte
    // The chunks its blocks not written yet came in, whole, for the single pass to take over.
    std::deque<BodyChunk> blockChunks;
    bool replayBlocks = false; // the output refused blocks for the single pass to take over
};

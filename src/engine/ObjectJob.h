#pragma once
// One listed file whose whole object has arrived: a decoder thread decodes it, hashes the output
// and writes it to a temporary file; the update thread then judges the outcome in list order (the
// message boxes, the commit) and drops the job. A job touches neither the window nor the list.
// Anything but a clean decode (a damaged block, a stream that ends before or after the listed
// size, an output longer than listed, a failed write) is not judged here: the update thread
// decodes the same chunks again on its own single pass, which tells the user exactly what it
// always told.
#include "DecodePool.h"
#include "Md5.h"
#include "PendingStatus.h"
#include "platform/Files.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct File;

// A chunk of a reply body as the transfer library handed it over, shared by the objects it
// carries: the single pass, when it takes over, decodes the same chunks, and a box shows the
// chunk it always showed.
struct BodyChunk
{
    std::string bytes;
    int64_t start = 0;   // body bytes received before it
    TransferBars before; // what the window was to show before it
};

// The bytes of an object within one chunk.
struct ObjectSpan
{
    std::shared_ptr<const BodyChunk> chunk;
    size_t offset = 0;
    size_t size = 0;
};

class ObjectJob
{
public:
    enum class Outcome
    {
        Decoded,      // the stream ended exactly at the end of the bytes; digest holds its MD5
        Redo,         // anything else in decoding or writing
        Unsafe,       // the path leaves the installation: nothing was created
        CreateFailed, // error holds the code
    };

    // first: the first file of a list, whose output the update thread has created already (output
    // is the name it wrote to). Otherwise the job creates output itself.
    ObjectJob(File* entry, bool first, std::unique_ptr<platform::StagedFile> file, std::u16string output);

    // Update thread, before the job is handed over: opens the output now rather than in Run.
    void Open();
    // Decoder thread.
    void Run();

    File* const entry;
    const bool first;
    const std::u16string output;
    std::vector<ObjectSpan> spans; // the compressed object, in order; filled before Run
    int64_t at = 0;                // received before its first byte

    Outcome outcome = Outcome::Redo;
    Md5Value digest{};
    int error = 0;
    std::unique_ptr<platform::StagedFile> file; // the temporary output, until committed or dropped
    std::atomic<bool> opened;                   // file is created: the update thread may name it
    bool openTried = false;                     // Open ran; outcome tells when it failed
    DecodePool::Ticket ticket;

private:
    bool Decode();
};

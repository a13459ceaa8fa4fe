#pragma once
// Receiving file objects: every reply body of listed objects goes through one receive path. The
// single pass (SinglePass.h) decodes, hashes and writes each object as it arrives. With decoder
// threads, a batch body is cut into its objects (BatchCutter.h), and one big bzip2 object fetched
// alone is split into its blocks (BlockSplitter.h), that decode in parallel; either judges its
// files through the single pass and hands the body back to it for anything it does not decode
// cleanly. What a player sees (files, boxes, statuses, final bars) is the same on every path.
// Update thread, inside a request.
#include "BodyPath.h"
#include "SinglePass.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class DecodePool;

// Compressed bytes a cut batch or a split object may hold while they decode.
constexpr int64_t kDecodeWindow = 16 << 20;

class FileReceiver : public SinglePass
{
public:
    explicit FileReceiver(RunReporter& report);
    ~FileReceiver();

    // Forgets the list and closes the output.
    void End();

    // The body of an object request: size when the chunk was handled, 0 to abort the request (a
    // message box has told the user, or TextReply() and ServerMessage() hold the server's text).
    size_t WriteFileData(const char* data, size_t size);

    // Decoder threads: 0 for one per logical processor, 1 for none (every object decodes on the
    // update thread as it arrives); window as kDecodeWindow says.
    void SetDecoders(unsigned count, int64_t window = kDecodeWindow);
    // Around a request for listed objects. FinishRequest waits for the objects still decoding and
    // judges them in list order; false when one of them stopped the run (a message box told the
    // user), as a refused chunk does.
    enum class Body
    {
        Objects,   // any number back to back (a batch)
        OneObject, // one object fetched alone
    };
    void StartRequest(Body body = Body::Objects);
    bool FinishRequest();
    // While a request waits for data: what was decoded meanwhile is written. False when the
    // request must stop (a message box said why).
    bool WhileWaiting();

    // After a request the transfer library reported as complete: the body ended exactly at the end
    // of the object before expected.
    bool EndedAt(const File* expected) const;
    // Drops the file being written; its target stays as it was.
    void CloseOutput();

private:
    bool OnPath() const { return path && !path->HandedBack(); }

    unsigned decoders = 1;
    int64_t window = kDecodeWindow;
    std::unique_ptr<DecodePool> pool;
    std::unique_ptr<BodyPath> path; // this request's, unless the single pass has it all
};

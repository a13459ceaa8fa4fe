/*
 * Chooses for each request how its body is received and passes the bytes on. StartRequest may set
 * up a parallel path; without one, or once it has handed the body back, data goes to the single
 * pass.
 */
#include "Receiver.h"

#include "BatchCutter.h"
#include "BlockSplitter.h"
#include "DecodePool.h"
#include "platform/Clock.h"

FileReceiver::FileReceiver(RunReporter& report) : SinglePass(report) {}

FileReceiver::~FileReceiver()
{
    path.reset(); // before the pool its jobs run on
}

void FileReceiver::End()
{
    path.reset();
    EndList();
}

void FileReceiver::CloseOutput()
{
    path.reset();
    DiscardOutput();
}

void FileReceiver::SetDecoders(unsigned count, int64_t windowBytes)
{
    // The path goes before the pool, because its jobs run there. The pool is made again at the
    // next request that needs it.
    path.reset();
    pool.reset();
    decoders = count == 0 ? platform::ProcessorCount() : count;
    window = windowBytes;
}

void FileReceiver::StartRequest(Body body)
{
    path.reset();
    // With one decoder, or no object left to receive, the single pass does everything.
    if (decoders <= 1 || currentFile == nullptr || currentFile->path.empty())
        return;
    if (!pool)
        pool = std::make_unique<DecodePool>(decoders);
    if (body == Body::Objects)
        path = std::make_unique<BatchCutter>(*this, *pool, window);
    else if (currentFile->size > 0 && currentFile->codec == Codec::Bzip2)
        path = std::make_unique<BlockSplitter>(*this, *pool, window);
}

size_t FileReceiver::WriteFileData(const char* data, size_t n)
{
    return OnPath() ? path->Take(data, n) : Feed(data, n);
}

bool FileReceiver::WhileWaiting()
{
    return !OnPath() || path->Idle();
}

bool FileReceiver::FinishRequest()
{
    return !path || path->Finish();
}

bool FileReceiver::EndedAt(const File* expected) const
{
    return path ? path->EndedAt(expected) : SinglePass::EndedAt(expected);
}

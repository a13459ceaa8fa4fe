#include "BlockSplitter.h"

#include "Bzip2Blocks.h"
#include "SinglePass.h"

#include <algorithm>

BlockSplitter::BlockSplitter(SinglePass& single, DecodePool& pool, int64_t window)
    : single(single), pool(pool), window(window)
{
    // Decoded bytes reach the file in the pieces the single pass writes at most.
    output = [this](const char* data, size_t size) {
        for (size_t at = 0; at < size; at += kTransferBufferSize)
            if (!this->single.WriteOutput(data + at, std::min(kTransferBufferSize, size - at)))
                return false;
        return true;
    };
}

BlockSplitter::~BlockSplitter() = default;

size_t BlockSplitter::HandBack(const char* data, size_t n, size_t start)
{
    handedBack = true;
    if (!single.Decode(data, n, start))
        return 0;
    single.Progress(n, single.FileIn());
    return n;
}

size_t BlockSplitter::Take(const char* data, size_t n)
{
    if (single.Received() == 0 && !single.OpenFirstOutput())
        return 0;
    if (full) { // past the listed size: refused, as the single pass refuses it
        single.DiscardOutput();
        return 0;
    }
    if (!blocks) {
        // Not a stream that can be split from here (the server's text, say): the single pass has
        // all of it.
        if (!LooksLikeBzip2(data, n))
            return HandBack(data, n, 0);
        blocks = std::make_unique<BlockDecoder>(pool, window);
    }
    lastChunk.assign(data, n);
    const File& entry = *single.currentFile;
    const size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), entry.size - in));
    BlockDecoder::State state = blocks->Add(data, take, output);
    in += static_cast<int64_t>(take);
    if (state == BlockDecoder::State::Going && in == entry.size)
        state = blocks->Finish(output);
    if (state == BlockDecoder::State::NoEnd) {
        full = true;
        if (take < n) {
            single.DiscardOutput();
            return 0;
        }
    } else if (!Judge(state)) {
        return 0;
    } else if (in == entry.size || state == BlockDecoder::State::Ended) {
        if (!Complete(state))
            return 0;
        // What follows the object belongs to the next one, as in the single pass.
        if (take < n)
            return HandBack(data, n, take);
    }
    single.Progress(n, blocks || single.currentFile->path.empty() ? in : 0);
    return n;
}

// False when the request stops: a box said why.
bool BlockSplitter::Judge(BlockDecoder::State state)
{
    switch (state) {
    case BlockDecoder::State::Going:
    case BlockDecoder::State::NoEnd:
    case BlockDecoder::State::Ended:
        return true;
    case BlockDecoder::State::Stopped: // the output refused, and its box said why
        break;
    case BlockDecoder::State::Damaged:
        single.ShowDecodeError(lastChunk.data(), lastChunk.size(), kBzip2DataError);
        break;
    }
    stopped = true;
    return false;
}

bool BlockSplitter::Idle()
{
    if (!blocks || full || handedBack)
        return true;
    return Judge(blocks->Flush(output));
}

bool BlockSplitter::Finish()
{
    if (stopped)
        return false;
    if (handedBack || !blocks || full)
        return true;
    // The body ended before the listed size: complete when the stream ended with it, or before.
    const BlockDecoder::State state = blocks->Finish(output);
    if (state == BlockDecoder::State::NoEnd)
        return true; // cut short: the object stays open for the caller to judge
    return Judge(state) && Complete(state);
}

// The object's stream ended: its file is judged, and what came after the end within the bytes
// given goes to the single pass as the next object. False when the request stops.
bool BlockSplitter::Complete(BlockDecoder::State state)
{
    const std::string after = state == BlockDecoder::State::Ended ? blocks->After() : std::string();
    blocks.reset();
    if (!single.FinishFile()) {
        stopped = true;
        return false;
    }
    handedBack = !after.empty();
    return after.empty() || single.Decode(after.data(), after.size(), 0);
}

bool BlockSplitter::EndedAt(const File* expected) const
{
    if (handedBack)
        return single.EndedAt(expected);
    return !blocks && single.currentFile == expected;
}

#pragma once
// One big bzip2 object fetched alone, split into its blocks as it arrives and decoded on the
// decoder threads (BlockDecoder); the decoded bytes go through the single pass's output in order,
// so the checks on them (the listed length, the write) and their boxes are the same. A damaged
// object shows the single pass's decoder box; bytes past the listed size refuse the object
// without one. A body that does not begin like bzip2 data (the server's text), and whatever
// follows the object in its body, go to the single pass. Update thread.
#include "BlockDecoder.h"
#include "BodyPath.h"

#include <cstdint>
#include <memory>
#include <string>

class DecodePool;
class SinglePass;

class BlockSplitter : public BodyPath
{
public:
    // window as BlockDecoder takes it.
    BlockSplitter(SinglePass& single, DecodePool& pool, int64_t window);
    ~BlockSplitter() override;

    size_t Take(const char* data, size_t size) override;
    bool Idle() override;
    bool Finish() override;
    bool EndedAt(const File* expected) const override;
    bool HandedBack() const override { return handedBack; }

private:
    bool Judge(BlockDecoder::State state);
    bool Complete(BlockDecoder::State state);
    size_t HandBack(const char* data, size_t size, size_t start);

    SinglePass& single;
    DecodePool& pool;
    const int64_t window;
    std::unique_ptr<BlockDecoder> blocks; // the object, until it ended
    BlockDecoder::Output output;
    int64_t in = 0;    // its compressed bytes taken
    bool full = false; // all its listed bytes came, and its stream goes on
    bool handedBack = false;
    bool stopped = false;
    std::string lastChunk; // shown by a decoder box found between chunks
};

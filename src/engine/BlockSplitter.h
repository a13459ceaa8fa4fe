#pragma once
// One big bzip2 object fetched alone, split into its blocks as it arrives (Bzip2Blocks) and decoded
// on the decoder threads; the decoded blocks go through the single pass's output in order, so the
// checks on them (the listed length, the write) and their boxes are the same. A piece that fails to
// decode (a marker pattern met by chance inside a block) is decoded again joined with the pieces
// after it, up to one that decodes; a stretch that still fails is damage, as is a stream CRC that
// does not match the blocks'. A body that does not begin like bzip2 data (the server's text), and
// whatever follows the stream, go to the single pass; bytes past the listed size refuse the object
// without a box. Update thread.
#include "BodyPath.h"
#include "Bzip2Blocks.h"
#include "DecodePool.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class SinglePass;

// The decoded bytes of one piece a decoder thread holds for the in-order writer: an ordinary block
// decodes to 900 kB, one of long runs to about 46 MB, which the update thread decodes again
// straight into the output.
constexpr size_t kPieceOutputLimit = 2 << 20;

class BlockSplitter : public BodyPath
{
public:
    // window: the bytes its pieces may hold, compressed and decoded (kPieceOutputLimit for each
    // piece not decoded yet), before the update thread waits for the oldest.
    BlockSplitter(SinglePass& single, DecodePool& pool, int64_t window);
    ~BlockSplitter() override;

    size_t Take(const char* data, size_t size) override;
    bool Idle() override;
    bool Finish() override;
    bool EndedAt(const File* expected) const override;
    bool HandedBack() const override { return handedBack; }

private:
    struct Piece;
    enum class Closed
    {
        Stopped, // a box said why
        NoEnd,   // the bytes given do not end with the stream
        Ended,   // the file judged; the single pass has what follows
    };

    bool Add(const char* data, size_t size);
    bool Drain(bool wait, size_t count = SIZE_MAX);
    bool Write(const std::vector<const Bzip2Piece*>& stretch, const Piece& head);
    bool Output(const char* data, size_t size);
    Closed Close();
    bool Damaged();
    size_t HandBack(const char* data, size_t size, size_t start);
    void Submit(Bzip2Piece piece);
    int64_t Held();
    bool Ready(size_t index, bool wait);
    std::string Stream(const std::vector<const Bzip2Piece*>& stretch, std::optional<uint32_t> crc) const;

    SinglePass& single;
    DecodePool& pool;
    const int64_t window;
    Bzip2Blocks blocks;
    std::deque<std::unique_ptr<Piece>> pieces;
    uint32_t combined = 0; // the stream CRC of the blocks given out
    int64_t in = 0;        // compressed bytes taken
    bool started = false;  // the body began like bzip2 data
    bool full = false;     // all the listed bytes came, and the stream goes on
    bool handedBack = false;
    bool stopped = false;
    std::string lastChunk; // shown by a decoder box found between chunks
};

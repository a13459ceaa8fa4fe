#pragma once
// One big bzip2 object decoded on many decoder threads: its blocks are split off as the bytes
// arrive (Bzip2Blocks), decoded each on its own by the library, and handed to the output in
// order. A piece that fails to decode (a marker pattern met by chance inside a block) is decoded
// again together with the pieces after it, up to one that decoded; a stretch that still fails is
// damage, as is a stream CRC that does not match the blocks'. A decoder thread keeps at most
// kPieceOutputLimit of a piece's output: a piece that decodes to more (long runs of one byte
// decode to about 46 MB a block) is only checked there, and decoded again on the update thread
// straight into the output when its turn comes. Update thread.
#include "Bzip2Blocks.h"
#include "DecodePool.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The decoded bytes of one piece a decoder thread holds for the in-order writer. An ordinary
// block of the largest size, without long runs, decodes to 900 kB.
constexpr size_t kPieceOutputLimit = 2 << 20;

class BlockDecoder
{
public:
    // Takes decoded bytes in order; false stops the object (the caller has said why).
    using Output = std::function<bool(const char* data, size_t size)>;
    enum class State
    {
        Going,
        Stopped, // the output refused
        Damaged, // the object does not decode
        NoEnd,   // the bytes given do not end with the stream's end
        Ended,   // from Finish: the stream ended before the bytes did, at EndByte()
    };

    // window: the bytes its pieces may hold, compressed and decoded (kPieceOutputLimit counted for
    // each piece not decoded yet), before the update thread waits for the oldest.
    BlockDecoder(DecodePool& pool, int64_t window);
    ~BlockDecoder();
    BlockDecoder(const BlockDecoder&) = delete;
    BlockDecoder& operator=(const BlockDecoder&) = delete;

    // Bytes of the object in order.
    State Add(const char* data, size_t size, const Output& out);
    // Gives out what has been decoded since, while no bytes come.
    State Flush(const Output& out) { return Drain(Mode::Ready, out); }
    // After its last byte: the rest decoded and given out, the stream CRC checked. Without the
    // stream's end where the bytes end, the blocks complete so far are given out (a damaged one
    // is Damaged), and so is the last when the stream ends inside the bytes (Ended); otherwise
    // the answer is NoEnd.
    State Finish(const Output& out);
    // After Ended: the stream byte after the stream's end, and the bytes given from there on.
    int64_t EndByte() const { return endByte; }
    std::string After() const { return blocks.HeldFrom(endByte); }

private:
    struct Piece;
    enum class Mode
    {
        Ready,
        One,
        All,      // every piece, up to the end marker
        Complete, // every piece; the stream ends beyond them
    };
    void Submit(Bzip2Piece piece);
    State Drain(Mode mode, const Output& out);
    bool Ready(size_t index, bool wait);
    int64_t Held();
    State Write(const std::vector<const Bzip2Piece*>& stretch, const std::string& kept, bool big, const Output& out);

    DecodePool& pool;
    Bzip2Blocks blocks;
    int64_t window;
    std::deque<std::unique_ptr<Piece>> pieces;
    uint32_t combined = 0; // the stream CRC of the blocks given out
    int64_t endByte = 0;
};

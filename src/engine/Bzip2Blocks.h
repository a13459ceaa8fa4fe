#pragma once
// The blocks of one bzip2 stream, found as its bytes arrive, each made into a stream of its own
// that the library decodes alone: a block starts with a 48-bit marker at any bit position and
// runs to the next marker; shifted to a byte boundary, with a stream header before it and an end
// marker and the block's CRC after it, it is a complete stream. The marker pattern may also occur
// by chance inside a block: such a piece fails to decode (its CRC or its code does not hold), and
// the caller decodes it again joined with the pieces after it. Update thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The library's code for data that does not decode (BZ_DATA_ERROR).
constexpr int kBzip2DataError = -4;

// The stream header, a block size digit included, in the first bytes of data.
bool LooksLikeBzip2(const char* data, size_t size);

// A stretch of the stream between two markers, as bytes and the bit range within them.
struct Bzip2Piece
{
    std::string bytes; // from the byte holding the first bit
    int firstBit = 0;  // 0..7, counted from the most significant bit of bytes[0]
    int64_t bits = 0;  // length in bits, marker included
    int64_t start = 0; // bit of the stream where it starts
    uint32_t crc = 0;  // the block CRC its header gives (when it is a real block)
};

class Bzip2Blocks
{
public:
    // Takes bytes of the stream in order; pieces found become available from Take.
    void Add(const char* data, size_t size);
    // After the last byte: the last block ends at the end marker. False when there is none where
    // the bytes end (the stream CRC and at most 7 bits of padding follow it).
    bool Finish();
    // The next complete piece, in order; false when none is waiting.
    bool Take(Bzip2Piece& piece);
    // The piece not ended yet, as far as the bytes go.
    Bzip2Piece Unfinished() const;
    // After Finish found no end where the bytes end: the first end marker in that piece, with the
    // stream CRC after it; false without one. The stream may end before its listed size.
    bool EndInside(int64_t& endBit, uint32_t& crc) const;
    // The bytes from stream offset byte on, of those still held.
    std::string HeldFrom(int64_t byte) const;

    size_t Holding() const { return held.size(); }   // bytes kept of the piece not yet ended
    char Level() const { return level; }             // the header's block size digit ('1'..'9')
    uint32_t StreamCrc() const { return streamCrc; } // after Finish

private:
    void EndPiece(int64_t endBit);

    int64_t consumed = 0;    // bytes seen
    uint64_t window = 0;     // the last 64 bits seen
    int64_t pieceStart = -1; // bit where the current piece starts; -1 in the stream header
    std::string held;        // bytes from the one holding pieceStart (all, in the header)
    int64_t heldBase = 0;    // stream offset of held[0]
    std::vector<Bzip2Piece> ready;
    size_t readyFirst = 0;
    char level = '9';
    uint32_t streamCrc = 0;
};

// A complete stream of the given pieces, joined in order, with an end marker and crc after them;
// without crc, the pieces alone after the header.
std::string Bzip2PieceStream(char level, const std::vector<const Bzip2Piece*>& pieces, std::optional<uint32_t> crc);

// The stream CRC bzip2 makes of its blocks' CRCs, one more block.
inline uint32_t CombineBzip2Crc(uint32_t combined, uint32_t block)
{
    return ((combined << 1) | (combined >> 31)) ^ block;
}

// Decodes one complete stream; false unless it decodes and ends exactly (CRCs included).
bool DecodeBzip2Stream(std::string_view stream, std::string& out);

// The same, handing the output to out piece by piece as it is decoded: a block of long runs may
// decode to about 46 MB. Output already given stays given when the stream fails later.
enum class Bzip2Decoded
{
    Whole,   // decoded and ended exactly
    Failed,  // does not decode
    Short,   // no fault, but the bytes end before the stream does
    Stopped, // out refused
};
using Bzip2Output = std::function<bool(const char* data, size_t size)>;
Bzip2Decoded DecodeBzip2Stream(std::string_view stream, const Bzip2Output& out);

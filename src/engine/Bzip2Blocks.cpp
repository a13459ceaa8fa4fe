/*
 * Cuts an arriving bzip2 stream at its block markers and turns the cut pieces back into streams
 * that libbz2 can decode. Add scans each byte and lets EndPiece queue what lies between two
 * markers; Take empties that queue, and Finish ends the last piece at the end marker. Unfinished,
 * EndInside and HeldFrom read what is left when Finish returns false. Positions are bits counted
 * from the start of the stream, and heldBase turns them into indexes of held. Bzip2PieceStream and
 * DecodeBzip2Stream share no state, so a decoder thread can run them on its own piece.
 */
#include "Bzip2Blocks.h"

#include <bzlib.h>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t kBlockMagic = 0x314159265359;
constexpr uint64_t kEndMagic = 0x177245385090;
constexpr uint64_t kMask48 = (uint64_t(1) << 48) - 1;
constexpr int64_t kHeaderBits = 32;

// Appends bits to a string, most significant first. The string must end on a whole byte when the
// writer is made: used starts at 0, so the next bit opens a new byte.
class BitWriter
{
public:
    explicit BitWriter(std::string& out) : out(out) {}
    void Put(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            PutBit(static_cast<int>((value >> i) & 1));
    }
    // bits [first, first + count) of data, most significant bit first.
    void PutRange(const std::string& data, int64_t first, int64_t count)
    {
        int64_t bit = first;
        // Bit by bit up to a byte boundary of the output, then whole shifted bytes.
        while (count > 0 && used != 0) {
            PutBit((static_cast<unsigned char>(data[bit >> 3]) >> (7 - (bit & 7))) & 1);
            ++bit;
            --count;
        }
        const int shift = static_cast<int>(bit & 7);
        size_t at = static_cast<size_t>(bit >> 3);
        while (count >= 8) {
            unsigned value = static_cast<unsigned char>(data[at]) << shift;
            // With shift 3, five bits come from data[at] and three from data[at + 1]. As count is
            // at least 8, that second byte still belongs to the range; at shift 0 it could lie
            // past the end.
            if (shift != 0)
                value |= static_cast<unsigned char>(data[at + 1]) >> (8 - shift);
            out.push_back(static_cast<char>(value & 0xFF));
            ++at;
            count -= 8;
        }
        bit = static_cast<int64_t>(at) * 8 + shift;
        for (; count > 0; --count, ++bit)
            PutBit((static_cast<unsigned char>(data[bit >> 3]) >> (7 - (bit & 7))) & 1);
    }

private:
    void PutBit(int bit)
    {
        if (used == 0)
            out.push_back(0);
        if (bit)
            out.back() = static_cast<char>(out.back() | (0x80 >> used));
        used = (used + 1) & 7;
    }

    std::string& out;
    int used = 0; // bits used in the last byte
};

// For a byte value, the shifts k (bits) of a marker ending k bits before the end of a byte for
// which the byte one (two) before that holds this value: a marker covers both of them whole.
constexpr std::array<uint8_t, 256> MarkerByteShifts(int byteBack)
{
    std::array<uint8_t, 256> table{};
    // At k = 0 the marker's byte one back is 0x53 and two back 0x26, so bit 0 is set in those
    // entries of the two tables.
    for (int k = 0; k < 8; ++k)
        table[((kBlockMagic << k) >> (8 * byteBack)) & 0xFF] |= static_cast<uint8_t>(1 << k);
    return table;
}
constexpr std::array<uint8_t, 256> kShiftsByByte1 = MarkerByteShifts(1);
constexpr std::array<uint8_t, 256> kShiftsByByte2 = MarkerByteShifts(2);

// The 32 bits from offset, counted from the piece's first bit, must lie within piece.bytes.
uint32_t ReadBits32(const Bzip2Piece& piece, int64_t offset)
{
    uint32_t value = 0;
    for (int64_t i = 0; i < 32; ++i) {
        const int64_t bit = piece.firstBit + offset + i;
        value = (value << 1) | ((static_cast<unsigned char>(piece.bytes[bit >> 3]) >> (7 - (bit & 7))) & 1);
    }
    return value;
}

} // namespace

// The header gives the code as a plain number; one that differs from the library's stops the
// build.
static_assert(kBzip2DataError == BZ_DATA_ERROR);

bool LooksLikeBzip2(const char* data, size_t size)
{
    return size >= 4 && data[0] == 'B' && data[1] == 'Z' && data[2] == 'h' && data[3] >= '1' && data[3] <= '9';
}

void Bzip2Blocks::Add(const char* data, size_t count)
{
    held.append(data, count);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char byte = static_cast<unsigned char>(data[i]);
        if (consumed == 3)
            level = static_cast<char>(byte);
        window = (window << 8) | byte;
        if (++consumed == 4)
            pieceStart = kHeaderBits; // a first block that lost its marker is a piece all the same
        // A shift survives only if both bytes allow it. This is just a filter: the other marker
        // bits are compared below.
        const unsigned shifts = kShiftsByByte1[(window >> 8) & 0xFF] & kShiftsByByte2[(window >> 16) & 0xFF];
        if (shifts == 0)
            continue; // as for almost every byte
        // A marker ending at any of this byte's eight bits, earliest first.
        for (int k = 7; k >= 0; --k) {
            // The first marker normally ends with the tenth byte: consumed 10 and k 0 give 80 - 0
            // - 48 = 32, right after the header. EndPiece then queues nothing, as the piece would
            // be empty.
            const int64_t start = consumed * 8 - k - 48;
            if ((shifts & (1u << k)) == 0 || start < kHeaderBits || ((window >> k) & kMask48) != kBlockMagic)
                continue;
            EndPiece(start);
        }
    }
}

// Queues the bits from pieceStart to endBit and starts the next piece there. A byte shared by two
// pieces goes into both: from bit 32 to 1003 the piece takes bytes 4 to 125, and held then begins
// at byte 125, with the next piece at its bit 3.
void Bzip2Blocks::EndPiece(int64_t endBit)
{
    if (pieceStart >= 0 && endBit > pieceStart) {
        Bzip2Piece piece;
        const int64_t firstByte = pieceStart >> 3;
        const int64_t endByte = (endBit + 7) >> 3;
        piece.bytes = held.substr(static_cast<size_t>(firstByte - heldBase), static_cast<size_t>(endByte - firstByte));
        piece.firstBit = static_cast<int>(pieceStart & 7);
        piece.bits = endBit - pieceStart;
        piece.start = pieceStart;
        if (piece.bits >= 80)
            piece.crc = ReadBits32(piece, 48);
        ready.push_back(std::move(piece));
    }
    pieceStart = endBit;
    const int64_t keepFrom = endBit >> 3;
    held.erase(0, static_cast<size_t>(keepFrom - heldBase));
    heldBase = keepFrom;
}

bool Bzip2Blocks::Finish()
{
    // The end marker and the 32-bit stream CRC, then padding to the last byte.
    for (int64_t end = consumed * 8 - 80; end > consumed * 8 - 88; --end) {
        // After 1000 bytes the candidates run from bit 7920, with no padding, down to 7913, with
        // seven bits. One before pieceStart is skipped, as its bytes may be gone from held.
        if (end < kHeaderBits || pieceStart < 0 || end < pieceStart)
            continue;
        uint64_t magic = 0;
        uint64_t crc = 0;
        for (int64_t i = 0; i < 80; ++i) {
            const int64_t bit = end + i;
            const unsigned value =
                (static_cast<unsigned char>(held[static_cast<size_t>((bit >> 3) - heldBase)]) >> (7 - (bit & 7))) & 1;
            if (i < 48)
                magic = (magic << 1) | value;
            else
                crc = (crc << 1) | value;
        }
        if (magic != kEndMagic)
            continue;
        streamCrc = static_cast<uint32_t>(crc);
        EndPiece(end);
        return true;
    }
    return false;
}

bool Bzip2Blocks::Take(Bzip2Piece& piece)
{
    // Taken entries stay in the vector, moved from, until the last one is out; then it is emptied
    // at once.
    if (readyFirst == ready.size()) {
        ready.clear();
        readyFirst = 0;
        return false;
    }
    piece = std::move(ready[readyFirst++]);
    return true;
}

Bzip2Piece Bzip2Blocks::Unfinished() const
{
    Bzip2Piece piece;
    if (pieceStart < 0)
        return piece;
    // Until a first piece boundary is met, held still has the header, so the piece begins at index
    // 4; afterwards it begins at index 0.
    piece.bytes = held.substr(static_cast<size_t>((pieceStart >> 3) - heldBase));
    piece.firstBit = static_cast<int>(pieceStart & 7);
    piece.bits = consumed * 8 - pieceStart;
    piece.start = pieceStart;
    if (piece.bits >= 80)
        piece.crc = ReadBits32(piece, 48);
    return piece;
}

bool Bzip2Blocks::EndInside(int64_t& endBit, uint32_t& crc) const
{
    if (pieceStart < 0)
        return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < held.size(); ++i) {
        bits = (bits << 8) | static_cast<unsigned char>(held[i]);
        for (int k = 7; k >= 0; --k) {
            const int64_t start = (heldBase + static_cast<int64_t>(i) + 1) * 8 - k - 48;
            // The marker must leave a piece before it and have its whole CRC behind it. The
            // pattern may be a chance match, so the caller has to check that CRC.
            if (start <= pieceStart || ((bits >> k) & kMask48) != kEndMagic || start + 80 > consumed * 8)
                continue;
            endBit = start;
            Bzip2Piece after;
            after.bytes = held.substr(static_cast<size_t>((start >> 3) - heldBase));
            after.firstBit = static_cast<int>(start & 7);
            crc = ReadBits32(after, 48);
            return true;
        }
    }
    return false;
}

std::string Bzip2Blocks::HeldFrom(int64_t byte) const
{
    return byte - heldBase < static_cast<int64_t>(held.size()) ? held.substr(static_cast<size_t>(byte - heldBase))
                                                               : std::string();
}

std::string Bzip2PieceStream(char level, const std::vector<const Bzip2Piece*>& pieces, std::optional<uint32_t> crc)
{
    // The header fills four whole bytes, so the first piece's marker lands on a byte boundary.
    // Later pieces follow bit for bit, which restores a block cut at a chance marker.
    std::string out = {'B', 'Z', 'h', level};
    BitWriter writer(out);
    for (const Bzip2Piece* piece : pieces)
        writer.PutRange(piece->bytes, piece->firstBit, piece->bits);
    if (crc) {
        writer.Put(kEndMagic, 48);
        writer.Put(*crc, 32);
    }
    return out;
}

bool DecodeBzip2Stream(std::string_view stream, std::string& out)
{
    out.clear();
    const auto append = [&out](const char* data, size_t size) {
        out.append(data, size);
        return true;
    };
    return DecodeBzip2Stream(stream, append) == Bzip2Decoded::Whole;
}

Bzip2Decoded DecodeBzip2Stream(std::string_view stream, const Bzip2Output& out)
{
    bz_stream strm{};
    if (BZ2_bzDecompressInit(&strm, 0, 0) != BZ_OK)
        return Bzip2Decoded::Failed;
    const auto end = [](bz_stream* s) { BZ2_bzDecompressEnd(s); };
    // Frees the library's state on each return, and also when out throws.
    std::unique_ptr<bz_stream, decltype(end)> owner(&strm, end);
    strm.next_in = const_cast<char*>(stream.data());
    strm.avail_in = static_cast<unsigned>(stream.size());
    std::vector<char> buffer(1 << 16);
    for (;;) {
        strm.next_out = buffer.data();
        strm.avail_out = static_cast<unsigned>(buffer.size());
        const int code = BZ2_bzDecompress(&strm);
        const size_t produced = buffer.size() - strm.avail_out;
        if (code != BZ_OK && code != BZ_STREAM_END)
            return Bzip2Decoded::Failed;
        // Input left over after the end means the stream did not end exactly.
        if (code == BZ_STREAM_END && strm.avail_in != 0)
            return Bzip2Decoded::Failed;
        if (produced != 0 && !out(buffer.data(), produced))
            return Bzip2Decoded::Stopped;
        if (code == BZ_STREAM_END)
            return Bzip2Decoded::Whole;
        // Input used up is not enough to stop: the library may still hold decoded bytes, so the
        // loop runs until a call also produces nothing.
        if (strm.avail_in == 0 && produced == 0)
            return Bzip2Decoded::Short;
    }
}

#include "Bzip2Blocks.h"

#include <bzlib.h>

#include <array>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr uint64_t kBlockMagic = 0x314159265359;
constexpr uint64_t kEndMagic = 0x177245385090;
constexpr uint64_t kMask48 = (uint64_t(1) << 48) - 1;
constexpr int64_t kHeaderBits = 32;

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
    for (int k = 0; k < 8; ++k)
        table[((kBlockMagic << k) >> (8 * byteBack)) & 0xFF] |= static_cast<uint8_t>(1 << k);
    return table;
}
constexpr std::array<uint8_t, 256> kShiftsByByte1 = MarkerByteShifts(1);
constexpr std::array<uint8_t, 256> kShiftsByByte2 = MarkerByteShifts(2);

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
        const unsigned shifts = kShiftsByByte1[(window >> 8) & 0xFF] & kShiftsByByte2[(window >> 16) & 0xFF];
        if (shifts == 0)
            continue; // as for almost every byte
        // A marker ending at any of this byte's eight bits, earliest first.
        for (int k = 7; k >= 0; --k) {
            const int64_t start = consumed * 8 - k - 48;
            if ((shifts & (1u << k)) == 0 || start < kHeaderBits || ((window >> k) & kMask48) != kBlockMagic)
                continue;
            EndPiece(start);
        }
    }
}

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
    if (readyFirst == ready.size()) {
        ready.clear();
        readyFirst = 0;
        return false;
    }
    piece = std::move(ready[readyFirst++]);
    return true;
}

std::string Bzip2PieceStream(char level, const std::vector<const Bzip2Piece*>& pieces, uint32_t crc)
{
    std::string out = {'B', 'Z', 'h', level};
    BitWriter writer(out);
    for (const Bzip2Piece* piece : pieces)
        writer.PutRange(piece->bytes, piece->firstBit, piece->bits);
    writer.Put(kEndMagic, 48);
    writer.Put(crc, 32);
    return out;
}

namespace {

// The CRC bzip2 gives a block: CRC-32, most significant bit first, of the block's plain bytes.
uint32_t BlockCrc(const std::string& plain)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : plain) {
        crc ^= static_cast<uint32_t>(static_cast<unsigned char>(c)) << 24;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return ~crc;
}

// Four bytes that, after prefix, give plain bytes of the block CRC wanted: the CRC is affine in
// those 32 bits, so they are solved for over GF(2).
std::string ForceBlockCrc(const std::string& prefix, uint32_t wanted)
{
    const auto crcWith = [&prefix](uint32_t tail) {
        std::string plain = prefix;
        for (int i = 3; i >= 0; --i)
            plain += static_cast<char>((tail >> (8 * i)) & 0xFF);
        return BlockCrc(plain);
    };
    const uint32_t base = crcWith(0);
    // Row r: the change of the CRC (effect) that the tail bits in tail[r] make together.
    std::array<uint32_t, 32> effect{};
    std::array<uint32_t, 32> tail{};
    for (size_t i = 0; i < 32; ++i) {
        tail[i] = 1u << i;
        effect[i] = crcWith(tail[i]) ^ base;
    }
    // Reduced so that each CRC bit is the leading one of at most one row and in no other row.
    size_t rows = 0;
    std::array<uint32_t, 32> pivot{};
    for (uint32_t mask = 1u << 31; mask != 0 && rows < 32; mask >>= 1) {
        size_t found = rows;
        while (found < 32 && (effect[found] & mask) == 0)
            ++found;
        if (found == 32)
            continue;
        std::swap(effect[found], effect[rows]);
        std::swap(tail[found], tail[rows]);
        for (size_t r = 0; r < 32; ++r)
            if (r != rows && (effect[r] & mask) != 0) {
                effect[r] ^= effect[rows];
                tail[r] ^= tail[rows];
            }
        pivot[rows++] = mask;
    }
    const uint32_t need = wanted ^ base;
    uint32_t chosen = 0;
    for (size_t r = 0; r < rows; ++r)
        if ((need & pivot[r]) != 0)
            chosen ^= tail[r];
    std::string out;
    for (int i = 3; i >= 0; --i)
        out += static_cast<char>((chosen >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

std::string Bzip2Primer(char level, int64_t bit, char byte, uint32_t combined)
{
    const int inByte = static_cast<int>(bit & 7);
    // A small block of that CRC whose length in bits brings the stream, after the 32 bits of its
    // header, to the same place in a byte: tried with prefixes of growing length.
    Bzip2Piece block;
    for (std::string prefix;; prefix += static_cast<char>('a' + prefix.size() % 26)) {
        if (prefix.size() > 4096)
            throw std::bad_alloc(); // never: one in eight lengths fits
        const std::string plain = prefix + ForceBlockCrc(prefix, combined);
        std::string packed(plain.size() + 600, '\0');
        auto packedSize = static_cast<unsigned>(packed.size());
        if (BZ2_bzBuffToBuffCompress(packed.data(), &packedSize, const_cast<char*>(plain.data()),
                                     static_cast<unsigned>(plain.size()), 1, 0, 0) != BZ_OK)
            throw std::bad_alloc();
        Bzip2Blocks split;
        split.Add(packed.data(), packedSize);
        if (split.Finish() && split.Take(block) && block.bits % 8 == inByte && block.crc == combined)
            break;
    }
    std::string out = {'B', 'Z', 'h', level};
    BitWriter writer(out);
    writer.PutRange(block.bytes, block.firstBit, block.bits);
    if (inByte != 0)
        writer.Put(static_cast<unsigned char>(byte) & ((1u << (8 - inByte)) - 1), 8 - inByte);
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
        if (code == BZ_STREAM_END && strm.avail_in != 0)
            return Bzip2Decoded::Failed;
        if (produced != 0 && !out(buffer.data(), produced))
            return Bzip2Decoded::Stopped;
        if (code == BZ_STREAM_END)
            return Bzip2Decoded::Whole;
        if (strm.avail_in == 0 && produced == 0)
            return Bzip2Decoded::Failed; // the stream stops short of its end
    }
}

#include "BlockDecoder.h"

#include <vector>

// The largest a block of the format takes compressed is about 2.3 MB; held bytes beyond this
// without a marker are no bzip2 stream.
constexpr size_t kLongestPiece = 4 << 20;

struct BlockDecoder::Piece
{
    Bzip2Piece piece;
    std::string out;
    bool ok = false;
    bool big = false; // decoded to more than kPieceOutputLimit: out is empty
    DecodePool::Ticket ticket;
};

namespace {

// Decodes a stream and keeps its output unless that passes kPieceOutputLimit; false when it does
// not decode.
bool DecodeKept(const std::string& stream, std::string& kept, bool& big)
{
    kept.clear();
    big = false;
    const auto keep = [&](const char* data, size_t size) {
        if (!big && kept.size() + size <= kPieceOutputLimit) {
            kept.append(data, size);
            return true;
        }
        big = true;
        std::string().swap(kept);
        return true;
    };
    return DecodeBzip2Stream(stream, keep) == Bzip2Decoded::Whole;
}

} // namespace

BlockDecoder::BlockDecoder(DecodePool& pool, int64_t window) : pool(pool), window(window) {}

BlockDecoder::~BlockDecoder()
{
    for (const auto& piece : pieces)
        pool.Wait(piece->ticket);
}

void BlockDecoder::Submit(Bzip2Piece found)
{
    auto piece = std::make_unique<Piece>();
    piece->piece = std::move(found);
    Piece* handed = piece.get();
    const char level = blocks.Level();
    pool.Submit(handed->ticket, [handed, level] {
        try {
            const std::string stream = Bzip2PieceStream(level, {&handed->piece}, handed->piece.crc);
            handed->ok = DecodeKept(stream, handed->out, handed->big);
        } catch (...) {
            handed->ok = false; // decoded again on the update thread, which reports what fails
        }
    });
    pieces.push_back(std::move(piece));
}

int64_t BlockDecoder::Held()
{
    int64_t held = 0;
    for (const auto& piece : pieces) {
        held += static_cast<int64_t>(piece->piece.bytes.size());
        held += static_cast<int64_t>(pool.Done(piece->ticket) ? piece->out.size() : kPieceOutputLimit);
    }
    return held;
}

bool BlockDecoder::Ready(size_t index, bool wait)
{
    if (wait)
        pool.Wait(pieces[index]->ticket);
    return pool.Done(pieces[index]->ticket);
}

BlockDecoder::State BlockDecoder::Add(const char* data, size_t size, const Output& out)
{
    blocks.Add(data, size);
    Bzip2Piece found;
    while (blocks.Take(found)) {
        // Compressed bytes wait for a decoder only while the window has room for them and for
        // what they may decode to; decoded ones are written as soon as their turn comes.
        const int64_t adding = static_cast<int64_t>(found.bytes.size() + kPieceOutputLimit);
        while (!pieces.empty() && Held() + adding > window) {
            const size_t before = pieces.size();
            const State state = Drain(Mode::One, out);
            if (state != State::Going)
                return state;
            if (pieces.size() == before)
                return State::Damaged; // every waiting piece failed: no block ends among them
        }
        Submit(std::move(found));
    }
    if (blocks.Holding() > kLongestPiece)
        return State::Damaged;
    return Drain(Mode::Ready, out);
}

BlockDecoder::State BlockDecoder::Finish(const Output& out)
{
    const bool ended = blocks.Finish();
    Bzip2Piece last;
    while (blocks.Take(last))
        Submit(std::move(last));
    const State state = Drain(ended ? Mode::All : Mode::Complete, out);
    if (ended)
        return state != State::Going || combined == blocks.StreamCrc() ? state : State::Damaged;
    if (state != State::Going && state != State::NoEnd)
        return state;
    // What is left is one block: the last, when an end marker inside the bytes follows it and the
    // stream CRC holds; otherwise damaged when it fails before the bytes end.
    Bzip2Piece tail = blocks.Unfinished();
    std::vector<const Bzip2Piece*> rest;
    for (const auto& piece : pieces)
        rest.push_back(&piece->piece);
    rest.push_back(&tail);
    int64_t endBit = 0;
    uint32_t streamCrc = 0;
    if (blocks.EndInside(endBit, streamCrc)) {
        const Bzip2Piece whole = tail;
        tail.bits = endBit - tail.start;
        const uint32_t crc = rest.front()->crc;
        if (CombineBzip2Crc(combined, crc) == streamCrc) {
            const Bzip2Decoded decoded = DecodeBzip2Stream(Bzip2PieceStream(blocks.Level(), rest, crc), out);
            if (decoded == Bzip2Decoded::Whole) {
                endByte = (endBit + 80 + 7) / 8;
                return State::Ended;
            }
            if (decoded == Bzip2Decoded::Stopped)
                return State::Stopped;
        }
        tail = whole;
    }
    const auto drop = [](const char*, size_t) { return true; };
    return DecodeBzip2Stream(Bzip2PieceStream(blocks.Level(), rest, {}), drop) == Bzip2Decoded::Failed ? State::Damaged
                                                                                                       : State::NoEnd;
}

// Hands out the decoded pieces at the head, in order: those ready (Mode::Ready), the head once
// it is (Mode::One), or all of them (Mode::All: no piece follows; Mode::Complete: the stream goes on
// beyond them).
BlockDecoder::State BlockDecoder::Drain(Mode mode, const Output& out)
{
    const bool wait = mode != Mode::Ready;
    while (!pieces.empty()) {
        if (!Ready(0, wait))
            return State::Going;
        size_t count = 1;
        Piece& head = *pieces.front();
        std::vector<const Bzip2Piece*> stretch = {&head.piece};
        if (!head.ok) {
            // A block cut at a marker met by chance: decoded again joined with the pieces after it,
            // one more at a time, until it decodes whole.
            size_t bytes = stretch.front()->bytes.size();
            for (;;) {
                if (count == pieces.size())
                    return mode == Mode::All ? State::Damaged : mode == Mode::Complete ? State::NoEnd : State::Going;
                if (!Ready(count, wait))
                    return State::Going;
                // A piece that decodes alone begins a block: the stretch before it is damaged.
                if (pieces[count]->ok)
                    return State::Damaged;
                stretch.push_back(&pieces[count]->piece);
                bytes += pieces[count]->piece.bytes.size();
                ++count;
                if (bytes > kLongestPiece)
                    return State::Damaged;
                if (DecodeKept(Bzip2PieceStream(blocks.Level(), stretch, stretch.front()->crc), head.out, head.big))
                    break;
            }
        }
        const State written = Write(stretch, head.out, head.big, out);
        if (written != State::Going)
            return written;
        combined = CombineBzip2Crc(combined, head.piece.crc);
        for (size_t i = 0; i < count; ++i)
            pieces.pop_front();
        if (mode == Mode::One)
            return State::Going;
    }
    return State::Going;
}

// The decoded bytes of a stretch that decoded whole: those kept, or for a big one its stream decoded
// again straight into the output.
BlockDecoder::State BlockDecoder::Write(const std::vector<const Bzip2Piece*>& stretch, const std::string& kept,
                                        bool big, const Output& out)
{
    if (!big)
        return out(kept.data(), kept.size()) ? State::Going : State::Stopped;
    switch (DecodeBzip2Stream(Bzip2PieceStream(blocks.Level(), stretch, stretch.front()->crc), out)) {
    case Bzip2Decoded::Whole:
        return State::Going;
    case Bzip2Decoded::Stopped:
        return State::Stopped;
    case Bzip2Decoded::Failed:
    case Bzip2Decoded::Short:
        break;
    }
    return State::Damaged; // it decoded once: only memory running out fails here
}

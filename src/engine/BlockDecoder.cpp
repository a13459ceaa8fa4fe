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
    DecodePool::Ticket ticket;
};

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
            handed->ok = DecodeBzip2Stream(stream, handed->out);
        } catch (...) {
            handed->ok = false; // decoded again on the update thread, which reports what fails
        }
    });
    pieces.push_back(std::move(piece));
}

int64_t BlockDecoder::Held() const
{
    int64_t held = 0;
    for (const auto& piece : pieces)
        held += static_cast<int64_t>(piece->piece.bytes.size());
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
        // Compressed bytes wait for a decoder only while the window has room; decoded ones are
        // written as soon as their turn comes.
        while (!pieces.empty() && Held() + static_cast<int64_t>(found.bytes.size()) > window) {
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
    if (!blocks.Finish())
        return State::NoEnd;
    Bzip2Piece last;
    while (blocks.Take(last))
        Submit(std::move(last));
    const State state = Drain(Mode::All, out);
    if (state != State::Going)
        return state;
    return combined == blocks.StreamCrc() ? State::Going : State::Damaged;
}

// Hands out the decoded pieces at the head, in order: those ready (Mode::Ready), the head once
// it is (Mode::One), or all of them, no piece following (Mode::All).
BlockDecoder::State BlockDecoder::Drain(Mode mode, const Output& out)
{
    const bool wait = mode != Mode::Ready;
    const bool last = mode == Mode::All;
    while (!pieces.empty()) {
        if (!Ready(0, wait))
            return State::Going;
        size_t count = 1;
        if (!pieces.front()->ok) {
            // A block cut at a marker met by chance: decoded again joined with the pieces after it,
            // one more at a time, until it decodes whole.
            std::vector<const Bzip2Piece*> stretch = {&pieces.front()->piece};
            size_t bytes = stretch.front()->bytes.size();
            std::string decoded;
            for (;;) {
                if (count == pieces.size())
                    return last ? State::Damaged : State::Going;
                if (!Ready(count, wait))
                    return State::Going;
                stretch.push_back(&pieces[count]->piece);
                bytes += pieces[count]->piece.bytes.size();
                ++count;
                if (bytes > kLongestPiece)
                    return State::Damaged;
                if (DecodeBzip2Stream(Bzip2PieceStream(blocks.Level(), stretch, stretch.front()->crc), decoded))
                    break;
            }
            pieces.front()->out = std::move(decoded);
        }
        Piece& head = *pieces.front();
        combined = CombineBzip2Crc(combined, head.piece.crc);
        if (!out(head.out.data(), head.out.size()))
            return State::Stopped;
        for (size_t i = 0; i < count; ++i)
            pieces.pop_front();
        if (mode == Mode::One)
            return State::Going;
    }
    return State::Going;
}

#include "BlockSplitter.h"

#include "SinglePass.h"

#include <algorithm>

namespace {

// The largest a block of the format takes compressed is about 2.3 MB; held bytes beyond this
// without a marker are no bzip2 stream.
constexpr size_t kLongestPiece = 4 << 20;

// Decodes a stream and keeps its output unless that passes kPieceOutputLimit; false when it does
// not decode. plain counts the bytes decoded.
bool DecodeKept(const std::string& stream, std::string& kept, bool& big, size_t& plain)
{
    kept.clear();
    big = false;
    const auto keep = [&](const char* data, size_t size) {
        plain += size;
        big = big || kept.size() + size > kPieceOutputLimit;
        if (big)
            std::string().swap(kept);
        else
            kept.append(data, size);
        return true;
    };
    return DecodeBzip2Stream(stream, keep) == Bzip2Decoded::Whole;
}

} // namespace

struct BlockSplitter::Piece
{
    Bzip2Piece piece;
    std::string out;
    bool ok = false;
    bool big = false; // decoded to more than kPieceOutputLimit: out is empty
    DecodePool::Ticket ticket;
};

BlockSplitter::BlockSplitter(SinglePass& single, DecodePool& pool, int64_t window)
    : single(single), pool(pool), window(window)
{
}

BlockSplitter::~BlockSplitter()
{
    for (const auto& piece : pieces) // a piece may still be decoding
        pool.Wait(piece->ticket);
}

size_t BlockSplitter::Take(const char* data, size_t n)
{
    if (single.Received() == 0 && !single.OpenFirstOutput())
        return 0;
    if (!started && !LooksLikeBzip2(data, n))
        return HandBack(data, n, 0); // the server's text, say
    started = true;
    if (full) { // past the listed size: refused, as the single pass refuses it
        single.DiscardOutput();
        return 0;
    }
    lastChunk.assign(data, n);
    const size_t take = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), single.currentFile->size - in));
    if (!Add(data, take))
        return 0;
    in += static_cast<int64_t>(take);
    if (in == single.currentFile->size) {
        const Closed closed = Close();
        if (closed == Closed::Stopped)
            return 0;
        full = closed == Closed::NoEnd;
        if (full && take < n) {
            single.DiscardOutput();
            return 0;
        }
        // What follows the object belongs to the next one, as in the single pass.
        if (!full && take < n)
            return HandBack(data, n, take);
    }
    single.Progress(n, handedBack && !single.currentFile->path.empty() ? single.FileIn() : in);
    return n;
}

size_t BlockSplitter::HandBack(const char* data, size_t n, size_t start)
{
    handedBack = true;
    if (!single.Decode(data, n, start))
        return 0;
    single.Progress(n, single.FileIn());
    return n;
}

bool BlockSplitter::Idle()
{
    return !started || full || handedBack || Drain(false);
}

bool BlockSplitter::Finish()
{
    if (stopped)
        return false;
    // The body ended before the listed size: complete when the stream ended with it, or before;
    // cut short, the object stays open for the caller to judge.
    return handedBack || !started || full || Close() != Closed::Stopped;
}

bool BlockSplitter::EndedAt(const File* expected) const
{
    return (handedBack || !started) && single.EndedAt(expected);
}

bool BlockSplitter::Damaged()
{
    single.ShowDecodeError(lastChunk.data(), lastChunk.size(), kBzip2DataError);
    stopped = true;
    return false;
}

// Decoded bytes reach the file in the pieces the single pass writes at most.
bool BlockSplitter::Output(const char* data, size_t size)
{
    for (size_t at = 0; at < size; at += kTransferBufferSize)
        if (!single.WriteOutput(data + at, std::min(kTransferBufferSize, size - at))) {
            stopped = true;
            return false;
        }
    return true;
}

std::string BlockSplitter::Stream(const std::vector<const Bzip2Piece*>& stretch, std::optional<uint32_t> crc) const
{
    return Bzip2PieceStream(blocks.Level(), stretch, crc);
}

void BlockSplitter::Submit(Bzip2Piece found)
{
    auto piece = std::make_unique<Piece>();
    piece->piece = std::move(found);
    Piece* handed = piece.get();
    const char level = blocks.Level();
    pool.Submit(handed->ticket, [handed, level] {
        size_t plain = 0;
        try {
            const std::string stream = Bzip2PieceStream(level, {&handed->piece}, handed->piece.crc);
            handed->ok = DecodeKept(stream, handed->out, handed->big, plain);
        } catch (...) {
            handed->ok = false; // decoded again on the update thread, which reports what fails
        }
        return plain;
    });
    pieces.push_back(std::move(piece));
}

int64_t BlockSplitter::Held()
{
    int64_t held = 0;
    for (const auto& piece : pieces)
        held += static_cast<int64_t>(piece->piece.bytes.size() +
                                     (pool.Done(piece->ticket) ? piece->out.size() : kPieceOutputLimit));
    return held;
}

bool BlockSplitter::Ready(size_t index, bool wait)
{
    if (wait)
        pool.Wait(pieces[index]->ticket);
    return pool.Done(pieces[index]->ticket);
}

bool BlockSplitter::Add(const char* data, size_t size)
{
    blocks.Add(data, size);
    Bzip2Piece found;
    while (blocks.Take(found)) {
        // Compressed bytes wait for a decoder only while the window has room for them and for what
        // they may decode to; decoded ones are written as soon as their turn comes.
        const int64_t adding = static_cast<int64_t>(found.bytes.size() + kPieceOutputLimit);
        while (!pieces.empty() && Held() + adding > window) {
            const size_t before = pieces.size();
            if (!Drain(true, 1))
                return false;
            if (pieces.size() == before)
                return Damaged(); // every waiting piece failed: no block ends among them
        }
        Submit(std::move(found));
    }
    return blocks.Holding() > kLongestPiece ? Damaged() : Drain(false);
}

// Gives out the decoded pieces at the head in order, at most count: those ready, or with wait each
// in turn. A head that does not decode waits for the pieces after it. False when a box said why.
bool BlockSplitter::Drain(bool wait, size_t count)
{
    for (; count > 0 && !pieces.empty(); --count) {
        if (!Ready(0, wait))
            return true;
        Piece& head = *pieces.front();
        std::vector<const Bzip2Piece*> stretch = {&head.piece};
        size_t bytes = head.piece.bytes.size();
        // A block cut at a marker met by chance: decoded again joined with the pieces after it, one
        // more at a time, until it decodes whole. A piece that decodes alone begins a block.
        while (!head.ok) {
            const size_t next = stretch.size();
            if (next == pieces.size() || !Ready(next, wait))
                return true;
            bytes += pieces[next]->piece.bytes.size();
            if (pieces[next]->ok || bytes > kLongestPiece)
                return Damaged();
            stretch.push_back(&pieces[next]->piece);
            size_t plain = 0;
            head.ok = DecodeKept(Stream(stretch, head.piece.crc), head.out, head.big, plain);
        }
        if (!Write(stretch, head))
            return false;
        combined = CombineBzip2Crc(combined, head.piece.crc);
        pieces.erase(pieces.begin(), pieces.begin() + static_cast<ptrdiff_t>(stretch.size()));
    }
    return true;
}

// The decoded bytes of a stretch: those kept, or for a big one its stream decoded again straight
// into the output.
bool BlockSplitter::Write(const std::vector<const Bzip2Piece*>& stretch, const Piece& head)
{
    if (!head.big)
        return Output(head.out.data(), head.out.size());
    const auto out = [this](const char* data, size_t size) { return Output(data, size); };
    switch (DecodeBzip2Stream(Stream(stretch, head.piece.crc), out)) {
    case Bzip2Decoded::Whole:
        return true;
    case Bzip2Decoded::Stopped:
        return false;
    default:
        return Damaged(); // it decoded once: only memory running out fails here
    }
}

// After the object's last byte, or the body's: the rest decoded and given out, the stream CRC
// checked and the file judged. Without the stream's end where the bytes end, the stream may end
// inside the last piece: what follows it then goes to the single pass.
BlockSplitter::Closed BlockSplitter::Close()
{
    const bool ended = blocks.Finish();
    Bzip2Piece last;
    while (blocks.Take(last))
        Submit(std::move(last));
    if (!Drain(true))
        return Closed::Stopped;
    std::string after;
    if (ended && (!pieces.empty() || combined != blocks.StreamCrc())) {
        Damaged();
        return Closed::Stopped;
    }
    if (!ended) {
        // What is left is one block: the last, when an end marker inside the bytes follows it and
        // the stream CRC holds; otherwise damaged when it fails before the bytes end.
        Bzip2Piece tail = blocks.Unfinished();
        std::vector<const Bzip2Piece*> rest;
        for (const auto& piece : pieces)
            rest.push_back(&piece->piece);
        rest.push_back(&tail);
        int64_t endBit = 0;
        uint32_t streamCrc = 0;
        Bzip2Decoded decoded = Bzip2Decoded::Failed;
        if (blocks.EndInside(endBit, streamCrc) && CombineBzip2Crc(combined, rest.front()->crc) == streamCrc) {
            const int64_t bits = tail.bits;
            tail.bits = endBit - tail.start;
            const auto out = [this](const char* data, size_t size) { return Output(data, size); };
            decoded = DecodeBzip2Stream(Stream(rest, rest.front()->crc), out);
            tail.bits = bits;
        }
        if (decoded == Bzip2Decoded::Stopped)
            return Closed::Stopped;
        if (decoded != Bzip2Decoded::Whole) {
            const auto drop = [](const char*, size_t) { return true; };
            if (DecodeBzip2Stream(Stream(rest, {}), drop) == Bzip2Decoded::Failed)
                Damaged();
            return stopped ? Closed::Stopped : Closed::NoEnd;
        }
        after = blocks.HeldFrom((endBit + 80 + 7) / 8);
    }
    pieces.clear();
    if (!single.FinishFile()) {
        stopped = true;
        return Closed::Stopped;
    }
    handedBack = true;
    return after.empty() || single.Decode(after.data(), after.size(), 0) ? Closed::Ended : Closed::Stopped;
}

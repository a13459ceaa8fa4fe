/*
 * Wraps libbz2 decompression, with the library's struct kept in State. Start opens a stream,
 * SetInput points it at the caller's bytes without copying them, and Decode fills one output
 * buffer per call and keeps the library's code. InputLeft and NextInput then show where in those
 * bytes decoding stopped.
 */
#include "Bzip2Stream.h"

#include <bzlib.h>

struct Bzip2Stream::State
{
    bz_stream strm{};
    bool active = false;
};

Bzip2Stream::Bzip2Stream() : state(std::make_unique<State>()) {}

Bzip2Stream::~Bzip2Stream()
{
    End();
}

bool Bzip2Stream::Start()
{
    // Releases an earlier stream first, since clearing the struct would lose the pointer to its
    // memory.
    End();
    state->strm = bz_stream{};
    if (BZ2_bzDecompressInit(&state->strm, 0, 0) != BZ_OK)
        return false;
    state->active = true;
    return true;
}

void Bzip2Stream::End()
{
    if (state->active) {
        BZ2_bzDecompressEnd(&state->strm);
        state->active = false;
    }
}

bool Bzip2Stream::Active() const
{
    return state->active;
}

void Bzip2Stream::SetInput(const char* data, size_t size)
{
    state->strm.next_in = const_cast<char*>(data);
    state->strm.avail_in = static_cast<unsigned>(size);
}

size_t Bzip2Stream::InputLeft() const
{
    return state->strm.avail_in;
}

const char* Bzip2Stream::NextInput() const
{
    return state->strm.next_in;
}

Bzip2Stream::Result Bzip2Stream::Decode(char* out, size_t capacity, size_t& produced)
{
    bz_stream& strm = state->strm;
    strm.next_out = out;
    strm.avail_out = static_cast<unsigned>(capacity);
    code = BZ2_bzDecompress(&strm);
    produced = capacity - strm.avail_out;
    switch (code) {
    case BZ_OK:
        return Result::Ok;
    case BZ_STREAM_END:
        return Result::StreamEnd;
    case BZ_DATA_ERROR_MAGIC:
        return Result::NotBzip2;
    default:
        return Result::Error;
    }
}

int64_t Bzip2Stream::TotalIn() const
{
    return static_cast<int64_t>((static_cast<uint64_t>(state->strm.total_in_hi32) << 32) | state->strm.total_in_lo32);
}

// Sets the count TotalIn goes on from; decoding is not affected. A count of 0x100000005 becomes
// high half 1 and low half 5. Call it after Start, which clears both.
void Bzip2Stream::CountFrom(int64_t count)
{
    state->strm.total_in_lo32 = static_cast<unsigned>(static_cast<uint64_t>(count) & 0xFFFFFFFFu);
    state->strm.total_in_hi32 = static_cast<unsigned>(static_cast<uint64_t>(count) >> 32);
}

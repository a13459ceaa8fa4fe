#include "Bzip2Decoder.h"

#include <bzlib.h>

struct Bzip2Decoder::State
{
    bz_stream strm{};
    bool active = false;
};

Bzip2Decoder::Bzip2Decoder() : state(std::make_unique<State>()) {}

Bzip2Decoder::~Bzip2Decoder()
{
    End();
}

bool Bzip2Decoder::Start()
{
    End();
    state->strm = bz_stream{};
    if (BZ2_bzDecompressInit(&state->strm, 0, 0) != BZ_OK)
        return false;
    state->active = true;
    return true;
}

void Bzip2Decoder::End()
{
    if (state->active) {
        BZ2_bzDecompressEnd(&state->strm);
        state->active = false;
    }
}

bool Bzip2Decoder::Active() const
{
    return state->active;
}

void Bzip2Decoder::Feed(const char* data, size_t size)
{
    state->strm.next_in = const_cast<char*>(data);
    state->strm.avail_in = static_cast<unsigned>(size);
}

size_t Bzip2Decoder::InputLeft() const
{
    return state->strm.avail_in;
}

Decoder::Result Bzip2Decoder::Take(char* out, size_t capacity, size_t& produced)
{
    bz_stream& strm = state->strm;
    strm.next_out = out;
    strm.avail_out = static_cast<unsigned>(capacity);
    code = BZ2_bzDecompress(&strm); // an ended stream has no state: BZ_PARAM_ERROR
    produced = capacity - strm.avail_out;
    switch (code) {
    case BZ_OK:
        return Result::Ok;
    case BZ_STREAM_END:
        return Result::StreamEnd;
    case BZ_DATA_ERROR_MAGIC:
        return Result::Foreign;
    default:
        return Result::Error;
    }
}

int64_t Bzip2Decoder::TotalIn() const
{
    return static_cast<int64_t>((static_cast<uint64_t>(state->strm.total_in_hi32) << 32) | state->strm.total_in_lo32);
}

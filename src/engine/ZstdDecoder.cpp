#include "ZstdDecoder.h"

#include <zstd.h>
#include <zstd_errors.h>

namespace {

constexpr unsigned char kMagic[] = {0x28, 0xB5, 0x2F, 0xFD};

} // namespace

ZstdDecoder::~ZstdDecoder()
{
    ZSTD_freeDCtx(context);
}

bool ZstdDecoder::Start()
{
    if (context == nullptr && (context = ZSTD_createDCtx()) == nullptr)
        return false;
    ZSTD_DCtx_reset(context, ZSTD_reset_session_and_parameters);
    if (ZSTD_isError(ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, kZstdWindowLog)))
        return false;
    active = true;
    totalIn = 0;
    data = nullptr;
    size = pos = 0;
    return true;
}

void ZstdDecoder::Feed(const char* bytes, size_t count)
{
    data = bytes;
    size = count;
    pos = 0;
}

Decoder::Result ZstdDecoder::Take(char* out, size_t capacity, size_t& produced)
{
    produced = 0;
    if (!active) {
        code = ZSTD_error_stage_wrong;
        return Result::Error;
    }
    // The server's text, where a frame should begin.
    for (size_t i = 0; totalIn + static_cast<int64_t>(i) < 4 && pos + i < size; ++i)
        if (static_cast<unsigned char>(data[pos + i]) != kMagic[totalIn + static_cast<int64_t>(i)])
            return Result::Foreign;
    ZSTD_inBuffer in{data, size, pos};
    ZSTD_outBuffer output{out, capacity, 0};
    const size_t left = ZSTD_decompressStream(context, &output, &in);
    totalIn += static_cast<int64_t>(in.pos - pos);
    pos = in.pos;
    produced = output.pos;
    if (ZSTD_isError(left)) {
        code = ZSTD_getErrorCode(left);
        return Result::Error;
    }
    code = 0;
    return left == 0 ? Result::StreamEnd : Result::Ok;
}

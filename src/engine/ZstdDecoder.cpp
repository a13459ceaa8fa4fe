// The zstd decoder of the receive path: one frame with its content checksum. Its window is bounded:
// a frame that asks for more is a decoding error, like a damaged frame.
#include "Decoder.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <memory>

namespace {

// 2^23 bytes: a decoder holds at most an 8 MiB window and one 128 KiB block, whatever the frame
// asks for. packforge writes no frame beyond it.
constexpr int kZstdWindowLog = 23;
constexpr unsigned char kMagic[] = {0x28, 0xB5, 0x2F, 0xFD};

class ZstdDecoder : public Decoder
{
public:
    ~ZstdDecoder() override { ZSTD_freeDCtx(context); }

    bool Start() override
    {
        if (context == nullptr && (context = ZSTD_createDCtx()) == nullptr)
            return false;
        ZSTD_DCtx_reset(context, ZSTD_reset_session_and_parameters);
        active = !ZSTD_isError(ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, kZstdWindowLog));
        totalIn = 0;
        Feed(nullptr, 0);
        return active;
    }
    void End() override { active = false; }
    bool Active() const override { return active; }
    void Feed(const char* bytes, size_t count) override
    {
        data = bytes;
        size = count;
        pos = 0;
    }
    size_t InputLeft() const override { return size - pos; }
    // Input that does not begin with the frame magic is Foreign; an ended stream answers
    // ZSTD_error_stage_wrong.
    Result Take(char* out, size_t capacity, size_t& produced) override
    {
        produced = 0;
        if (!active) {
            code = ZSTD_error_stage_wrong;
            return Result::Error;
        }
        // The server's text, where a frame should begin.
        for (int64_t i = 0; totalIn + i < 4 && pos + i < size; ++i)
            if (static_cast<unsigned char>(data[pos + i]) != kMagic[totalIn + i])
                return Result::Foreign;
        ZSTD_inBuffer in{data, size, pos};
        ZSTD_outBuffer output{out, capacity, 0};
        const size_t left = ZSTD_decompressStream(context, &output, &in);
        totalIn += static_cast<int64_t>(in.pos - pos);
        pos = in.pos;
        produced = output.pos;
        code = ZSTD_isError(left) ? ZSTD_getErrorCode(left) : 0;
        return code != 0 ? Result::Error : left == 0 ? Result::StreamEnd : Result::Ok;
    }
    int Code() const override { return code; }
    int64_t TotalIn() const override { return totalIn; }

private:
    ZSTD_DCtx* context = nullptr;
    bool active = false;
    const char* data = nullptr;
    size_t size = 0, pos = 0;
    int64_t totalIn = 0;
    int code = 0;
};

} // namespace

std::unique_ptr<Decoder> MakeZstdDecoder()
{
    return std::make_unique<ZstdDecoder>();
}

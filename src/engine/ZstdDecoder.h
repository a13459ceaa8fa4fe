#pragma once
// The zstd decoder of the receive path: one frame with its content checksum. Its window is bounded
// by kZstdWindowLog: a frame that asks for more is a decoding error, like a damaged frame.
#include "Decoder.h"

#include <cstdint>

// 2^23 bytes: a decoder holds at most an 8 MiB window and one 128 KiB block, whatever the frame
// asks for. packforge writes no frame beyond it.
constexpr int kZstdWindowLog = 23;

struct ZSTD_DCtx_s;

class ZstdDecoder : public Decoder
{
public:
    ZstdDecoder() = default;
    ~ZstdDecoder() override;
    ZstdDecoder(const ZstdDecoder&) = delete;
    ZstdDecoder& operator=(const ZstdDecoder&) = delete;

    bool Start() override;
    void End() override { active = false; }
    bool Active() const override { return active; }
    void Feed(const char* data, size_t size) override;
    size_t InputLeft() const override { return size - pos; }
    // Input that does not begin with the frame magic is Foreign; an ended stream answers
    // ZSTD_error_stage_wrong.
    Result Take(char* out, size_t capacity, size_t& produced) override;
    int Code() const override { return code; }
    int64_t TotalIn() const override { return totalIn; }

private:
    ZSTD_DCtx_s* context = nullptr;
    bool active = false;
    const char* data = nullptr;
    size_t size = 0, pos = 0;
    int64_t totalIn = 0;
    int code = 0;
};

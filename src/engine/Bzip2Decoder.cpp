// The bzip2 decoder of the receive path, owning the library's stream state.
#include "Decoder.h"

#include <bzlib.h>

#include <memory>

namespace {

// Start, then Feed a chunk and call Take until the input is used up. After StreamEnd, InputLeft
// tells how many bytes of the chunk follow the stream.
class Bzip2Decoder : public Decoder
{
public:
    ~Bzip2Decoder() override { End(); }

    bool Start() override
    {
        // Frees a stream still open, so Start can also be used to begin again for the next one.
        End();
        strm = bz_stream{};
        active = BZ2_bzDecompressInit(&strm, 0, 0) == BZ_OK;
        return active;
    }
    void End() override
    {
        // The flag makes a second End harmless, such as the destructor's after an explicit one.
        if (active)
            BZ2_bzDecompressEnd(&strm);
        active = false;
    }
    bool Active() const override { return active; }
    void Feed(const char* data, size_t size) override
    {
        // The library reads straight from the caller's buffer, which must stay valid until
        // InputLeft is 0 or other input is set.
        strm.next_in = const_cast<char*>(data);
        strm.avail_in = static_cast<unsigned>(size);
    }
    size_t InputLeft() const override { return strm.avail_in; }
    // BZ_DATA_ERROR_MAGIC is Foreign; an ended stream has no state and answers BZ_PARAM_ERROR.
    Result Take(char* out, size_t capacity, size_t& produced) override
    {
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
            return Result::Foreign;
        default:
            return Result::Error;
        }
    }
    int Code() const override { return code; }
    int64_t TotalIn() const override
    {
        // The high half is widened before the shift; 32 bits would not hold the result.
        return static_cast<int64_t>((uint64_t(strm.total_in_hi32) << 32) | strm.total_in_lo32);
    }

private:
    bz_stream strm{};
    bool active = false;
    int code = 0;
};

} // namespace

std::unique_ptr<Decoder> MakeBzip2Decoder()
{
    return std::make_unique<Bzip2Decoder>();
}

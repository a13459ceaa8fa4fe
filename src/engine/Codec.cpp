/*
 * Looks up codec rows in a constant table, by enumeration value or by name, which works only while
 * row order matches enumeration order.
 */
#include "Codec.h"

#include "Decoder.h"

#include <zstd_errors.h>

#include <array>

// Each in its codec's own file.
std::unique_ptr<Decoder> MakeBzip2Decoder();
std::unique_ptr<Decoder> MakeZstdDecoder();

namespace {

// In the order of the enumeration.
const std::array<CodecInfo, kCodecCount> kCodecs = {{
    {u"bzip2", ".bz2", u"BZ_Error: ", MakeBzip2Decoder, 0},
    {u"zstd", ".zst", u"ZSTD_Error: ", MakeZstdDecoder, ZSTD_error_srcSize_wrong},
}};

} // namespace

const CodecInfo& Describe(Codec codec)
{
    return kCodecs[static_cast<size_t>(codec)];
}

bool FindCodec(std::u16string_view name, Codec& codec)
{
    for (size_t i = 0; i < kCodecs.size(); ++i)
        if (kCodecs[i].name == name) {
            codec = static_cast<Codec>(i);
            return true;
        }
    // codec keeps what the caller had in it, so a manifest entry stays at its default.
    return false;
}

/*
 * Compresses the whole input in one call on a context that is freed on return or throw, and turns
 * a compression error into an exception.
 */
#include "ZstdUtil.h"

#include <zstd.h>

#include <memory>
#include <stdexcept>

std::string ZstdCompress(std::string_view data, int level, int windowLog)
{
    const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    if (windowLog != 0)
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, windowLog);
    // The bound is the worst case for this input size; resize later cuts off the unused tail.
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const size_t size = ZSTD_compress2(context.get(), out.data(), out.size(), data.data(), data.size());
    if (ZSTD_isError(size))
        throw std::runtime_error(ZSTD_getErrorName(size));
    out.resize(size);
    return out;
}

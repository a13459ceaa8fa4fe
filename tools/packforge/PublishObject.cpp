/*
 * Reads a file once in blocks and from that pass makes its MD5 and, in CompressFile, its bzip2 or
 * zstd object. The digest is of the plain content while objectSize counts compressed bytes, and
 * both come from the same bytes read, so they describe the same state of the file. Functions
 * return false with a message in error, and digest is set only on success. They share no mutable
 * state, and each call has its own buffers, handles and codec context.
 */
#include "PublishObject.h"

#include "platform/Digest.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <bzlib.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace packforge {
namespace {

// Size of each read and of each output block. It must fit in an unsigned int, because bzlib counts
// its buffers in that type.
constexpr size_t kBufferSize = 256 * 1024;

class Md5
{
public:
    Md5() { hash.Start(); }
    void Update(const void* data, size_t size) { hash.Add(data, size); }
    Md5Digest Final()
    {
        Md5Digest digest{};
        hash.Finish(digest);
        return digest;
    }

private:
    platform::Md5Hash hash;
};

// Owns the bzlib stream, so that every return from CompressFile frees it. It cannot be copied,
// because bzlib's internal state points back to the bz_stream it was started with.
class Compressor
{
public:
    // The member initializers run first, so stream is zeroed here and bzlib uses its default
    // allocator. 9 selects the largest block size, 900k.
    Compressor() { ok = BZ2_bzCompressInit(&stream, 9, 0, 0) == BZ_OK; }
    ~Compressor()
    {
        // After a failed start there is nothing to end.
        if (ok)
            BZ2_bzCompressEnd(&stream);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool ok = false;
    bz_stream stream{};
};

std::u16string Wide(const fs::path& path)
{
    return platform::FromUtf8(path.string());
}

std::string Failure(const char* what, const fs::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

} // namespace

std::string HexDigest(const Md5Digest& digest)
{
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        // High half first: 0xAF gives 10 and 15, so "af".
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

// progress gets the bytes of each block, not a running total, so the caller has to add them up.
bool HashFile(const fs::path& file, Md5Digest& digest, std::string& error, const ReadProgress& progress)
{
    platform::FileHandle in;
    int code = 0;
    if (!in.OpenRead(Wide(file), code)) {
        error = Failure("cannot read", file, code);
        return false;
    }
    std::vector<char> buffer(kBufferSize);
    Md5 md5;
    for (;;) {
        // 0 is the end of the file and a negative count a failure, with the reason in errno.
        long long n = in.Read(buffer.data(), buffer.size());
        if (n < 0) {
            error = Failure("cannot read", file, errno);
            return false;
        }
        if (n == 0)
            break;
        md5.Update(buffer.data(), static_cast<size_t>(n));
        if (progress)
            progress(static_cast<uint64_t>(n));
    }
    digest = md5.Final();
    return true;
}

namespace {

// One zstd frame of the whole file, as it is read.
bool CompressZstd(platform::FileHandle& in, platform::FileHandle& out, const fs::path& file, const fs::path& object,
                  int level, Md5& md5, uint64_t& objectSize, std::string& error, const ReadProgress& progress)
{
    // The deleter frees the context on every return, and is not called when creation gave null.
    const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    std::error_code ec;
    const uint64_t size = fs::file_size(file, ec);
    // The pledged size goes into the frame header, and zstd reports an error if the bytes fed in
    // do not add up to it. A file that grows or shrinks while it is read therefore fails instead
    // of giving a wrong object. The checksum flag adds a checksum of the content to the frame.
    if (!context || ec || ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, level)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1)) ||
        ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(context.get(), size))) {
        error = "cannot start zstd for " + file.string();
        return false;
    }
    std::vector<char> input(kBufferSize), output(kBufferSize);
    objectSize = 0;
    // The read that returns 0 makes one more round, which ends the frame. An empty file goes
    // straight to it and still gives a valid frame.
    for (bool last = false; !last;) {
        const long long n = in.Read(input.data(), input.size());
        if (n < 0) {
            error = Failure("cannot read", file, errno);
            return false;
        }
        md5.Update(input.data(), static_cast<size_t>(n));
        last = n == 0;
        ZSTD_inBuffer from{input.data(), static_cast<size_t>(n), 0};
        // While there is input, the loop stops once the block is consumed, as zstd may hold output
        // back for later. In the last round it runs until zstd has 0 bytes left to flush; left
        // starts at 1 so that this round is entered although there is no input.
        for (size_t left = 1; last ? left != 0 : from.pos < from.size;) {
            ZSTD_outBuffer to{output.data(), output.size(), 0};
            left = ZSTD_compressStream2(context.get(), &to, &from, last ? ZSTD_e_end : ZSTD_e_continue);
            if (ZSTD_isError(left)) {
                error = "zstd failed on " + file.string() + " (" + ZSTD_getErrorName(left) + ")";
                return false;
            }
            size_t written = 0;
            int code = 0;
            if (to.pos != 0 && !out.Write(output.data(), to.pos, written, code)) {
                error = Failure("cannot write", object, code);
                return false;
            }
            objectSize += to.pos;
        }
        if (progress && n > 0)
            progress(static_cast<uint64_t>(n));
    }
    return true;
}

} // namespace

// On failure the object is not removed here and may be incomplete, and objectSize may hold a
// partial count, so the caller must use neither.
bool CompressFile(const fs::path& file, const fs::path& object, Md5Digest& digest, uint64_t& objectSize,
                  std::string& error, const ReadProgress& progress, ObjectCodec codec)
{
    platform::FileHandle in, out;
    int code = 0;
    if (!in.OpenRead(Wide(file), code)) {
        error = Failure("cannot read", file, code);
        return false;
    }
    // Created only after the source has opened, so an unreadable source leaves the object path
    // untouched.
    if (!out.Create(Wide(object), code)) {
        error = Failure("cannot write", object, code);
        return false;
    }
    if (codec.zstd) {
        Md5 md5;
        // Level 0 stands for the default. The bzip2 branch below does not look at the level.
        if (!CompressZstd(in, out, file, object, codec.level ? codec.level : kZstdDefaultLevel, md5, objectSize, error,
                          progress))
            return false;
        // Closed before returning, so the caller can rename or read the object at once.
        out.Close();
        digest = md5.Final();
        return true;
    }
    Compressor bz;
    if (!bz.ok) {
        error = "cannot start bzip2 for " + file.string();
        return false;
    }
    std::vector<char> input(kBufferSize), output(kBufferSize);
    Md5 md5;
    objectSize = 0;
    bool finished = false;
    while (!finished) {
        long long n = in.Read(input.data(), input.size());
        if (n < 0) {
            error = Failure("cannot read", file, errno);
            return false;
        }
        md5.Update(input.data(), static_cast<size_t>(n));
        bz.stream.next_in = input.data();
        bz.stream.avail_in = static_cast<unsigned int>(n);
        // bzlib rejects BZ_RUN without input, so the empty read at the end has to switch to
        // BZ_FINISH.
        int action = n == 0 ? BZ_FINISH : BZ_RUN;
        int rc;
        // One block may need several output buffers. BZ_RUN repeats until its input is used up,
        // BZ_FINISH until bzlib reports the end of the stream; stopping earlier would cut the
        // object short.
        do {
            bz.stream.next_out = output.data();
            bz.stream.avail_out = static_cast<unsigned int>(output.size());
            rc = BZ2_bzCompress(&bz.stream, action);
            // Only negative codes are errors; the progress codes and BZ_STREAM_END are positive.
            if (rc < 0) {
                error = "bzip2 failed on " + file.string() + " (" + std::to_string(rc) + ")";
                return false;
            }
            // avail_out is the room left: 262144 - 262044 gives 100 bytes to write. It is often 0
            // while bzlib is still filling a block.
            size_t produced = output.size() - bz.stream.avail_out;
            size_t written = 0;
            if (produced && !out.Write(output.data(), produced, written, code)) {
                error = Failure("cannot write", object, code);
                return false;
            }
            objectSize += produced;
        } while (action == BZ_RUN ? bz.stream.avail_in > 0 : rc != BZ_STREAM_END);
        finished = action == BZ_FINISH;
        if (progress && n > 0)
            progress(static_cast<uint64_t>(n));
    }
    out.Close();
    digest = md5.Final();
    return true;
}

} // namespace packforge

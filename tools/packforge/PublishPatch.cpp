/*
 * Turns a file's new content into a patch against its earlier one, and a compressed object back
 * into plain bytes. MakePatch maps both contents into memory, lets zstd compress the new one with
 * the old one as prefix, and gives up once the output reaches the caller's limit. DecodeObject
 * streams through two fixed buffers, with one loop for zstd and one for bzip2 sharing the same
 * refill and write steps. Working state lives in the locals of each call, and failures come back
 * as a message naming a file.
 */
#include "PublishPatch.h"

#include "platform/FileMapping.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <bzlib.h>
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace packforge {
namespace {

constexpr size_t kBufferSize = 256 * 1024;

std::u16string Wide(const fs::path& path)
{
    return platform::FromUtf8(path.string());
}

std::string Failure(const char* what, const fs::path& path, int code)
{
    return std::string(what) + " " + path.string() + ": " + platform::ToUtf8(platform::FileErrorText(code));
}

bool MapFile(const fs::path& path, platform::FileHandle& file, platform::FileMapping& view, std::string& error)
{
    int code = 0;
    if (!file.OpenRead(Wide(path), code) || !view.MapRead(file, code)) {
        error = Failure("cannot map", path, code);
        return false;
    }
    return true;
}

} // namespace

// Both bounds are inclusive: exactly 32 MiB (33,554,432 bytes) still gets level 19, one byte more
// gets 9, and anything above 256 MiB gets 3.
int PatchLevel(uint64_t newSize)
{
    if (newSize <= (uint64_t{32} << 20))
        return 19;
    if (newSize <= (uint64_t{256} << 20))
        return 9;
    return 3;
}

PatchOutcome MakePatch(const fs::path& oldFile, const fs::path& newFile, const fs::path& patch, uint64_t limit,
                       uint64_t& patchSize, std::string& error)
{
    // The zstd context declared below refers to the mapped bytes without copying them, so the
    // views must outlive it. Being declared first, they are destroyed last.
    platform::FileHandle oldHandle, newHandle, out;
    platform::FileMapping oldView, newView;
    if (!MapFile(oldFile, oldHandle, oldView, error) || !MapFile(newFile, newHandle, newView, error))
        return PatchOutcome::Failed;
    // Decided before the patch file is created, so this outcome leaves nothing on disk. An empty
    // new content counts as not worth a patch.
    if (oldView.Size() > kPatchMaxBytes || newView.Size() > kPatchMaxBytes || newView.Size() == 0)
        return PatchOutcome::NotWorth;

    const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    // The window covers the whole earlier content and the new one, as far as zstd reaches.
    const uint64_t span = std::max<uint64_t>(oldView.Size(), newView.Size());
    // bit_width gives the first power of two above the larger content: 100,000,000 bytes give 27,
    // a window of 134,217,728. Exactly 2^31 bytes would give 32, which the clamp brings down to
    // 31.
    const int windowLog = std::clamp(static_cast<int>(std::bit_width(span)), 10, 31);
    auto set = [&](ZSTD_cParameter parameter, int value) {
        return !ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), parameter, value));
    };
    // The null test must come first, since the setters use the context. The pledged size lets zstd
    // write the content size into the frame header and makes it fail if a different amount is fed.
    // The prefix holds for the next frame only, and a decoder needs the same old bytes to read
    // that frame. An empty old content is skipped, which leaves a plain frame.
    if (!context || !set(ZSTD_c_compressionLevel, PatchLevel(newView.Size())) || !set(ZSTD_c_windowLog, windowLog) ||
        !set(ZSTD_c_enableLongDistanceMatching, 1) || !set(ZSTD_c_checksumFlag, 1) ||
        ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(context.get(), newView.Size())) ||
        (oldView.Size() > 0 && ZSTD_isError(ZSTD_CCtx_refPrefix(context.get(), oldView.Data(), oldView.Size())))) {
        error = "cannot start zstd for a patch of " + newFile.string();
        return PatchOutcome::Failed;
    }
    int code = 0;
    if (!out.Create(Wide(patch), code)) {
        error = Failure("cannot write", patch, code);
        return PatchOutcome::Failed;
    }
    std::vector<char> buffer(kBufferSize);
    ZSTD_inBuffer in{newView.Data(), newView.Size(), 0};
    patchSize = 0;
    // With ZSTD_e_end the return value is what zstd still has to flush, and 0 means the frame is
    // complete. The starting 1 only gets the loop going.
    for (size_t left = 1; left != 0;) {
        ZSTD_outBuffer to{buffer.data(), buffer.size(), 0};
        left = ZSTD_compressStream2(context.get(), &to, &in, ZSTD_e_end);
        if (ZSTD_isError(left)) {
            error = "zstd failed on a patch of " + newFile.string() + " (" + ZSTD_getErrorName(left) + ")";
            return PatchOutcome::Failed;
        }
        size_t written = 0;
        if (to.pos != 0 && !out.Write(buffer.data(), to.pos, written, code)) {
            error = Failure("cannot write", patch, code);
            return PatchOutcome::Failed;
        }
        patchSize += to.pos;
        // Tested after each chunk of at most 256 KiB, so a hopeless patch costs little more than
        // its limit: with full chunks and a limit of 1,000,000, the fourth brings the size to
        // 1,048,576 and ends the work. The file is closed first because Windows does not normally
        // delete an open one.
        if (patchSize >= limit) {
            out.Close();
            std::error_code ec;
            fs::remove(patch, ec);
            return PatchOutcome::NotWorth;
        }
    }
    out.Close();
    return PatchOutcome::Made;
}

bool DecodeObject(const fs::path& object, bool zstd, const fs::path& plain, std::string& error)
{
    platform::FileHandle in, out;
    int code = 0;
    if (!in.OpenRead(Wide(object), code)) {
        error = Failure("cannot read", object, code);
        return false;
    }
    if (!out.Create(Wide(plain), code)) {
        error = Failure("cannot write", plain, code);
        return false;
    }
    std::vector<char> input(kBufferSize), output(kBufferSize);
    auto put = [&](size_t n) {
        size_t written = 0;
        if (n != 0 && !out.Write(output.data(), n, written, code)) {
            error = Failure("cannot write", plain, code);
            return false;
        }
        return true;
    };
    // Fed until the stream ends; past the end of the file only what the decoder still holds.
    bool atEnd = false;
    size_t inSize = 0, inPos = 0;
    // Reads only once the decoder has used up the previous input, because a full output buffer can
    // leave some of it unread. A read of 0 bytes sets atEnd and leaves the input empty, so later
    // rounds just drain the decoder.
    auto refill = [&] {
        if (inPos < inSize || atEnd)
            return true;
        const long long n = in.Read(input.data(), input.size());
        if (n < 0) {
            error = Failure("cannot read", object, errno);
            return false;
        }
        atEnd = n == 0;
        inSize = static_cast<size_t>(n);
        inPos = 0;
        return true;
    };
    const std::string damaged = "the kept object " + object.string() + " is damaged or cut short";
    if (zstd) {
        const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
        // By default zstd refuses to stream frames with windows above 2^27 bytes.
        ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 31);
        for (size_t left = 1; left != 0;) {
            if (!refill())
                return false;
            ZSTD_inBuffer from{input.data(), inSize, inPos};
            ZSTD_outBuffer to{output.data(), output.size(), 0};
            left = ZSTD_decompressStream(context.get(), &to, &from);
            inPos = from.pos;
            // No input left, no output produced and the frame still open means the object was cut
            // short. An empty object file ends here in the first round.
            if (ZSTD_isError(left) || (atEnd && to.pos == 0 && left != 0)) {
                error = damaged;
                return false;
            }
            if (!put(to.pos))
                return false;
        }
        return true;
    }
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
        error = "cannot start bzip2";
        return false;
    }
    // Created only after a successful init, so that every return below releases the decoder's
    // memory exactly once.
    const std::unique_ptr<bz_stream, int (*)(bz_stream*)> owner(&stream, BZ2_bzDecompressEnd);
    for (int rc = BZ_OK; rc != BZ_STREAM_END;) {
        if (!refill())
            return false;
        stream.next_in = input.data() + inPos;
        stream.avail_in = static_cast<unsigned>(inSize - inPos);
        stream.next_out = output.data();
        stream.avail_out = static_cast<unsigned>(output.size());
        rc = BZ2_bzDecompress(&stream);
        inPos = inSize - stream.avail_in;
        const size_t produced = output.size() - stream.avail_out;
        // At the end of the file bzip2 may keep answering BZ_OK without progress, so without the
        // second test a truncated object would loop forever.
        if ((rc != BZ_OK && rc != BZ_STREAM_END) || (atEnd && produced == 0 && rc != BZ_STREAM_END)) {
            error = damaged;
            return false;
        }
        if (!put(produced))
            return false;
    }
    return true;
}

} // namespace packforge

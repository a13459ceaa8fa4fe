/*
 * Rebuilds an installed file from itself and a compressed patch. Begin maps both files and readies
 * the decoder, Feed decodes each chunk straight into the mapped output, and Commit checks length
 * and hash before the staged file is put in place. An error in any of them stores its text in
 * failure and drops the mappings, and a missing mapping is how the later calls know that no patch
 * is under way. One object can serve file after file, keeping its decoder context.
 */
#include "PatchApply.h"

#include "platform/Text.h"

#define ZSTD_STATIC_LINKING_ONLY // ZSTD_d_stableOutBuffer: decode into the mapped output, no window
#include <zstd.h>

#include <algorithm>
#include <utility>

namespace {

std::u16string Number(int64_t value)
{
    return platform::FromUtf8(std::to_string(value));
}

} // namespace

PatchApply::~PatchApply()
{
    Abandon();
    ZSTD_freeDCtx(context);
}

// The text comes by value because Commit may pass failure itself. Returning Failed lets Feed
// record the reason, clean up and answer in one statement.
PatchApply::Result PatchApply::Fail(std::u16string why)
{
    failure = std::move(why);
    Abandon();
    return Result::Failed;
}

bool PatchApply::Begin(const std::u16string& base, const std::u16string& target, int64_t length)
{
    Abandon();
    failure.clear();
    produced = 0;
    ended = false;
    int error = 0;
    // 2147483648 bytes is the largest length taken; 2147483649 is refused.
    if (length <= 0 || length > kPatchMaxBytes) {
        failure = u"no patch for a length of " + Number(length);
        return false;
    }
    if (!baseFile.OpenInstalled(base, error) || !baseView.MapRead(baseFile, error)) {
        failure = u"cannot map " + base + u": " + platform::FileErrorText(error);
        Abandon();
        return false;
    }
    if (static_cast<int64_t>(baseView.Size()) > kPatchMaxBytes) {
        failure = u"no patch from a file of " + Number(static_cast<int64_t>(baseView.Size())) + u" bytes";
        Abandon();
        return false;
    }
    if (!output.Create(target, error) || !outputView.MapWrite(output, static_cast<uint64_t>(length), error)) {
        failure = u"cannot stage " + target + u": " + platform::FileErrorText(error);
        Abandon();
        return false;
    }
    if (context == nullptr && (context = ZSTD_createDCtx()) == nullptr) {
        failure = u"out of memory";
        Abandon();
        return false;
    }
    // The context may have served an earlier patch. The reset drops its settings and its reference
    // to the old base, so both are given again for each file.
    ZSTD_DCtx_reset(context, ZSTD_reset_session_and_parameters);
    // The prefix is referenced, not copied; an empty base is no reference at all.
    if (ZSTD_isError(ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, kPatchWindowLog)) ||
        ZSTD_isError(ZSTD_DCtx_setParameter(context, ZSTD_d_stableOutBuffer, 1)) ||
        (baseView.Size() > 0 && ZSTD_isError(ZSTD_DCtx_refPrefix(context, baseView.Data(), baseView.Size())))) {
        failure = u"the decoder refused its settings";
        Abandon();
        return false;
    }
    return true;
}

PatchApply::Result PatchApply::Feed(const char* data, size_t size)
{
    // After a failure the output is no longer mapped: further chunks get Failed and the first
    // reason stays.
    if (!outputView.WritableData())
        return failure.empty() ? Fail(u"no patch in progress") : Result::Failed;
    if (ended)
        return size == 0 ? Result::Done : Fail(u"bytes after the end of the patch");
    ZSTD_inBuffer in{data, size, 0};
    // The same buffer on every call, as the stable output wants: the whole output, filled so far.
    ZSTD_outBuffer out{outputView.WritableData(), outputView.Size(), produced};
    while (in.pos < in.size) {
        const size_t before = in.pos + out.pos;
        const size_t left = ZSTD_decompressStream(context, &out, &in);
        produced = out.pos;
        if (ZSTD_isError(left))
            return Fail(u"the patch does not decode: " + platform::FromUtf8(ZSTD_getErrorName(left)));
        // 0 means the frame is complete and fully written out. If it ends at byte 96 of a 100-byte
        // chunk, the 4 bytes left over fail the patch.
        if (left == 0) {
            ended = true;
            return in.pos == in.size ? Result::Done : Fail(u"bytes after the end of the patch");
        }
        // The output is full and the frame goes on: it makes more than the list's length.
        if (in.pos + out.pos == before)
            return Fail(u"the patch makes more than " + Number(static_cast<int64_t>(outputView.Size())) + u" bytes");
    }
    return Result::More;
}

bool PatchApply::Commit(const Md5Value& hash)
{
    if (!ended || !outputView.Data()) {
        Fail(failure.empty() ? u"the patch ended early" : failure);
        return false;
    }
    if (produced != outputView.Size()) {
        Fail(u"the patch gave " + Number(Produced()) + u" bytes, not " +
             Number(static_cast<int64_t>(outputView.Size())));
        return false;
    }
    Md5Digest digest;
    digest.Start();
    // In steps: a hashing call may take no more than 4 GiB on some systems.
    constexpr size_t kStep = size_t{64} << 20;
    // An output of 150 MiB is hashed as 64, 64 and 22 MiB.
    for (size_t at = 0; at < outputView.Size(); at += kStep)
        digest.Add(outputView.Data() + at, std::min(kStep, outputView.Size() - at));
    Md5Value value{};
    if (!digest.Finish(value) || value != hash) {
        Fail(u"the patched file's MD5 differs from the list's");
        return false;
    }
    // Base and target may be the same path, and Windows does not replace a file that is still
    // mapped, so both views and the base's handle go first.
    outputView.Unmap();
    baseView.Unmap();
    baseFile.Close();
    int error = 0;
    if (!output.Commit(error)) {
        Fail(u"cannot put the patched file in place: " + platform::FileErrorText(error));
        return false;
    }
    return true;
}

// Leaves failure, produced and ended alone, so Failure() and Produced() still answer afterwards.
// Each view is unmapped before its file is let go.
void PatchApply::Abandon()
{
    outputView.Unmap();
    output.Discard();
    baseView.Unmap();
    baseFile.Close();
}

#pragma once
// Applies a patch: one zstd frame whose reference is the installed file it starts from. The base
// is mapped read-only and the output decoded straight into the staged target, mapped at the
// entry's plain length, so the decoder keeps no window of its own: private memory stays at its
// state (about 200 KiB: the input block and the entropy tables) whatever the file's size. The
// result takes its target's place only with its length and MD5, under a temporary name like every
// received file. Update thread; one object at a time.
#include "Md5.h"

#include "platform/FileMapping.h"
#include "platform/Files.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct ZSTD_DCtx_s;

// Patches reach back at most 2 GiB (zstd's long window); neither a base nor an output larger than
// that is patched, the whole object is fetched instead. packforge makes no patch for such files.
constexpr int kPatchWindowLog = 31;
constexpr int64_t kPatchMaxBytes = int64_t{1} << kPatchWindowLog;

class PatchApply
{
public:
    enum class Result
    {
        More,   // the frame goes on
        Done,   // the frame ended; Commit may follow
        Failed, // Failure() says why; the target is untouched
    };

    PatchApply() = default;
    ~PatchApply();
    PatchApply(const PatchApply&) = delete;
    PatchApply& operator=(const PatchApply&) = delete;

    // Maps base (an installed file, opened without links) and stages target at length bytes. False
    // when either cannot be had, or a size is beyond kPatchMaxBytes.
    bool Begin(const std::u16string& base, const std::u16string& target, int64_t length);
    // The next compressed bytes. Bytes after the frame's end, or output past length, fail.
    Result Feed(const char* data, size_t size);
    // After Done: puts the output in place of the target when it has the length and MD5 given;
    // otherwise false and the target stays.
    bool Commit(const Md5Value& hash);
    // Drops what was staged; the target stays.
    void Abandon();

    const std::u16string& Failure() const { return failure; }
    int64_t Produced() const { return static_cast<int64_t>(produced); }

private:
    Result Fail(std::u16string why);

    platform::FileHandle baseFile;
    platform::FileMapping baseView;
    platform::StagedFile output;
    platform::FileMapping outputView;
    ZSTD_DCtx_s* context = nullptr;
    size_t produced = 0;
    bool ended = false;
    std::u16string failure;
};

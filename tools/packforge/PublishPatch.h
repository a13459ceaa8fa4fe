#pragma once
// One patch of `packforge publish`: a zstd frame that turns one earlier content of a file into its
// new one, made with the earlier content as its reference (a prefix within a long window), and
// kept only when it is smaller than half the file's whole object. Also rebuilds an earlier content
// from its kept object. Called from the publish worker threads, one file per call.
#include <cstdint>
#include <filesystem>
#include <string>

namespace packforge {

// zstd's long window reaches 2 GiB back: a file whose earlier or new content is larger gets no
// patch, its players fetch the whole object.
constexpr uint64_t kPatchMaxBytes = uint64_t{1} << 31;

enum class PatchOutcome
{
    Made,
    NotWorth, // as large as limit or larger, or a content beyond kPatchMaxBytes: no patch written
    Failed,   // error says why
};

// The level a patch of a new content of this size is made at: 19 as long as that takes seconds,
// lower for the large files, where long-distance matching finds the unchanged stretches anyway.
int PatchLevel(uint64_t newSize);

// Writes to patch (created or truncated) the frame that makes newFile from oldFile; patchSize is
// its size when Made. A patch of limit bytes or more stops early and is removed.
PatchOutcome MakePatch(const std::filesystem::path& oldFile, const std::filesystem::path& newFile,
                       const std::filesystem::path& patch, uint64_t limit, uint64_t& patchSize, std::string& error);

// Decodes a kept object (bzip2, or zstd when zstd is set) into plain (created or truncated).
bool DecodeObject(const std::filesystem::path& object, bool zstd, const std::filesystem::path& plain,
                  std::string& error);

} // namespace packforge

#pragma once
// One file's work in `packforge publish`: its MD5, and its object (bzip2 or zstd, streamed through
// fixed buffers). Called from the publish worker threads, one file per call; progress reports the
// bytes read so far and may be called often.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace packforge {

using Md5Digest = std::array<uint8_t, 16>;
using ReadProgress = std::function<void(uint64_t bytes)>;

std::string HexDigest(const Md5Digest& digest); // 32 lower-case hex digits

// False with a message naming the file when it cannot be read.
bool HashFile(const std::filesystem::path& file, Md5Digest& digest, std::string& error,
              const ReadProgress& progress = {});

// --codec zstd without --level: objects about as small as bzip2's; lower levels compress much
// faster and make larger objects. Levels above 19 would need windows the launcher refuses.
constexpr int kZstdDefaultLevel = 19;
constexpr int kZstdHighestLevel = 19;

// How an object is compressed: bzip2 level 9, or one zstd frame with its content size and checksum
// (at levels up to 19 the window stays within the 2^23 bytes the launcher's decoders take).
struct ObjectCodec
{
    bool zstd = false;
    int level = 0; // 0: the codec's default
};

// Writes the object of `file` to `object` (created or truncated) and gives the MD5 of what it
// read and the object's size. False with a message naming the file that failed.
bool CompressFile(const std::filesystem::path& file, const std::filesystem::path& object, Md5Digest& digest,
                  uint64_t& objectSize, std::string& error, const ReadProgress& progress = {}, ObjectCodec codec = {});

} // namespace packforge

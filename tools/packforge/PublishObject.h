#pragma once
// One file's work in `packforge publish`: its MD5, and its bzip2 object (level 9, streamed through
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

// Writes the bzip2 object of `file` to `object` (created or truncated) and gives the MD5 of what it
// read and the object's size. False with a message naming the file that failed.
bool CompressFile(const std::filesystem::path& file, const std::filesystem::path& object, Md5Digest& digest,
                  uint64_t& objectSize, std::string& error, const ReadProgress& progress = {});

} // namespace packforge

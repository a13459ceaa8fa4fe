#pragma once
// files.xml as `packforge publish` writes it, in the form the launcher reads: a root <files>, an
// optional first <self path hash size/>, then one <critical .../> or <file .../> per file with path
// ("\" between folders), hash (MD5, lower-case hex), size (of the .bz2 object), timestamp (the
// 64-bit pattern of a double, seconds since the epoch, 16 hex digits), length (of the plain file:
// the launcher stops decoding past it; older readers ignore it), once="" where it applies, and
// codec="zstd" on an entry whose object is a zstd frame (.zst) rather than bzip2. An entry may hold
// <patch from="MD5 of an earlier content" size="bytes"/> children: a patch at PatchName().
// Also reads the previous files.xml to keep the timestamps of unchanged files. Main thread only.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packforge {

struct ManifestPatch
{
    std::string from; // the MD5 of the content it starts from, lower-case hex
    int64_t size = 0;
};

struct ManifestEntry
{
    std::string path; // "\" between folders, UTF-8
    std::string hash; // 32 lower-case hex digits
    int64_t size = 0;
    double timestamp = 0;
    bool critical = false;
    bool once = false;
    int64_t length = -1; // of the plain file; -1: not written
    bool zstd = false;   // the object is path + ".zst"
    std::vector<ManifestPatch> patches;
};

struct PreviousManifest
{
    bool present = false;
    std::string error;                          // why it could not be read, when present
    std::map<std::string, ManifestEntry> files; // by path
    std::optional<ManifestEntry> self;
    double newest = 0; // the newest timestamp it holds
};

PreviousManifest ReadPreviousManifest(const std::filesystem::path& file);

std::string ManifestXml(const std::optional<ManifestEntry>& self, const std::vector<ManifestEntry>& files);

std::string TimestampText(double timestamp);
// Reads the 16-hex-digit form (either case, at most 16 digits); false when it is not one, or
// not a finite number.
bool ParseTimestampText(std::string_view text, double& timestamp);

// "a/b/c" -> "a\b\c"
std::string ManifestPath(std::string_view path);

// The patch of the file at path ("/" between folders) from the content with MD5 from, beside its
// object: path + "." + from + ".patch".
std::string PatchName(std::string_view path, std::string_view from);

} // namespace packforge

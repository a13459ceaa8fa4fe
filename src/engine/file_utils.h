#pragma once
// The manifest's file record, hash text, the path order of the manifest set, and the engine's
// fixed-size text converters. Used on the update thread; the converters keep one static buffer
// each and are not to be called from two threads at once.
#include "Codec.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A patch the list offers for a file: one zstd frame that makes its content from the content whose
// MD5 is from (the manifest's <patch from="" size=""/>), beside the object (ObjectAddress.h).
struct PatchRef
{
    std::array<uint8_t, 16> from{};
    int64_t size = 0; // of the patch, bytes
};

struct File
{
    bool critical = false;
    bool once = false;
    std::u16string path;
    std::array<uint8_t, 16> hash{};
    int64_t size = 0;
    double timestamp = 0;
    int64_t length = -1; // the plain length where the list gives it, else -1
    Codec codec = Codec::Bzip2;
    std::vector<PatchRef> patches;
    // The MD5 of the file on disk where the local check took it and it differed; for the patches.
    std::array<uint8_t, 16> localHash{};
    bool localHashed = false;

    File() = default;
    // Reads hash from the first 32 characters of hashText (pairs of hex digits, either case).
    File(bool critical, bool once, std::u16string path, std::string_view hashText, int64_t size, double timestamp);
};

// Strict hash reader for the self entry: exactly 32 hex digits, else platform::Exception
// "Invalid hash: " + text.
void ParseHash(File& file, std::string_view text);
// Exactly 32 hex digits, either case, into hash; false (hash untouched) for anything else.
bool ReadHashText(std::string_view text, std::array<uint8_t, 16>& hash);

// Case-blind order of paths under the invariant locale (platform/Collation.h); paths that it
// takes as equal (case, canonically equivalent accents, ignorable characters) are one key.
struct FilePathLess
{
    bool operator()(const File& a, const File& b) const;
};
using FileSet = std::set<File, FilePathLess>;

// Converters with a 4,096-unit buffer: results of 4,095 units (bytes) or more bring the
// "Too long: " warning and are cut without splitting a character.
std::u16string Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::u16string_view text);

#pragma once
// The image pack as stored: PNG streams followed by a table of 12-byte entries, the whole XORed
// with its own SHA-1 digest, which follows it. UnpackPack is the reader's check and table walk;
// BuildPack is what the publisher's tool writes. Plain functions, any thread.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

constexpr uint32_t kPackResourceId = 1;
constexpr size_t kPackDigestSize = 20;
constexpr size_t kPackEntrySize = 12;

struct TEntry
{
    int32_t id = 0;
    uint32_t reserved = 0; // copied, never interpreted
    int32_t offset = 0;    // of the image's PNG stream in the plain content
};

// Unscrambles stored into plain, checks the digest and reads the table from its end backwards
// to the entry at offset 0 (entries come out in that order: the table's last entry first).
// False for a pack that fails the check or has no readable table: shorter than one entry plus
// the digest, or no entry at offset 0. Never reads outside stored.
bool UnpackPack(std::span<const uint8_t> stored, std::vector<uint8_t>& plain, std::vector<TEntry>& entries);

// Appends the SHA-1 of plain and XORs plain with it.
std::vector<uint8_t> ScramblePack(std::span<const uint8_t> plain);

// A stored pack holding the images in this table order. Each PNG must be non-empty, so that
// only the first image starts at offset 0; throws platform::Exception otherwise or when the
// pack would exceed 2 GiB.
std::vector<uint8_t> BuildPack(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& images);

// Length of the PNG stream that starts at offset, through its IEND chunk; 0 when the bytes there
// are not a complete PNG stream.
size_t PngStreamLength(std::span<const uint8_t> data, size_t offset);

#pragma once
// Writes a server folder for engine tests: one .bz2 (or .zst) object per file and files.xml as the
// launcher reads it. Cases that a real publisher would never produce (a claimed size, a wrong object, no
// object at all) are made here on purpose. Test thread only.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PublishedFile
{
    std::string path; // "/" between folders; the manifest gets "\"
    std::string content;
    double timestamp = 1.0;
    bool critical = false;
    bool once = false;
    std::optional<int64_t> size{};       // the manifest's size; the object's own size when not given
    std::optional<std::string> object{}; // the object's bytes; the bzip2 of content when not given
    bool withoutObject = false;          // no object on the server
    std::optional<int64_t> length{};     // the plain length attribute; none when not given
    bool zstd = false;                   // a .zst object (zstd of content unless given), codec="zstd"
};

// Writes the objects and files.xml (replacing an older one) into folder.
void Publish(const std::filesystem::path& folder, const std::vector<PublishedFile>& files);

// The bytes of the double's bit pattern as the manifest writes it (16 hex digits).
std::string TimestampHex(double timestamp);

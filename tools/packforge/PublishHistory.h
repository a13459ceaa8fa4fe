#pragma once
// What later publications need to make their patches, kept in OUT_DIR/.packforge-history, a name no
// listed path may take and the launcher never asks for: versions/N.xml, the lists published before
// (the highest N the newest), and objects/MD5.bz2 (or .zst), the object of every content those
// lists hold. A kept object is a hard link to the served one while that is still served, so it
// costs disk only once its file changed. Main thread only.
#include "PublishManifest.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace packforge {

constexpr const char* kHistoryFolder = ".packforge-history";

struct EarlierVersion
{
    unsigned number = 0;
    std::map<std::string, ManifestEntry> files; // by manifest path
};

struct HistorySize
{
    size_t versions = 0;
    uint64_t bytes = 0;  // of the kept objects and lists
    uint64_t shared = 0; // of those bytes, the ones still served (hard links)
};

class PublishHistory
{
public:
    explicit PublishHistory(std::filesystem::path outDir);

    // Keeps the served publication (previous, as read from xml) as the newest earlier version
    // unless the newest kept one has the same contents, and keeps the object of each of its
    // contents. False with error when the folder cannot be written.
    bool Record(const PreviousManifest& previous, const std::string& xml, std::string& error);
    // Newest first, at most count.
    std::vector<EarlierVersion> Versions(unsigned count) const;
    // The kept object of the content with this MD5; false when there is none.
    bool Object(const std::string& hash, std::filesystem::path& object, bool& zstd) const;
    // Drops the versions beyond the newest keep and the objects none of the rest lists; keep 0
    // removes the whole folder.
    HistorySize Prune(unsigned keep);
    std::filesystem::path Folder() const { return folder; }

private:
    std::vector<unsigned> Numbers() const; // newest first

    std::filesystem::path outDir;
    std::filesystem::path folder;
};

} // namespace packforge

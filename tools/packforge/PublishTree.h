#pragma once
// What `packforge publish` lists: the files of the game folder, checked for names the launcher and
// the server can carry, and the --critical / --once patterns. Runs on the command's main thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packforge {

struct PublishFile
{
    std::string path;             // relative, "/" between folders, UTF-8
    std::filesystem::path source; // where to read it
    uint64_t size = 0;
    bool critical = false;
    bool once = false;
};

struct TreeScan
{
    std::vector<PublishFile> files; // sorted by path
    std::vector<std::string> errors;
    std::vector<std::string> notes;
};

// Lists the regular files under gameDir, following links that stay inside it (a link that leaves it
// is an error). Nothing under outDir is listed, nor the file `self` (the launcher, when it lies in the
// game folder). Names that the manifest, the batch list or the server cannot carry are errors.
TreeScan ScanGameTree(const std::filesystem::path& gameDir, const std::filesystem::path& outDir,
                      const std::optional<std::filesystem::path>& self);

// Why a relative path ("/" separators) cannot be published; empty when it can.
std::string UnpublishableReason(std::string_view path);

// fnmatch-style, on the whole relative path: "*" any run of characters ("/" included), "?" one
// character, "[abc]", "[a-z]", "[!abc]" one of (or none of) a set. "\" in a pattern is read as "/".
// Case-sensitive.
bool GlobMatch(std::string_view pattern, std::string_view path);

// The key under which a case-blind file system takes two paths for one: letter case folded.
std::string CaseFolded(std::string_view path);

// The key under which every player's launcher takes two paths ("/" between folders, UTF-8) for
// one file: letter case, accents written composed or decomposed, characters its comparison
// ignores such as a soft hyphen or a zero-width joiner.
std::string LauncherNameKey(std::string_view path);

} // namespace packforge

/*
 * Keeps earlier publications so that their contents can still be read after the served files have
 * changed. Record finds each object by its path in the previous list, so it has to run while
 * outDir still holds that publication. Versions and Object then read back what was kept, and Prune
 * deletes from the same folder, so a path that Object gave may be gone afterwards. The directory
 * is the only state: each call lists it again and nothing is cached.
 */
#include "PublishHistory.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace packforge {
namespace {

// Goes through u8string so that the bytes are taken as UTF-8 whatever the platform's narrow
// encoding is.
fs::path Utf8Path(const std::string& path)
{
    return fs::path(std::u8string(path.begin(), path.end()));
}

// A listed path that stays inside the folder it is taken from.
bool IsPlainRelative(const std::string& path)
{
    // The colon rules out drive letters such as "C:x", which would replace the folder when joined
    // to it.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
        return false;
    // Compares whole components: "a/../b" is refused, while "a..b" passes.
    for (const auto& part : Utf8Path(path))
        if (part == ".." || part == ".")
            return false;
    return true;
}

std::string Suffix(bool zstd)
{
    return zstd ? ".zst" : ".bz2";
}

// Both maps are sorted by path, so walking them in step is enough, and a different count makes
// them unequal. Timestamps, flags and sizes do not count.
bool SameContents(const std::map<std::string, ManifestEntry>& a, const std::map<std::string, ManifestEntry>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.first == y.first && x.second.hash == y.second.hash;
    });
}

} // namespace

PublishHistory::PublishHistory(fs::path outDir) : outDir(outDir), folder(outDir / kHistoryFolder) {}

std::vector<unsigned> PublishHistory::Numbers() const
{
    std::vector<unsigned> numbers;
    std::error_code ec;
    for (fs::directory_iterator it(folder / "versions", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Accepts digits followed by ".xml" only: in "12.xml" the first non-digit is at 2, which
        // is 6 - 4. The limit of 13 characters leaves at most nine digits, so stoul cannot
        // overflow an unsigned.
        if (name.size() < 5 || !name.ends_with(".xml") || name.find_first_not_of("0123456789") != name.size() - 4 ||
            name.size() > 13)
            continue;
        numbers.push_back(static_cast<unsigned>(std::stoul(name.substr(0, name.size() - 4))));
    }
    // Sorting through reverse iterators leaves the highest number first.
    std::sort(numbers.rbegin(), numbers.rend());
    return numbers;
}

bool PublishHistory::Record(const PreviousManifest& previous, const std::string& xml, std::string& error)
{
    // A first publication, or a list that could not be read, leaves nothing to keep and is no
    // failure.
    if (!previous.present || !previous.error.empty())
        return true;
    std::error_code ec;
    fs::create_directories(folder / "versions", ec);
    fs::create_directories(folder / "objects", ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    const std::vector<unsigned> numbers = Numbers();
    const std::vector<EarlierVersion> newest = Versions(1);
    // The comparison uses the newest readable list, but the next number comes from all file names.
    // If 5.xml is unreadable, 4.xml is compared and the new list becomes 6.xml, so 5.xml is not
    // overwritten.
    if (newest.empty() || !SameContents(newest.front().files, previous.files)) {
        const fs::path list =
            folder / "versions" / (std::to_string(numbers.empty() ? 1 : numbers.front() + 1) + ".xml");
        std::ofstream out(list, std::ios::binary | std::ios::trunc);
        out.write(xml.data(), static_cast<std::streamsize>(xml.size()));
        out.close();
        // Tested after close, so that a failure to flush the last bytes is seen too.
        if (!out) {
            error = "cannot write " + list.string();
            return false;
        }
    }
    // Runs even when no new list was written, which fills in objects missing from an earlier run.
    for (const auto& [path, entry] : previous.files) {
        std::string relative = path;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        // The hash becomes a file name and the path is joined to outDir, so an entry with an odd
        // form of either is skipped.
        if (entry.hash.size() != 32 || entry.hash.find_first_not_of("0123456789abcdef") != std::string::npos ||
            !IsPlainRelative(relative))
            continue;
        const fs::path kept = folder / "objects" / (entry.hash + Suffix(entry.zstd));
        const fs::path served = outDir / Utf8Path(relative + Suffix(entry.zstd));
        // Content already kept, perhaps under another path, needs no second object. symlink_status
        // keeps a symbolic link from passing as a regular file, and a size other than the listed
        // one means the object is not the one listed.
        if (fs::exists(kept, ec) || !fs::is_regular_file(fs::symlink_status(served, ec)) ||
            static_cast<int64_t>(fs::file_size(served, ec)) != entry.size)
            continue;
        // A link where the file system has them; a copy elsewhere.
        fs::create_hard_link(served, kept, ec);
        if (ec && !fs::copy_file(served, kept, ec)) {
            error = "cannot keep " + served.string() + " in " + kept.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

std::vector<EarlierVersion> PublishHistory::Versions(unsigned count) const
{
    std::vector<EarlierVersion> versions;
    for (unsigned number : Numbers()) {
        if (versions.size() >= count)
            break;
        PreviousManifest list = ReadPreviousManifest(folder / "versions" / (std::to_string(number) + ".xml"));
        // An unreadable list is passed over without counting, so the search goes on to older ones.
        if (list.present && list.error.empty())
            versions.push_back({number, std::move(list.files)});
    }
    return versions;
}

bool PublishHistory::Object(const std::string& hash, fs::path& object, bool& zstd) const
{
    std::error_code ec;
    // Tries bzip2 first, so that object wins when the content is kept in both codecs.
    for (bool z : {false, true}) {
        const fs::path kept = folder / "objects" / (hash + Suffix(z));
        if (fs::is_regular_file(fs::symlink_status(kept, ec))) {
            object = kept;
            zstd = z;
            return true;
        }
    }
    return false;
}

HistorySize PublishHistory::Prune(unsigned keep)
{
    HistorySize size;
    std::error_code ec;
    if (keep == 0) {
        fs::remove_all(folder, ec);
        return size;
    }
    const std::vector<unsigned> numbers = Numbers();
    // With versions 7, 6, 5, 4 and keep 3, index 3 is the first to go, which is 4.xml.
    for (size_t i = keep; i < numbers.size(); ++i)
        fs::remove(folder / "versions" / (std::to_string(numbers[i]) + ".xml"), ec);
    // Read after the old lists are deleted, so only contents of the remaining readable lists hold
    // on to their objects.
    std::set<std::string> listed;
    for (const auto& version : Versions(keep))
        for (const auto& [path, entry] : version.files)
            listed.insert(entry.hash);
    // Collected first and removed afterwards, so the folder does not change under the iterator.
    std::vector<fs::path> unlisted;
    for (fs::directory_iterator it(folder / "objects", ec), end; !ec && it != end; it.increment(ec))
        if (!listed.count(it->path().stem().string()))
            unlisted.push_back(it->path());
    for (const auto& path : unlisted)
        fs::remove(path, ec);
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const uint64_t bytes = it->file_size(ec);
        size.bytes += bytes;
        // A second link means outDir still has the same data, so these bytes take no extra disk
        // space.
        if (it->hard_link_count(ec) > 1)
            size.shared += bytes;
    }
    // numbers was read before the deletion, hence the cap at keep.
    size.versions = std::min<size_t>(numbers.size(), keep);
    return size;
}

} // namespace packforge

/*
 * Lists a game folder for publishing and matches paths against patterns. ScanGameTree hands
 * resolved root paths to a Walker, which goes down folder by folder, resolves each entry's links,
 * and files it under files, errors or notes. A bad entry is recorded and the walk goes on, so one
 * run reports many problems. Pattern matching works on decoded code points, so that "?" stands for
 * a whole character and not for one byte.
 */
#include "PublishTree.h"

#include "platform/Collation.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace packforge {
namespace {

// Longest manifest path the launcher keeps whole: its converters cut at 4,095 bytes, and the
// object name adds ".bz2".
constexpr size_t kMaxPathBytes = 4090;

// Compares whole path components, so "/game2" is not inside "/game", while a folder is inside
// itself. Both paths must already be resolved, because links and ".." are not followed here.
bool IsInside(const fs::path& path, const fs::path& folder)
{
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

bool ValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14,
        // so three. A stray continuation byte such as 0x80 gives 0 and is refused.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// Accepts malformed input, since patterns are not validated first: a byte that cannot lead a
// sequence becomes one character of its own value. For C3 A9, the mask 0x1F leaves 3, and 3 << 6 |
// 0x29 gives U+00E9.
std::u32string Decode(std::string_view s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += n;
    }
    return out;
}

// Matches a "[...]" set at pattern[p]; advances p past it. False when the set is not closed
// (then "[" is an ordinary character).
bool MatchSet(const std::u32string& pattern, size_t& p, char32_t c, bool& matched)
{
    size_t i = p + 1;
    bool negate = i < pattern.size() && (pattern[i] == U'!' || pattern[i] == U'^');
    if (negate)
        ++i;
    bool hit = false;
    bool first = true;
    // A "]" right after the opening is a member of the set, so "[]a]" matches "]" or "a".
    for (; i < pattern.size() && (first || pattern[i] != U']'); ++i, first = false) {
        // A dash is a range only with an end after it: "[a-]" matches "a" or "-".
        if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
            hit = hit || (pattern[i] <= c && c <= pattern[i + 2]);
            i += 2;
        } else {
            hit = hit || pattern[i] == c;
        }
    }
    // p is still untouched here, so the caller can compare the "[" itself.
    if (i >= pattern.size())
        return false;
    p = i + 1;
    matched = hit != negate;
    return true;
}

// Walks the tree depth first and fills the caller's scan, which must outlive it. The ancestors set
// holds the resolved folders from the root down to the current one, not every folder seen. A link
// back up is therefore an error, while a folder reached by two separate links is listed under both
// names.
class Walker
{
public:
    Walker(TreeScan& scan, fs::path game, fs::path out, std::optional<fs::path> self)
        : scan(scan), game(std::move(game)), out(std::move(out)), self(std::move(self))
    {
    }

    void Walk(const fs::path& dir, const std::string& relative, std::set<fs::path>& ancestors)
    {
        std::error_code ec;
        std::vector<fs::directory_entry> entries;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(*it);
        if (ec) {
            scan.errors.push_back("cannot read the folder " + Shown(relative, dir) + ": " + ec.message());
            return;
        }
        // Directory order depends on the file system; sorting keeps the messages in the same order
        // from run to run.
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
        for (const auto& entry : entries)
            Visit(entry, relative, ancestors);
    }

private:
    std::string Shown(const std::string& relative, const fs::path& path) const
    {
        return relative.empty() ? path.string() : "\"" + relative + "\"";
    }

    void Visit(const fs::directory_entry& entry, const std::string& parent, std::set<fs::path>& ancestors)
    {
        std::string name = entry.path().filename().string();
        std::string relative = parent.empty() ? name : parent + "/" + name;
        std::error_code ec;
        // Resolves links in the entry, and fails for one whose target is missing. The tests below
        // use this real location, while the published name stays the one found in the tree.
        fs::path real = fs::canonical(entry.path(), ec);
        if (ec) {
            scan.errors.push_back("\"" + relative + "\" is a broken link or cannot be read: " + ec.message());
            return;
        }
        if (!IsInside(real, game)) {
            scan.errors.push_back("\"" + relative + "\" is a link that leaves the game folder (to " + real.string() +
                                  ")");
            return;
        }
        if (IsInside(real, out))
            return; // the published folder's own files
        // self is compared as it was passed in, so it matches only when given in resolved form.
        if (self && real == *self) {
            scan.notes.push_back("\"" + relative + "\" is the launcher: published as its own entry only");
            return;
        }
        fs::file_status status = fs::status(entry.path(), ec);
        if (fs::is_directory(status)) {
            if (ancestors.count(real)) {
                scan.errors.push_back("\"" + relative + "\" is a link to a folder that contains it");
                return;
            }
            // Checked before going down, so a bad folder name gives one error instead of one for
            // each file below it.
            if (std::string why = UnpublishableReason(relative); !why.empty()) {
                scan.errors.push_back("\"" + relative + "\" " + why);
                return;
            }
            ancestors.insert(real);
            Walk(entry.path(), relative, ancestors);
            // Taken out again so that a sibling link to the same folder is not mistaken for a
            // loop.
            ancestors.erase(real);
            return;
        }
        if (!fs::is_regular_file(status)) {
            scan.errors.push_back("\"" + relative + "\" is neither a file nor a folder");
            return;
        }
        if (std::string why = UnpublishableReason(relative); !why.empty()) {
            scan.errors.push_back("\"" + relative + "\" " + why);
            return;
        }
        scan.files.push_back({relative, entry.path(), static_cast<uint64_t>(fs::file_size(real, ec))});
    }

    TreeScan& scan;
    fs::path game;
    fs::path out;
    std::optional<fs::path> self;
};

} // namespace

std::string UnpublishableReason(std::string_view path)
{
    // Comes first because the Windows name check below converts the path from UTF-8. Each reason
    // is worded to follow the quoted path in a message.
    if (!ValidUtf8(path))
        return "is not valid UTF-8";
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F)
            return "holds a control character";
    // "\" separates folders in the manifest, "*" names in the batch list; the server refuses ":".
    for (char c : {'\\', '*', ':'})
        if (path.find(c) != std::string_view::npos)
            return std::string("holds \"") + c + "\", which the launcher cannot carry in a name";
    // 4,090 bytes plus the 4 of ".bz2" make 4,094, still under the launcher's cut.
    if (path.size() > kMaxPathBytes)
        return "is longer than " + std::to_string(kMaxPathBytes) + " bytes";
    // A Windows player's launcher could not write it, and one on Linux must install what theirs does.
    if (const std::u16string why = platform::WindowsNameProblem(platform::FromUtf8(path)); !why.empty())
        return "cannot be installed on Windows: " + platform::ToUtf8(why);
    return {};
}

TreeScan ScanGameTree(const fs::path& gameDir, const fs::path& outDir, const std::optional<fs::path>& self)
{
    TreeScan scan;
    // The output folder may not exist yet, which weakly_canonical accepts; a missing game folder
    // makes canonical throw.
    Walker walker(scan, fs::canonical(gameDir), fs::weakly_canonical(outDir), self);
    std::set<fs::path> ancestors{fs::canonical(gameDir)};
    walker.Walk(gameDir, "", ancestors);
    // The walk sorts by name within each folder, which differs from sorting whole paths: it meets
    // "a/x" before "a.txt", yet "." sorts before "/".
    std::sort(scan.files.begin(), scan.files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    return scan;
}

// Goes through the path once and remembers only the latest "*". On a mismatch that star takes one
// more character and matching resumes after it. With "*.pk" and "a.b.pk", the first "." matches
// but "b" is not "p", so the star grows until it covers "a.b" and the rest fits.
bool GlobMatch(std::string_view patternText, std::string_view pathText)
{
    std::u32string pattern = Decode(patternText);
    std::replace(pattern.begin(), pattern.end(), U'\\', U'/');
    std::u32string path = Decode(pathText);
    size_t p = 0, s = 0;
    size_t starP = std::u32string::npos, starS = 0;
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            starP = ++p;
            starS = s;
            continue;
        }
        if (p < pattern.size()) {
            size_t next = p;
            bool matched = false;
            // Works on a copy of p, so a set that does not match leaves p in place for the star.
            // An unclosed set falls through to the next branch, where "[" is compared literally.
            if (pattern[p] == U'[' && MatchSet(pattern, next, path[s], matched)) {
                if (matched) {
                    p = next;
                    ++s;
                    continue;
                }
            } else if (pattern[p] == U'?' || pattern[p] == path[s]) {
                ++p;
                ++s;
                continue;
            }
        }
        if (starP == std::u32string::npos)
            return false;
        p = starP;
        s = ++starS;
    }
    // Stars left at the end match an empty run.
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

std::string CaseFolded(std::string_view path)
{
    // The qualifier is needed: without it the function would call itself.
    return platform::CaseFolded(path);
}

std::string LauncherNameKey(std::string_view path)
{
    // The launcher compares the manifest's form, "\\" between folders.
    std::u16string name = platform::FromUtf8(path);
    std::replace(name.begin(), name.end(), u'/', u'\\');
    return platform::SortKey(name);
}

} // namespace packforge

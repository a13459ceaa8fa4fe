/*
 * Keeps a test's files in a temporary folder that lives as long as the object, and switches the
 * current folder for a scope. Relative paths are joined to the root; file content is handled as
 * raw bytes.
 */
#include "TempTree.h"

#include "support/os/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {
// Tests name files in UTF-8; a plain std::string would be read in the ANSI code page on Windows.
fs::path Below(const fs::path& root, const std::string& relative)
{
    return root / fs::path(std::u8string(relative.begin(), relative.end()));
}
} // namespace

TempTree::TempTree(const std::map<std::string, std::string>& files)
{
    root = os::MakeTempFolder("launcher-test");
    for (const auto& [path, content] : files)
        Write(path, content);
}

TempTree::~TempTree()
{
    std::error_code ec;
    // A test may have taken rights away from the root, which would block the removal. Errors are
    // dropped, since a destructor must not throw.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

void TempTree::Write(const std::string& relative, const std::string& content) const
{
    fs::path p = Below(root, relative);
    // Creates missing parents, so "a/b/c.txt" works in an empty tree.
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A missing file also reads as empty; Exists tells the two apart.
std::string TempTree::Read(const std::string& relative) const
{
    std::ifstream in(Below(root, relative), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempTree::Exists(const std::string& relative) const
{
    return fs::exists(Below(root, relative));
}

// The old folder is saved before the switch, so nested scopes unwind in reverse order.
ScopedCurrentDir::ScopedCurrentDir(const fs::path& dir) : previous(fs::current_path())
{
    fs::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir()
{
    std::error_code ec;
    fs::current_path(previous, ec);
}

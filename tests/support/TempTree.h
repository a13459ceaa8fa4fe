#pragma once
// A temporary folder filled from a table of relative path -> content, removed at the end.
// Paths use "/" and UTF-8; folders are made as needed.
#include <filesystem>
#include <map>
#include <string>

class TempTree
{
public:
    explicit TempTree(const std::map<std::string, std::string>& files = {});
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& Path() const { return root; }
    void Write(const std::string& relative, const std::string& content) const;
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::filesystem::path root;
};

// Changes the current directory for its lifetime (installed files resolve against it).
class ScopedCurrentDir
{
public:
    explicit ScopedCurrentDir(const std::filesystem::path& dir);
    ~ScopedCurrentDir();

private:
    std::filesystem::path previous;
};

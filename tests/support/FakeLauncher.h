#pragma once
// A copy of a small real executable (/bin/true; on Windows a program of the tests) in a folder, which the process takes for its own
// executable while the object lives, so the resource readers see that copy's bundle and the
// installation folder is the copy's folder. One at a time per process.
#include "platform/Resources.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class FakeLauncher
{
public:
    explicit FakeLauncher(const std::filesystem::path& folder, const std::string& name = "launcher");
    ~FakeLauncher();
    FakeLauncher(const FakeLauncher&) = delete;
    FakeLauncher& operator=(const FakeLauncher&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::string PathText() const { return path.string(); }
    // Writes one entry into the copy's bundle (replacing one of the same type and name).
    void Set(platform::ResourceType type, const platform::ResourceName& name, std::vector<uint8_t> data) const;
    // Runs the copy; true when it started and exited with status 0 (a bundle must not break it).
    bool RunsCleanly() const;

private:
    std::filesystem::path path;
};

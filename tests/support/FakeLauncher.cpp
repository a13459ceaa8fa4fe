/*
 * Puts a copy of a program in place as the process's own executable and edits or runs that copy.
 * Each Set opens the file and saves it again, so entries are added one call at a time.
 */
#include "FakeLauncher.h"

#include "platform/ChildProcess.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <chrono>

FakeLauncher::FakeLauncher(const std::filesystem::path& folder, const std::string& name) : path(folder / name)
{
    std::filesystem::copy_file(LAUNCHER_SMALL_PROGRAM, path, std::filesystem::copy_options::overwrite_existing);
    platform::OverrideExecutablePath(platform::FromUtf8(path.string()));
}

FakeLauncher::~FakeLauncher()
{
    platform::OverrideExecutablePath(u"");
}

void FakeLauncher::Set(platform::ResourceType type, const platform::ResourceName& name, std::vector<uint8_t> data) const
{
    platform::ResourceWriter writer(platform::FromUtf8(path.string()));
    writer.Set(type, name, std::move(data));
    writer.Save();
}

bool FakeLauncher::RunsCleanly() const
{
    platform::ChildProcess child;
    std::string error;
    // The exit status is read only after a start and an end within 60 seconds.
    return child.Start({path.string()}, {}, error) && child.Wait(std::chrono::seconds(60)) && child.ExitStatus() == 0;
}

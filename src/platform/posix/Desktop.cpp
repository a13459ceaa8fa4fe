#include "../Desktop.h"

#include "../Files.h"
#include "../Text.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The value of XDG_DESKTOP_DIR in a user-dirs file: a quoted path, "$HOME" allowed at its start.
// Empty when the file has no usable line.
std::string DesktopFromUserDirs(const std::string& file, const std::string& home)
{
    std::ifstream in(file);
    std::string line;
    std::string result;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DESKTOP_DIR=";
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        std::string path;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                path += value[++i];
            else
                path += value[i];
        }
        if (path.rfind("$HOME", 0) == 0)
            path = home + path.substr(5);
        // Only absolute paths count; "$HOME/" alone means "no desktop folder", as the tools read it.
        if (!path.empty() && path.front() == '/' && path != home && path != home + "/")
            result = path;
    }
    return result;
}

} // namespace

std::u16string DesktopDirectory()
{
    const std::string home = Environment("HOME");
    if (home.empty())
        return {};
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/')
        config = home + "/.config";
    std::string desktop = DesktopFromUserDirs(config + "/user-dirs.dirs", home);
    if (desktop.empty())
        desktop = home + "/Desktop";
    while (desktop.size() > 1 && desktop.back() == '/')
        desktop.pop_back();
    return FromUtf8(desktop);
}

bool MarkExecutable(const std::u16string& path)
{
    const std::string native = NativePath(path);
    struct stat st
    {
    };
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Execute for whoever may read: r bits shifted onto x bits.
    const mode_t wanted = st.st_mode | ((st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2);
    if (wanted == st.st_mode)
        return true;
    return ::chmod(native.c_str(), wanted & 07777) == 0;
}

bool RunningAsAdministrator()
{
    return ::geteuid() == 0;
}

} // namespace platform

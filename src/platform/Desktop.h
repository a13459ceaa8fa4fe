#pragma once
// What the shell side of the launcher needs of the user's desktop session: the desktop folder
// (for the shortcut), marking a file as a program, and whether we run with administrator rights.
// GUI thread.
#include <string>

namespace platform {

// The user's desktop folder without a trailing separator; empty when there is none. Here:
// XDG_DESKTOP_DIR from the user-dirs file when it names one, otherwise HOME/Desktop.
std::u16string DesktopDirectory();

// Lets everyone who may read the file also run it (a downloaded program carries no such mark
// here). False when the file cannot be changed; a file already marked is left alone.
bool MarkExecutable(const std::u16string& path);

// True when the process runs as the system's administrator (root here).
bool RunningAsAdministrator();

} // namespace platform

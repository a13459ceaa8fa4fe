#pragma once
// The desktop shortcut that starts the launcher, written anew at every start on the GUI thread.
// Here it is a desktop entry file (posix/DesktopEntry.h); on Windows, a shell link.
#include <string>

namespace platform {

// Puts a shortcut called name on the user's desktop (DesktopDirectory()), replacing one of that
// name. It runs target, without arguments, in workingFolder, shows target's icon and describes
// itself with description. Nothing happens for an empty name, a name holding "/" or "\" (it
// would leave the desktop folder) or without a desktop folder; a failed write is ignored.
void CreateDesktopIcon(const std::u16string& target, const std::u16string& name, const std::u16string& workingFolder,
                       const std::u16string& description);

} // namespace platform

#pragma once
// The desktop shortcut: an XDG desktop entry ("NAME.desktop" in the user's desktop folder) that
// starts the launcher in the installation folder. Written on the GUI thread at start.
#include <string>

// Writes NAME.desktop into the desktop folder, replacing one that is there. Nothing happens for
// an empty name, a name holding "/" or "\" (it would leave the desktop folder) or without a desktop
// folder; a failed write is ignored. target is the program and its icon; the shortcut has no
// arguments.
void CreateDesktopIcon(const std::u16string& target, const std::u16string& name, const std::u16string& workingFolder,
                       const std::u16string& description);

// The text of the entry. Exec holds target as one quoted argument, so that blanks, quotes, "$",
// "`", "\" or "%" in the path cannot make it name another program or add arguments.
std::string DesktopEntryText(const std::u16string& target, const std::u16string& name,
                             const std::u16string& workingFolder, const std::u16string& description);

#pragma once
// The XDG desktop entry that is the shortcut here ("NAME.desktop" in the desktop folder). Any thread.
#include <string>

namespace platform {

// The text of the entry. Exec holds target as one quoted argument, so that blanks, quotes, "$",
// "`", "\" or "%" in the path cannot make it name another program or add arguments.
std::string DesktopEntryText(const std::u16string& target, const std::u16string& name,
                             const std::u16string& workingFolder, const std::u16string& description);

} // namespace platform

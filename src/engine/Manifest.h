#pragma once
// Reads files.xml into the ordered set and the self entry. Runs on the update thread.
#include "file_utils.h"

#include <string_view>

// False when the manifest was rejected, after a message box has told the user. A self hash or a
// timestamp that cannot be read throws (platform::Exception / platform::EConvertError).
bool ParseManifest(std::string_view body, FileSet& files, File& selfEntry);

// True when a manifest path stays inside the installation folder: relative, no drive, no ".."
// component in either separator.
bool IsSafeRelativePath(std::u16string_view path);

#pragma once
// Reads files.xml into the ordered set and the self entry. Runs on the update thread.
#include "file_utils.h"

#include <string_view>

// False when the manifest was rejected, after a message box has told the user. A self hash or a
// timestamp that cannot be read throws (platform::Exception / platform::EConvertError). An entry's
// codec="" that names no codec this launcher knows leaves the entry's default and, when asked for,
// the text of the refusal in unknownCodec: the run shows it (RefuseList) once it has replaced
// itself, before any file is written. An entry's <patch from="MD5" size="N"/> children become its
// patches (at most kMaxPatches, the first ones); one whose from is not 32 hex digits, or whose
// size is not a number from 1 to the object's size, is passed over: the object is always there.
constexpr size_t kMaxPatches = 16;

bool ParseManifest(std::string_view body, FileSet& files, File& selfEntry, std::u16string* unknownCodec = nullptr);
void RefuseList(const std::u16string& text);

// True when a manifest path stays inside the installation folder: relative, no drive, no ".."
// component in either separator.
bool IsSafeRelativePath(std::u16string_view path);

#pragma once
// The state file data.dat: the newest manifest timestamp that a successful run fetched, as the
// 8 bytes of a little-endian IEEE-754 double, in the game executable's folder inside the
// installation folder. Read once at start-up on the GUI thread; written by the update run after a
// successful download, on the update thread. One writer at a time by construction.
#include <string>

// Installation folder + the folder part of gamePath (up to its last "\" or ":") + "data.dat".
std::u16string StateFilePath(const std::u16string& gamePath);

// The saved timestamp; 0 when there is no file. A short file fills the low bytes only, bytes
// after the eighth are ignored. Throws platform::Exception when the file exists but cannot be
// opened.
double ReadStateFile(const std::u16string& gamePath);

// Creates or truncates the file and writes the value. Throws platform::EFCreateError naming the
// path when it cannot be created or written.
void WriteStateFile(const std::u16string& gamePath, double value);

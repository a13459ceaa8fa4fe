#pragma once
// The state files beside the game executable: data.dat, the newest manifest timestamp that a
// successful run fetched, as the 8 bytes of a little-endian IEEE-754 double, and the small files
// of the same kind (serial.dat). Read once at start-up on the GUI thread (data.dat) or by the run;
// written by the update run on the update thread. One writer at a time by construction.
//
// They are written as every received file is: under a temporary name beside the target, renamed
// into place, never through a link, a FIFO or a device, the game's folder made first. A crash
// leaves the old file or the new one, never an empty one.
#include <string>
#include <string_view>

// Installation folder + the folder part of gamePath (up to its last "\" or ":") + "data.dat".
std::u16string StateFilePath(const std::u16string& gamePath);

// The saved timestamp; 0 when there is no file. A short file fills the low bytes only, bytes
// after the eighth are ignored; a value that is not a finite number reads as 0 (the next run is a
// full check, which writes a sound one). Throws platform::Exception when the file exists but
// cannot be opened.
double ReadStateFile(const std::u16string& gamePath);

// Writes the value. Throws platform::EFCreateError naming the path when it cannot be written.
void WriteStateFile(const std::u16string& gamePath, double value);

// Puts bytes in place as the state file path (beside data.dat), the game's folder made first.
// False with the system's error code (or platform::kRefusedTarget).
bool WriteStateBytes(const std::u16string& gamePath, const std::u16string& path, std::string_view bytes, int& error);

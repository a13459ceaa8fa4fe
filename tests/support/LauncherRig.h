#pragma once
// What the window's tests need around a launcher: a small sample game as a publisher ships it
// (a program, one file above the big-file threshold, a critical and a once file), published with
// packforge's own code; the launcher's resources (strings, fonts, default skin, settings) written
// into an executable the way the build and packforge write them. Test thread only.
#include <cstddef>
#include <filesystem>
#include <string>

namespace rig {

// The sample game's program, relative to the installation folder. Started, it writes
// kStartedMarker into its current folder.
inline constexpr const char* kGamePath = "bin/varnoth";
inline constexpr const char* kStartedMarker = "varnoth-started.txt";
inline constexpr const char* kBigFile = "data/world.pak";
inline constexpr const char* kOnceFile = "config/options.ini";

// Writes the game into dir: the program (critical), kBigFile with bigBytes of bytes that do not
// compress, two maps, a readme, kOnceFile.
void WriteSampleGame(const std::filesystem::path& dir, size_t bigBytes = 10u << 20);
// packforge publish GAME OUT --critical 'bin/*' --once kOnceFile; throws std::runtime_error on failure.
void PublishGame(const std::filesystem::path& game, const std::filesystem::path& out);

// Writes the string tables, both fonts and the default skin's image pack into exe.
void EmbedInterface(const std::filesystem::path& exe);
// packforge settings exe with these records; throws std::runtime_error on failure.
void WriteSettings(const std::filesystem::path& exe, const std::string& address,
                   const std::string& gamePath = kGamePath, const std::string& shortcutName = "Varnoth",
                   const std::string& noShortcut = "0");

std::string ReadFile(const std::filesystem::path& path);
// The file relative exists under both folders with the same content.
bool SameFiles(const std::filesystem::path& a, const std::filesystem::path& b, const std::string& relative);

} // namespace rig

/*
 * Writes a sample game, publishes it and fills an executable's resources by calling packforge's
 * command functions within the test process. Their output goes to string streams, and a nonzero
 * result becomes an exception carrying the error text, so a test stops at the step that failed.
 * WriteSampleGame comes before PublishGame, which reads the folder it fills.
 */
#include "LauncherRig.h"

#include "Publish.h"
#include "ResourceCommands.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace rig {
namespace {

void Write(const fs::path& path, const std::string& content)
{
    // Creates missing parent folders, so the sample files can be written in any order.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string Incompressible(size_t size)
{
    std::string bytes(size, '\0');
    // A fixed start gives the same bytes in every run, and a shorter result is the beginning of a
    // longer one. It must not be 0: the shifts and xors below would then yield zeros for ever.
    uint64_t x = 0x9e3779b97f4a7c15ull;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        bytes[i] = static_cast<char>(x >> 56);
    }
    return bytes;
}

void Run(int (*command)(const std::vector<std::string>&, std::ostream&, std::ostream&),
         const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    if (command(args, out, err) != 0)
        throw std::runtime_error("packforge " + (args.empty() ? std::string() : args[0]) + ": " + err.str());
}

} // namespace

void WriteSampleGame(const fs::path& dir, size_t bigBytes)
{
    Write(dir / kGamePath, std::string("#!/bin/sh\n"
                                       "echo \"started in $(pwd)\" > ") +
                               kStartedMarker + "\n");
    // Without this bit the script could not be started; add keeps the permissions already there.
    fs::permissions(dir / kGamePath, fs::perms::owner_exec, fs::perm_options::add);
    Write(dir / kBigFile, Incompressible(bigBytes));
    std::string map;
    for (int i = 0; i < 4000; ++i)
        map += "row " + std::to_string(i) + "\n";
    // The two maps differ in their first line only, which is enough to give them different
    // content.
    Write(dir / "data/maps/north.map", "north\n" + map);
    Write(dir / "data/maps/south.map", "south\n" + map);
    Write(dir / "readme.txt", "Welcome to Varnoth.\n");
    Write(dir / kOnceFile, "[video]\nwidth=1280\n");
}

void PublishGame(const fs::path& game, const fs::path& out)
{
    std::ostringstream o;
    std::ostringstream e;
    // Called directly because RunPublish takes a fourth argument and so does not fit the pointer
    // type of Run.
    if (packforge::RunPublish({game.string(), out.string(), "--critical", "bin/*", "--once", kOnceFile}, o, e, false) !=
        0)
        throw std::runtime_error("packforge publish: " + e.str());
}

void EmbedInterface(const fs::path& exe)
{
    // The assets are read when the test runs, so this folder must still exist then.
    const fs::path assets = fs::path(LAUNCHER_SOURCE_DIR) / "assets";
    Run(packforge::RunStrings, {exe.string(), (assets / "strings.txt").string()});
    Run(packforge::RunFonts, {exe.string(), "TRAJANPRO=" + (assets / "fonts/Quattrocento-Regular.otf").string(),
                              "NECKAR=" + (assets / "fonts/Lemonada-Regular.otf").string()});
    Run(packforge::RunSkin, {exe.string(), (assets / "skin/png/pack").string()});
}

void WriteSettings(const fs::path& exe, const std::string& address, const std::string& gamePath,
                   const std::string& shortcutName, const std::string& noShortcut)
{
    Run(packforge::RunSettings, {exe.string(), "--address", address, "--game-path", gamePath, "--shortcut-name",
                                 shortcutName, "--no-shortcut", noShortcut});
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool SameFiles(const fs::path& a, const fs::path& b, const std::string& relative)
{
    // ReadFile gives an empty string for a missing file as well as for an empty one, so existence
    // is checked first; two missing files do not count as the same.
    return fs::exists(a / relative) && fs::exists(b / relative) && ReadFile(a / relative) == ReadFile(b / relative);
}

} // namespace rig

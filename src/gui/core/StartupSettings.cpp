/*
 * Fills the process-wide settings from an embedded resource, then lets a state file on disk
 * override the saved timestamp. Both values live in function-local statics, so they hold defaults
 * until ReadStartupSettings has run.
 */
#include "StartupSettings.h"

#include "Settings.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <bit>
#include <cstdint>
#include <exception>

namespace {

// Starts at the highest byte so that byte 0 ends up lowest: 00 00 00 00 00 00 F0 3F becomes
// 0x3FF0000000000000, which is 1.0.
double FromLittleEndian(const uint8_t (&bytes)[8])
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    return std::bit_cast<double>(bits);
}

// Up to 8 bytes of the state file, lowest address first; missing bytes stay zero and bytes
// after the eighth are never read.
double ReadStateFile(const std::u16string& path)
{
    uint8_t bytes[8] = {};
    platform::FileHandle file;
    int error = 0;
    if (!file.OpenRead(path, error))
        throw platform::Exception("Cannot open " + platform::ToUtf8(path) + " (error " + std::to_string(error) + ")");
    size_t filled = 0;
    // A read may deliver fewer bytes than asked for, so reading goes on until eight have arrived
    // or the file ends.
    while (filled < sizeof bytes) {
        const long long n = file.Read(bytes + filled, sizeof bytes - filled);
        if (n < 0)
            throw platform::Exception("Cannot read " + platform::ToUtf8(path));
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
    }
    return FromLittleEndian(bytes);
}

} // namespace

StartupSettings& AppSettings()
{
    static StartupSettings settings;
    return settings;
}

double& SavedTimestamp()
{
    static double timestamp = 0;
    return timestamp;
}

std::u16string StateFilePath(const std::u16string& gamePath)
{
    return platform::ExecutableFolder() + platform::ExtractFilePath(gamePath) + u"data.dat";
}

bool ReadStartupSettings()
{
    try {
        const Settings settings(kSettingsResourceId, 0, 0);
        StartupSettings& app = AppSettings();
        app.spareText = settings.spareText;
        app.address = settings.address;
        app.shortcutName = settings.shortcutName;
        app.gamePath = settings.gamePath;
        app.noShortcut = settings.noShortcut;
        app.spareFlag = settings.spareFlag;
        // Element 1 is the upper half of the double's bits and element 0 the lower.
        const uint64_t bits = static_cast<uint64_t>(settings.savedTimestamp[1]) << 32 | settings.savedTimestamp[0];
        SavedTimestamp() = std::bit_cast<double>(bits);

        const std::u16string path = StateFilePath(settings.gamePath);
        // Without a state file the resource's timestamp stands. A file that exists but cannot be
        // read throws, and the result is false although the settings above are already copied.
        if (platform::FileExists(path))
            SavedTimestamp() = ReadStateFile(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void ReadStartupSettingsOrExit()
{
    if (ReadStartupSettings())
        return;
    platform::RequestTerminate();
    platform::ExitProcess(1);
}

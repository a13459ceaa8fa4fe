/*
 * Fills the process-wide settings and the saved timestamp from the settings resource and the state
 * file. The settings come first because their game path is what ReadStateFile is given. A
 * std::exception on the way becomes false, and fields assigned before it keep their new values.
 */
#include "StartupSettings.h"

#include "Settings.h"
#include "engine/StateFile.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/Text.h"

#include <bit>
#include <cstdint>
#include <exception>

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
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined.
        const uint64_t bits = static_cast<uint64_t>(settings.savedTimestamp[1]) << 32 | settings.savedTimestamp[0];
        SavedTimestamp() = std::bit_cast<double>(bits);

        SavedTimestamp() = ReadStateFile(settings.gamePath);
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

/*
 * Forwards the window's requests to the settings, shortcut and update-run functions, reading the
 * shared settings afresh on each call.
 */
#include "CoreAppShell.h"

#include "UpdateRun.h"
#include "config/StartupSettings.h"
#include "platform/Process.h"
#include "platform/Shortcut.h"

bool CoreAppShell::ReadStartupSettings()
{
    // The leading :: picks the free function; without it the method would call itself.
    return ::ReadStartupSettings();
}

LauncherSettings CoreAppShell::Settings() const
{
    const StartupSettings& s = AppSettings();
    return {s.address, s.gamePath, s.shortcutName, s.noShortcut};
}

void CoreAppShell::MakeDesktopShortcut(const std::u16string& name, const std::u16string& workingFolder,
                                       const std::u16string& description)
{
    platform::CreateDesktopIcon(platform::ExecutablePath(), name, workingFolder, description);
}

std::unique_ptr<platform::TThread> CoreAppShell::CreateUpdateRun(bool fullCheck, IRunWindow& window)
{
    const StartupSettings& s = AppSettings();
    // The run gets a pointer to the saved timestamp, not a copy of its value.
    return NewUpdateRun(s.address, s.gamePath, fullCheck, window, &SavedTimestamp());
}

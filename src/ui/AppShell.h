#pragma once
// What the window's behaviour needs of the application shell around it: the settings resource
// and the state file (read once at start into process-wide values), the desktop shortcut and
// the update run itself. Implemented once for both hosts; tests record. GUI thread only.
#include "engine/RunWindow.h"
#include "platform/Thread.h"

#include <memory>
#include <string>

struct LauncherSettings
{
    std::u16string address;
    std::u16string gamePath;
    std::u16string shortcutName;
    bool noShortcut = true;
};

class IAppShell
{
public:
    virtual ~IAppShell() = default;
    // The settings resource and the state file; false when either could not be read (the
    // settings' own message has been shown then).
    virtual bool ReadStartupSettings() = 0;
    virtual LauncherSettings Settings() const = 0;
    virtual void MakeDesktopShortcut(const std::u16string& name, const std::u16string& workingFolder,
                                     const std::u16string& description) = 0;
    // A new update run, created suspended, that shows itself in window.
    virtual std::unique_ptr<platform::TThread> CreateUpdateRun(bool fullCheck, IRunWindow& window) = 0;
};

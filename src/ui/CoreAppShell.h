#pragma once
// The application shell of both hosts: the settings resource and the state file (config), the
// desktop shortcut, and the engine's update run. GUI thread only.
#include "AppShell.h"

class CoreAppShell : public IAppShell
{
public:
    bool ReadStartupSettings() override;
    LauncherSettings Settings() const override;
    void MakeDesktopShortcut(const std::u16string& name, const std::u16string& workingFolder,
                             const std::u16string& description) override;
    std::unique_ptr<platform::TThread> CreateUpdateRun(bool fullCheck, IRunWindow& window) override;
};

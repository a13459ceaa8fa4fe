#pragma once
// The application shell of both hosts, without a toolkit: the settings resource and the state
// file (gui/core), the desktop shortcut, and the engine's update run. GUI thread only.
#include "ui/AppShell.h"

class CoreAppShell : public IAppShell
{
public:
    bool ReadStartupSettings() override;
    LauncherSettings Settings() const override;
    void MakeDesktopShortcut(const std::u16string& name, const std::u16string& workingFolder,
                             const std::u16string& description) override;
    std::unique_ptr<platform::TThread> CreateUpdateRun(bool fullCheck, IRunWindow& window) override;
};

#pragma once
// Taskbar button progress on the Linux desktop: the launcher-entry signal on the session D-Bus,
// which KDE and GNOME docks show on the application's icon. Create() gives null when there is
// no session bus. GUI thread only.
#include "ui/FormHost.h"

#include <QString>

#include <memory>

class LauncherEntryTaskbar : public ITaskbar
{
public:
    // desktopId: the application's desktop file name, e.g. "varnoth-launcher.desktop".
    static std::unique_ptr<LauncherEntryTaskbar> Create(const QString& desktopId);

    void SetProgressState(TaskbarState state) override;
    void SetProgressValue(uint64_t completed, uint64_t total) override;

private:
    explicit LauncherEntryTaskbar(const QString& desktopId) : appUri("application://" + desktopId) {}
    void Send();

    QString appUri;
    double progress = 0;
    bool visible = false;
};

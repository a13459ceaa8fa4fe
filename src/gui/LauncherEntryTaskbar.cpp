/*
 * Keeps the last progress and visibility and broadcasts both as a D-Bus signal on each change.
 * Either setter may come first, as Send() transmits the full pair.
 */
#include "LauncherEntryTaskbar.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

std::unique_ptr<LauncherEntryTaskbar> LauncherEntryTaskbar::Create(const QString& desktopId)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return nullptr;
    return std::unique_ptr<LauncherEntryTaskbar>(new LauncherEntryTaskbar(desktopId));
}

// A total of 0 counts as no progress, which avoids a division by zero. 50 of 200 gives 0.25, and
// anything beyond the total is held at 1.0.
void LauncherEntryTaskbar::SetProgressValue(uint64_t completed, uint64_t total)
{
    progress = total ? static_cast<double>(completed) / static_cast<double>(total) : 0.0;
    if (progress > 1.0)
        progress = 1.0;
    Send();
}

void LauncherEntryTaskbar::SetProgressState(TaskbarState state)
{
    visible = state != TaskbarState::NoProgress;
    Send();
}

void LauncherEntryTaskbar::Send()
{
    QDBusMessage signal =
        QDBusMessage::createSignal("/com/varnoth/launcher", "com.canonical.Unity.LauncherEntry", "Update");
    QVariantMap properties;
    properties.insert("progress", progress);
    properties.insert("progress-visible", visible);
    signal << appUri << properties;
    QDBusConnection::sessionBus().send(signal);
}

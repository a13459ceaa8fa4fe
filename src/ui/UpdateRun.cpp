/*
 * Packs the caller's values into one settings record for a new downloader thread and hands its
 * ownership back; the window goes in as a pointer, not a copy.
 */
#include "UpdateRun.h"

#include "engine/DownloaderThread.h"

std::unique_ptr<platform::TThread> NewUpdateRun(const std::u16string& address, const std::u16string& gamePath,
                                                bool fullCheck, IRunWindow& window, double* savedTimestamp)
{
    DownloadSettings settings;
    settings.address = address;
    settings.gamePath = gamePath;
    settings.fullCheck = fullCheck;
    settings.window = &window;
    return std::make_unique<TDownloaderThread>(true, settings, savedTimestamp);
}

/*
 * Shows how far a phase has come, from counters that other threads raise. Begin resets the
 * counters and, on an interactive stream, starts a thread that redraws about every 200 ms. End
 * stops and joins that thread before it draws the closing line itself, so the two do not write at
 * once.
 */
#include "PublishProgress.h"

#include <cstdio>

namespace packforge {
namespace {

std::string Megabytes(uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

} // namespace

void PublishProgress::Begin(std::string newLabel, uint64_t bytes, size_t files)
{
    // Closes a phase still running; assigning to a thread that is still joinable would terminate
    // the program.
    End();
    label = std::move(newLabel);
    totalBytes = bytes;
    totalFiles = files;
    doneBytes = 0;
    doneFiles = 0;
    start = std::chrono::steady_clock::now();
    running = true;
    if (interactive)
        drawer = std::thread([this] { Loop(); });
}

void PublishProgress::End()
{
    {
        // The lock is released before the join, because Loop must take it again to leave its wait.
        // A second End finds running false and prints nothing.
        std::lock_guard lock(mutex);
        if (!running)
            return;
        running = false;
    }
    wake.notify_all();
    if (drawer.joinable())
        drawer.join();
    Draw(true);
}

void PublishProgress::Loop()
{
    std::unique_lock lock(mutex);
    while (running) {
        Draw(false);
        wake.wait_for(lock, std::chrono::milliseconds(200));
    }
}

void PublishProgress::Draw(bool final)
{
    constexpr int kWidth = 30;
    uint64_t bytes = doneBytes;
    double fraction = totalBytes
                          ? static_cast<double>(bytes) / static_cast<double>(totalBytes)
                          : (totalFiles ? static_cast<double>(doneFiles) / static_cast<double>(totalFiles) : 1.0);
    if (final)
        fraction = 1.0;
    // Without the cap, more bytes than announced would make the count of dots negative. A fraction
    // of 0.75 gives 22 marks and 8 dots.
    fraction = fraction > 1.0 ? 1.0 : fraction;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!interactive && !final)
        return;
    std::string line = label + " ";
    if (interactive) {
        int filled = static_cast<int>(fraction * kWidth);
        line += "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] ";
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%% ", static_cast<int>(fraction * 100));
        line += percent;
    }
    line += std::to_string(final ? totalFiles : doneFiles.load()) + "/" + std::to_string(totalFiles) + " files, " +
            Megabytes(final ? totalBytes : bytes);
    if (final) {
        char time[32];
        std::snprintf(time, sizeof time, " in %.1f s", seconds);
        line += time;
    }
    // The escape sequence clears what a longer previous line left behind.
    if (interactive)
        stream << "\r" << line << "\x1b[K" << (final ? "\n" : "") << std::flush;
    else
        stream << line << "\n" << std::flush;
}

} // namespace packforge

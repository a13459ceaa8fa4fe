/*
 * Turns byte counts and rates into the short progress texts shown to the user. Each text is built
 * in a fixed local buffer with snprintf, which cuts at the buffer's end, and is then converted to
 * UTF-16.
 */
#include "StatusTexts.h"

#include "platform/Text.h"

#include <cstdio>

namespace {

std::u16string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return platform::FromUtf8(buffer);
}

} // namespace

std::u16string SpeedText(double s)
{
    // The unit is chosen before rounding, so 999999 still counts as KB and reads "1000 KB/s".
    if (s < 1000)
        return Format("%.0f B/s", s);
    if (s < 1000000)
        return Format("%.0f KB/s", s * 0.001);
    return Format("%.1f MB/s", s * 0.000001);
}

std::u16string TransferText(int64_t received, int64_t toFetch)
{
    char text[160];
    // The return value is the length written, so the second half starts on the first one's
    // terminator.
    int used = received <= 1000000000 ? std::snprintf(text, sizeof text, "%.0lf MB of ", received * 0.000001)
                                      : std::snprintf(text, sizeof text, "%.1lf GB of ", received * 0.000000001);
    used += toFetch <= 1000000000 ? std::snprintf(text + used, sizeof text - used, "%.0lf MB", toFetch * 0.000001)
                                  : std::snprintf(text + used, sizeof text - used, "%.1lf GB", toFetch * 0.000000001);
    // Nothing to fetch but data arriving can only come from a manifest that gives no size.
    const int64_t percent = toFetch != 0 ? (100 * received) / toFetch : 0;
    // Integer division drops the fraction: 5,400,000 of 20,000,000 gives 27.
    std::snprintf(text + used, sizeof text - used, " (%u%%)", static_cast<unsigned>(percent));
    return platform::FromUtf8(text);
}

std::u16string ManifestTransferText(int64_t received, int64_t total)
{
    char text[128];
    std::snprintf(text, sizeof text, "%.1lf MB of %.1f MB", received * 0.000001, total * 0.000001);
    return platform::FromUtf8(text);
}

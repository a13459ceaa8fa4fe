#pragma once
// The transfer and speed lines of the window, in decimal units. Any thread.
#include <cstdint>
#include <string>

// "%.0f B/s", "%.0f KB/s" or "%.1f MB/s".
std::u16string SpeedText(double bytesPerSecond);
// "5 MB of 20 MB (27%)"; above 10^9 bytes a side is given in GB with one decimal.
std::u16string TransferText(int64_t received, int64_t toFetch);
// "1.2 MB of 3.4 MB", while the manifest arrives.
std::u16string ManifestTransferText(int64_t received, int64_t total);

/*
 * Puts big files ahead in the fetch list and finds the newest timestamp, each in one pass.
 */
#include "FileList.h"

void MoveBigFilesFirst(std::vector<File>& list)
{
    size_t i = 0;
    while (i < list.size() && list[i].size > kBigFileThreshold)
        ++i;
    // Entries before i are big and those from i to j small.
    for (size_t j = i + 1; j < list.size(); ++j)
        if (list[j].size > kBigFileThreshold)
            std::swap(list[i++], list[j]);
}

std::optional<double> NewestTimestamp(const std::vector<File>& list)
{
    if (list.empty())
        return std::nullopt;
    double newest = list.front().timestamp;
    for (const File& entry : list)
        if (entry.timestamp > newest)
            newest = entry.timestamp;
    return newest;
}

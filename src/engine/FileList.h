#pragma once
// The list of files to fetch: an ordered array of File records that ends with the end marker (a
// default File). Update thread.
#include "file_utils.h"

#include <cstdint>
#include <optional>
#include <vector>

// Files above this compressed size are fetched first and one by one.
constexpr int64_t kBigFileThreshold = 9437184;

// Files above the big-file threshold to the front, in their order; the rest follow as the swaps
// leave them, the end marker last.
void MoveBigFilesFirst(std::vector<File>& list);
// The greatest timestamp of the list (the end marker takes part with 0); none for an empty list.
std::optional<double> NewestTimestamp(const std::vector<File>& list);

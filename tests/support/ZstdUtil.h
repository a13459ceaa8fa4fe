#pragma once
// zstd for tests: one frame with its content size and checksum, as packforge writes it, or with a
// window of 2^windowLog bytes (the launcher refuses more than 2^23).
#include <string>
#include <string_view>

std::string ZstdCompress(std::string_view data, int level = 3, int windowLog = 0);

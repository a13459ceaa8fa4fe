#pragma once
// Test contents, the same for the same seed.
#include <cstddef>
#include <cstdint>
#include <string>

// Bytes that no compressor shrinks: an object of them is as large as the file.
std::string RandomBytes(size_t size, uint32_t seed);
// Text-like bytes that compress well: mostly four letters, a random byte in five.
std::string TextNoise(size_t size, uint32_t seed);

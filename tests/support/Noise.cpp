/*
 * Fills strings from a seeded std::mt19937, whose sequence the C++ standard fixes, so equal
 * arguments give equal bytes on every platform.
 */
#include "Noise.h"

#include <random>

std::string RandomBytes(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(random());
    return s;
}

std::string TextNoise(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(random() % 5 == 0 ? random() : 'a' + random() % 4);
    return s;
}
